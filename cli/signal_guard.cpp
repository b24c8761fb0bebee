/*
 * Blocks the guarded signals, then starts a thread that takes each one with sigwait and hands
 * SIGINT, SIGTERM and SIGHUP to the callback; the destructor ends that thread with SIGUSR2 and
 * joins it.
 */
#include "cli/signal_guard.h"

#include <pthread.h>
#include <signal.h>

namespace {

// SIGUSR2 only wakes the guard's thread to end it.
sigset_t guardedSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGUSR2);
  return set;
}

}  // namespace

SignalGuard::SignalGuard(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
  const sigset_t set = guardedSignals();
  // They are blocked before the thread starts, so the new thread inherits the mask and sigwait can
  // take them.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  thread_ = std::thread([this] {
    const sigset_t waitSet = guardedSignals();
    for (;;) {
      int signal = 0;
      if (sigwait(&waitSet, &signal) != 0) continue;
      if (signal == SIGUSR2) return;
      onSignal_(signal);
    }
  });
}

SignalGuard::~SignalGuard() {
  pthread_kill(thread_.native_handle(), SIGUSR2);
  thread_.join();
}
