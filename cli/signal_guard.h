// Catches SIGINT, SIGTERM and SIGHUP on a thread of its own, so that the
// front end decides: refused in the critical steps, the end of the run otherwise.
#pragma once

#include <functional>
#include <thread>

class SignalGuard {
 public:
  // Blocks the three signals in the calling thread (and so in every thread it
  // starts afterwards) and calls `onSignal` on the guard's thread for each.
  explicit SignalGuard(std::function<void(int)> onSignal);
  ~SignalGuard();
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

 private:
  std::function<void(int)> onSignal_;
  std::thread thread_;
};
