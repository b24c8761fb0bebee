/*
 * Keeps the waits in force for the host threads and parses "name=ms,..." strings into them, using
 * tables that pair each text name with a member pointer. The host's own waits and the update
 * library's waits share one parser template, which writes all the items or none of them. The
 * overrides source is a function pointer that stays null unless the test program installs one.
 * applyTimingOverrides calls that source once and is a no-op without it. The host timings are a
 * plain global with no locking, so they have to be set before any host thread reads them.
 */
#include "host/host_timings.h"

#include <cstdlib>
#include <sstream>
#include <utility>

#include "doralex/doralex.h"

namespace {

// Starts with the defaults from the member initialisers of HostTimings; only setHostTimings
// replaces it.
HostTimings current;

// Binds a text name to a uint32_t member of the record, so one parser serves both HostTimings and
// dlx::LibraryTimings.
template <typename Timings>
struct NamedTiming {
  const char* name;
  uint32_t Timings::*member;
};

// Each name matches its member's spelling, so a caller writes exactly the identifier, e.g.
// "updatePollMs=10".
constexpr NamedTiming<HostTimings> kNames[] = {
    {"initNotifyDelayMs", &HostTimings::initNotifyDelayMs},
    {"probeOpenFailWaitMs", &HostTimings::probeOpenFailWaitMs},
    {"probeAnswerWaitMs", &HostTimings::probeAnswerWaitMs},
    {"manualPreCheckWaitMs", &HostTimings::manualPreCheckWaitMs},
    {"searchResultWaitMs", &HostTimings::searchResultWaitMs},
    {"updatePollMs", &HostTimings::updatePollMs},
    {"finalStepWaitMs", &HostTimings::finalStepWaitMs},
};

constexpr NamedTiming<dlx::LibraryTimings> kLibraryNames[] = {
    {"commandAnswerMs", &dlx::LibraryTimings::commandAnswerMs},
    {"frameByteMs", &dlx::LibraryTimings::frameByteMs},
    {"pauseAfterAnswerMs", &dlx::LibraryTimings::pauseAfterAnswerMs},
    {"restingReadMs", &dlx::LibraryTimings::restingReadMs},
    {"busyWaitLimitMs", &dlx::LibraryTimings::busyWaitLimitMs},
    {"flushLimitMs", &dlx::LibraryTimings::flushLimitMs},
    {"eraseAreaAnswerMs", &dlx::LibraryTimings::eraseAreaAnswerMs},
    {"eraseBlockAnswerMs", &dlx::LibraryTimings::eraseBlockAnswerMs},
    {"eraseNewConceptAnswerMs", &dlx::LibraryTimings::eraseNewConceptAnswerMs},
    {"negotiationInitAnswerMs", &dlx::LibraryTimings::negotiationInitAnswerMs},
    {"signatureBlockAnswerMs", &dlx::LibraryTimings::signatureBlockAnswerMs},
    {"signatureAnswerMs", &dlx::LibraryTimings::signatureAnswerMs},
    {"hashListAnswerMs", &dlx::LibraryTimings::hashListAnswerMs},
    {"loaderCallRebootedMs", &dlx::LibraryTimings::loaderCallRebootedMs},
    {"loaderCallManualMs", &dlx::LibraryTimings::loaderCallManualMs},
    {"loaderAnswerMs", &dlx::LibraryTimings::loaderAnswerMs},
    {"loaderLongAnswerMs", &dlx::LibraryTimings::loaderLongAnswerMs},
    {"endOfTransmissionMs", &dlx::LibraryTimings::endOfTransmissionMs},
    {"blockAnswerMs", &dlx::LibraryTimings::blockAnswerMs},
    {"bgjAnswerMs", &dlx::LibraryTimings::bgjAnswerMs},
    {"stepPauseMs", &dlx::LibraryTimings::stepPauseMs},
    {"pauseBeforeTransferMs", &dlx::LibraryTimings::pauseBeforeTransferMs},
    {"bfbReadMs", &dlx::LibraryTimings::bfbReadMs},
    {"bfbReceiveStepMs", &dlx::LibraryTimings::bfbReceiveStepMs},
    {"bfbOpenSettleMs", &dlx::LibraryTimings::bfbOpenSettleMs},
    {"bfbSpeedSettleMs", &dlx::LibraryTimings::bfbSpeedSettleMs},
    {"bfbParitySettleMs", &dlx::LibraryTimings::bfbParitySettleMs},
    {"atAnswerMs", &dlx::LibraryTimings::atAnswerMs},
    {"wakeDtrSettleMs", &dlx::LibraryTimings::wakeDtrSettleMs},
    {"wakeAnswerMs", &dlx::LibraryTimings::wakeAnswerMs},
    {"wakeRetryPauseMs", &dlx::LibraryTimings::wakeRetryPauseMs},
    {"wakeAttemptPauseMs", &dlx::LibraryTimings::wakeAttemptPauseMs},
    {"bootAnswerMs", &dlx::LibraryTimings::bootAnswerMs},
    {"eesBusyAnswerMs", &dlx::LibraryTimings::eesBusyAnswerMs},
    {"settleBeforeVoltageMs", &dlx::LibraryTimings::settleBeforeVoltageMs},
    {"switchOffRoundMs", &dlx::LibraryTimings::switchOffRoundMs},
    {"testPingPauseMs", &dlx::LibraryTimings::testPingPauseMs},
};

// Accepts only plain decimal digits: no sign, spaces or unit.
bool parseMs(const std::string& text, uint32_t* value) {
  // At most seven digits keeps the value at or below 9,999,999, so std::stoul cannot throw and the
  // result fits in 32 bits.
  if (text.empty() || text.size() > 7) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  *value = static_cast<uint32_t>(std::stoul(text));
  return true;
}

// "name=ms,..." onto a copy of `timings`, which is replaced only when every
// item holds; `kind` names the record in the reasons.
template <typename Timings, size_t N>
bool parseNamedTimings(const std::string& text, const NamedTiming<Timings> (&names)[N],
                       const char* kind, Timings* timings, std::string* error) {
  // Works on a copy, so an error part way through leaves *timings as it was, even for the items
  // that parsed before it.
  Timings result = *timings;
  std::stringstream items(text);
  std::string item;
  while (std::getline(items, item, ',')) {
    // Skips empty items, so "a=1,,b=2" and a trailing comma are accepted.
    if (item.empty()) continue;
    const auto equals = item.find('=');
    // With no '=', substr takes the whole item as the name; a known name then fails below as
    // needing a number.
    const std::string name = item.substr(0, equals);
    const NamedTiming<Timings>* named = nullptr;
    for (const auto& candidate : names) {
      // The table names are distinct, so at most one candidate matches; an unknown name is
      // reported before the value is looked at.
      if (name == candidate.name) named = &candidate;
    }
    if (named == nullptr) {
      if (error) *error = std::string("unknown ") + kind + " timing \"" + name + "\"";
      return false;
    }
    uint32_t value = 0;
    // For example, "probeAnswerWaitMs=" and "probeAnswerWaitMs=5ms" both fail here, while
    // "probeAnswerWaitMs=50" sets 50.
    if (equals == std::string::npos || !parseMs(item.substr(equals + 1), &value)) {
      if (error) *error = std::string(kind) + " timing " + name + " needs a number of milliseconds";
      return false;
    }
    // A name given twice takes its later value, because each item overwrites the copy in turn.
    result.*(named->member) = value;
  }
  *timings = result;
  return true;
}

}  // namespace

const HostTimings& hostTimings() { return current; }
void setHostTimings(const HostTimings& timings) { current = timings; }

bool parseHostTimings(const std::string& text, HostTimings* timings, std::string* error) {
  return parseNamedTimings(text, kNames, "host", timings, error);
}

bool parseLibraryTimings(const std::string& text, dlx::LibraryTimings* timings, std::string* error) {
  return parseNamedTimings(text, kLibraryNames, "library", timings, error);
}

namespace {
// Null unless the test program installs a source.
TimingOverrides overrides = nullptr;
}  // namespace

void setTimingOverrides(TimingOverrides source) { overrides = source; }

// Without a source this returns true and changes nothing; otherwise the result and the error text
// are the source's own.
bool applyTimingOverrides(std::string* error) { return overrides == nullptr || overrides(error); }

bool testTimingsInstalled() { return overrides != nullptr; }
