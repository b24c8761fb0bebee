// Keeps the desktop session from being shut down, logged off or suspended
// while the phone's flash is written: a logind inhibitor lock over the system
// bus. Without a system bus (or logind) nothing is held and the program runs on.
#pragma once

#include <memory>
#include <string>

namespace platform {

class SessionInhibitor {
 public:
  SessionInhibitor();
  ~SessionInhibitor();  // releases a lock still held
  SessionInhibitor(const SessionInhibitor&) = delete;
  SessionInhibitor& operator=(const SessionInhibitor&) = delete;

  // Takes the lock (what "shutdown:sleep", mode "block") unless it is held.
  // True when it is held afterwards; `status` says what happened, for the trace.
  bool acquire(const std::string& who, const std::string& why, std::string* status);
  // Releases the lock if held.
  void release();
  bool held() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
