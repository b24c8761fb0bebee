// Spawn attributes for the programs a test starts: an empty signal mask, so
// that the signals the test itself blocks are not inherited and reach the
// program as they would from a shell, and the ending signals at their default
// disposition, as an interactive shell starts a program: a test run started in
// the background (with SIGINT and SIGQUIT ignored) tests the same program.
#pragma once

#include <signal.h>
#include <spawn.h>

namespace e2e {

class UnblockedSignalsAttributes {
 public:
  UnblockedSignalsAttributes() {
    posix_spawnattr_init(&attributes_);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes_, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~UnblockedSignalsAttributes() { posix_spawnattr_destroy(&attributes_); }
  UnblockedSignalsAttributes(const UnblockedSignalsAttributes&) = delete;
  UnblockedSignalsAttributes& operator=(const UnblockedSignalsAttributes&) = delete;

  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

}  // namespace e2e
