#include "platform/ending_signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <thread>

namespace platform {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};

bool inheritedAsIgnored(int signal) {
  struct sigaction current {};
  return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// The ending signals this program is to hear. One it was started with as
// ignored (SIGHUP under nohup, SIGINT and SIGQUIT of a shell's background job)
// was ignored on purpose by whoever started it: it stays ignored, neither
// ending nor interrupting the run.
sigset_t endingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kEndingSignals) {
    if (!inheritedAsIgnored(signal)) sigaddset(&set, signal);
  }
  return set;
}

}  // namespace

void IgnoreBrokenPipes() { ::signal(SIGPIPE, SIG_IGN); }

const char* EndingSignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    case SIGTSTP: return "SIGTSTP";
    case SIGTTIN: return "SIGTTIN";
    case SIGTTOU: return "SIGTTOU";
    default: return "signal";
  }
}

struct EndingSignalWatcher::Watch {
  std::function<void(int)> onSignal;
  int signalFd = -1;
  int stopFd = -1;  // an eventfd: no signal of anyone's can end the watcher
  std::thread thread;

  void run() {
    pollfd fds[2] = {{signalFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      if ((fds[0].revents & POLLIN) == 0) continue;
      signalfd_siginfo info{};
      if (::read(signalFd, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
      onSignal(static_cast<int>(info.ssi_signo));
    }
  }
};

EndingSignalWatcher::EndingSignalWatcher(std::function<void(int)> onSignal)
    : watch_(std::make_unique<Watch>()) {
  Watch& w = *watch_;
  w.onSignal = std::move(onSignal);
  const sigset_t set = endingSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  w.signalFd = ::signalfd(-1, &set, SFD_CLOEXEC);
  w.stopFd = ::eventfd(0, EFD_CLOEXEC);
  if (w.signalFd < 0 || w.stopFd < 0) {
    // Nobody could hear them: blocked, they would be lost. The system's own
    // handling is better than that.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return;
  }
  w.thread = std::thread([&w] { w.run(); });
}

EndingSignalWatcher::~EndingSignalWatcher() {
  Watch& w = *watch_;
  if (w.thread.joinable()) {
    const uint64_t one = 1;
    if (::write(w.stopFd, &one, sizeof one) != static_cast<ssize_t>(sizeof one)) {
      // It cannot be woken: left to the program's end, with the descriptors it polls.
      w.thread.detach();
      (void)watch_.release();  // still in use by the detached thread
      return;
    }
    w.thread.join();
  }
  if (w.signalFd >= 0) ::close(w.signalFd);
  if (w.stopFd >= 0) ::close(w.stopFd);
}

}  // namespace platform
