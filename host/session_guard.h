// Keeps the desktop from shutting down, sleeping or logging off while the
// phone must not be left: in the critical steps shut-down and sleep are held
// off, and while the phone is being changed also the lid switch's action and
// idling. Both front ends follow their step with it; the calls to the system
// bus run on a thread of the guard's own, so no front end waits for them.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/session_inhibitor.h"

class SessionGuard {
 public:
  SessionGuard();
  ~SessionGuard();  // lets the session go
  SessionGuard(const SessionGuard&) = delete;
  SessionGuard& operator=(const SessionGuard&) = delete;

  // Asks for what `step` and the span of the phone change need; returns at once.
  void follow(int step);
  // Asks for nothing to be held.
  void letGo();
  // Waits until the guard holds what was last asked for, or has failed to (tests).
  void settle();
  bool held() const;

 private:
  enum Level { kNothing, kSessionEnd, kPhoneChange };
  void want(Level level);
  void keep();

  mutable std::mutex mutex_;
  std::unique_ptr<platform::SessionInhibitor> inhibitor_;  // only the keeper replaces it
  std::condition_variable changed_;
  Level wanted_ = kNothing;
  Level holding_ = kNothing;
  bool stopping_ = false;
  std::thread keeper_;
};
