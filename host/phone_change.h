// The span in which the phone is being changed: from the first command that
// changes it (the status record and the restart into its loader, or the
// loader's connection in a manual start) until the update has ended, whatever
// the ending. Inside it no signal ends or stops the program; the front ends
// honour an ending signal once the span is over, with the update's own outcome.
//
// The close, log-off and suspend refusals of the critical steps are the
// window's own rule; this span is what the signal guard and both front ends
// protect on top of it.
#pragma once

#include <cstdint>
#include <optional>

// The notification that ended the span.
struct PhoneChangeOutcome {
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

// Enters the span (the worker thread, or the BFB session's information
// callback on it). False, and nothing entered, once an ending signal has been
// honoured outside the span, or came inside the last one: the program is
// ending and the phone must not be touched. Entering twice is entering once;
// entering after the span ended starts a new one (a new attempt of the run).
bool beginPhoneChange();

// Leaves the span with the notification about to be posted for its end.
// Does nothing outside the span.
void endPhoneChange(uintptr_t wParam, intptr_t lParam);

bool phoneBeingChanged();

// What a front end does with an ending signal.
enum class EndingSignalVerdict {
  kEndNow,      // outside the span: end the program now (the run's status: endingStatus())
  kDeferFirst,  // inside: the first refusal of the run, tell the owner
  kDefer,       // inside: already told
  kEndAfter,    // after the span: end with the update's outcome as soon as it is shown
};

// Records an ending signal and says what to do (any thread).
EndingSignalVerdict onEndingSignal();

// A signal arrived inside the span and the span has ended: the front end ends
// now, with the span's outcome.
bool endingSignalDue();

// The notification the span ended with; nothing while it runs or never ran.
std::optional<PhoneChangeOutcome> phoneChangeOutcome();

// Back to the start of a run (tests run several in one process).
void resetPhoneChange();
