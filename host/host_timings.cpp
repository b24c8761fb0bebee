#include "host/host_timings.h"

#include <cstdlib>
#include <sstream>
#include <utility>

namespace {

HostTimings current;

struct NamedTiming {
  const char* name;
  uint32_t HostTimings::*member;
};

constexpr NamedTiming kNames[] = {
    {"initNotifyDelayMs", &HostTimings::initNotifyDelayMs},
    {"probeOpenFailWaitMs", &HostTimings::probeOpenFailWaitMs},
    {"probeAnswerWaitMs", &HostTimings::probeAnswerWaitMs},
    {"manualPreCheckWaitMs", &HostTimings::manualPreCheckWaitMs},
    {"searchResultWaitMs", &HostTimings::searchResultWaitMs},
    {"updatePollMs", &HostTimings::updatePollMs},
    {"finalStepWaitMs", &HostTimings::finalStepWaitMs},
};

bool parseMs(const std::string& text, uint32_t* value) {
  if (text.empty() || text.size() > 7) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  *value = static_cast<uint32_t>(std::stoul(text));
  return true;
}

}  // namespace

const HostTimings& hostTimings() { return current; }
void setHostTimings(const HostTimings& timings) { current = timings; }

bool parseHostTimings(const std::string& text, HostTimings* timings, std::string* error) {
  HostTimings result = *timings;
  std::stringstream items(text);
  std::string item;
  while (std::getline(items, item, ',')) {
    if (item.empty()) continue;
    const auto equals = item.find('=');
    const std::string name = item.substr(0, equals);
    const NamedTiming* named = nullptr;
    for (const auto& candidate : kNames) {
      if (name == candidate.name) named = &candidate;
    }
    if (named == nullptr) {
      if (error) *error = "unknown host timing \"" + name + "\"";
      return false;
    }
    uint32_t value = 0;
    if (equals == std::string::npos || !parseMs(item.substr(equals + 1), &value)) {
      if (error) *error = "host timing " + name + " needs a number of milliseconds";
      return false;
    }
    result.*(named->member) = value;
  }
  *timings = result;
  return true;
}

bool applyHostTimingsFromEnvironment(std::string* error) {
  const char* text = std::getenv("UPDATETOOL_HOST_TIMINGS");
  if (text == nullptr) return true;
  HostTimings timings = current;
  if (!parseHostTimings(text, &timings, error)) return false;
  current = timings;
  return true;
}
