// Keeps the desktop session from being shut down, logged off or suspended
// while the phone's flash is written: a logind inhibitor lock over the system
// bus. Without a system bus (or logind) nothing is held and the program runs on.
// On Windows the system is kept from sleeping while idle; a log-off, a
// shut-down and a suspend the user asks for cannot be refused that way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// How long the bus may take to connect and to answer the request: a bus that
// accepts the connection but never answers must not hold up the update.
constexpr uint32_t kInhibitCallTimeoutMs = 2000;

// What is held: in the steps that must not be broken off, shut-down and sleep;
// while the phone is being changed, also the lid switch's action and idling.
constexpr const char* kInhibitSessionEnd = "shutdown:sleep";
constexpr const char* kInhibitWhilePhoneChanges = "shutdown:sleep:handle-lid-switch:idle";

class SessionInhibitor {
 public:
  SessionInhibitor();
  explicit SessionInhibitor(uint32_t callTimeoutMs);
  ~SessionInhibitor();  // releases a lock still held
  SessionInhibitor(const SessionInhibitor&) = delete;
  SessionInhibitor& operator=(const SessionInhibitor&) = delete;

  // Takes the lock (mode "block") for `what` (a kInhibit... value) unless one
  // is held. True when it is held afterwards; `status` says what happened, for
  // the trace.
  bool acquire(const std::string& what, const std::string& who, const std::string& why, std::string* status);
  // Releases the lock if held.
  void release();
  bool held() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
