#include "host/phone_change.h"

#include <mutex>

namespace {

enum class Phase { kBefore, kInside, kAfter };

struct SpanState {
  std::mutex mutex;
  Phase phase = Phase::kBefore;
  bool ending = false;        // an ending signal was honoured outside the span
  bool signalInside = false;  // a signal arrived inside the span
  bool told = false;
  PhoneChangeOutcome outcome;
};

SpanState& state() {
  // Never destroyed: a signal may be judged while the program ends.
  static SpanState* theState = new SpanState;
  return *theState;
}

}  // namespace

bool beginPhoneChange() {
  SpanState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.ending) return false;
  if (s.phase == Phase::kAfter) {
    // A signal that came in the last span ends the run with that span's outcome.
    if (s.signalInside) return false;
    // A new attempt of the same run: a manual start after a search whose BFB
    // session had begun to change the phone.
    s.told = false;
    s.outcome = {};
  }
  s.phase = Phase::kInside;
  return true;
}

void endPhoneChange(uintptr_t wParam, intptr_t lParam) {
  SpanState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.phase != Phase::kInside) return;
  s.phase = Phase::kAfter;
  s.outcome = {wParam, lParam};
}

bool phoneBeingChanged() {
  SpanState& s = state();
  std::lock_guard lock(s.mutex);
  return s.phase == Phase::kInside;
}

EndingSignalVerdict onEndingSignal() {
  SpanState& s = state();
  std::lock_guard lock(s.mutex);
  switch (s.phase) {
    case Phase::kBefore:
      s.ending = true;
      return EndingSignalVerdict::kEndNow;
    case Phase::kInside: {
      s.signalInside = true;
      const bool first = !s.told;
      s.told = true;
      return first ? EndingSignalVerdict::kDeferFirst : EndingSignalVerdict::kDefer;
    }
    case Phase::kAfter:
      break;
  }
  s.signalInside = true;
  return EndingSignalVerdict::kEndAfter;
}

bool endingSignalDue() {
  SpanState& s = state();
  std::lock_guard lock(s.mutex);
  return s.phase == Phase::kAfter && s.signalInside;
}

std::optional<PhoneChangeOutcome> phoneChangeOutcome() {
  SpanState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.phase != Phase::kAfter) return std::nullopt;
  return s.outcome;
}

void resetPhoneChange() {
  SpanState& s = state();
  std::lock_guard lock(s.mutex);
  s.phase = Phase::kBefore;
  s.ending = false;
  s.signalInside = false;
  s.told = false;
  s.outcome = {};
}
