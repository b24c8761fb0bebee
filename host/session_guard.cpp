/*
 * follow and letGo only record the wanted level and wake the keeper thread. The keeper acquires a
 * fresh platform inhibitor for that level, swaps it in and records the level it holds, so system
 * calls never run on a front end's thread. settle waits until the held level matches the wanted
 * one, and the destructor stops and joins the keeper.
 */
#include "host/session_guard.h"

#include <string>

#include "host/phone_change.h"
#include "host/shared_state.h"
#include "host/trace.h"

// keeper_ is declared last, so every other member is initialised before the thread starts using
// them.
SessionGuard::SessionGuard() : keeper_([this] { keep(); }) {}

SessionGuard::~SessionGuard() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  keeper_.join();
}

void SessionGuard::follow(int step) {
  if (phoneBeingChanged()) {
    want(kPhoneChange);
  } else {
    want(isCriticalStep(step) ? kSessionEnd : kNothing);
  }
}

void SessionGuard::letGo() { want(kNothing); }

void SessionGuard::want(Level level) {
  {
    std::lock_guard lock(mutex_);
    if (wanted_ == level) return;
    wanted_ = level;
  }
  changed_.notify_all();
}

void SessionGuard::settle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return holding_ == wanted_ || stopping_; });
}

bool SessionGuard::held() const {
  std::lock_guard lock(mutex_);
  return inhibitor_ && inhibitor_->held();
}

void SessionGuard::keep() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || wanted_ != holding_; });
    if (stopping_) return;
    const Level level = wanted_;
    // Unlocked while acquiring, so follow and held do not wait on the system call. If wanted_
    // changes meanwhile, the next wait sees it differ from holding_ and runs again.
    lock.unlock();
    // The new lock is taken before the old one goes, so nothing slips in between.
    std::unique_ptr<platform::SessionInhibitor> next;
    if (level != kNothing) {
      next = std::make_unique<platform::SessionInhibitor>();
      std::string status;
      next->acquire(level == kPhoneChange ? platform::kInhibitWhilePhoneChanges : platform::kInhibitSessionEnd,
                    "UpdateTool", "The phone's software is being written", &status);
      if (traceEnabled()) traceLine(("Session inhibitor: " + status).c_str());
    }
    lock.lock();
    inhibitor_ = std::move(next);
    holding_ = level;
    changed_.notify_all();
  }
}
