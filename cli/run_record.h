// What a bench learns about one run: the steps it went through and how long
// each took, the phone it worked on and how it ended; the source of the
// --log line and of the JSON progress's phone and end events.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class RunRecord {
 public:
  explicit RunRecord(bool check) : check_(check) {}

  // The front end shows `step` now (a repeated step is no new step).
  void stepShown(int step);
  // --port's port, known before any phone answered.
  void ownPort(int port) { ownPort_ = port; }

  // port, device, product type, versions and voltage as far as known
  // (null where not); the same members the log line carries.
  nlohmann::json phoneFacts() const;
  // The --log line's object.
  nlohmann::json logLine(int status) const;
  // The JSON progress's last event.
  nlohmann::json endEvent(int status) const;

 private:
  std::optional<int> phonePort() const;

  bool check_;
  int ownPort_ = -1;
  mutable std::mutex mutex_;  // the front end's thread and a signal's ending
  struct Step {
    int step;
    std::chrono::steady_clock::time_point began;
  };
  std::vector<Step> steps_;
};

// "success", "no_phone", "battery", ... for an exit status.
const char* outcomeName(int status);
