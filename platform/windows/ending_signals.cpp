// The console's control events take the place of the ending signals: Ctrl-C
// and Ctrl-Break (as SIGINT and SIGQUIT), the console window closed, the
// user logging off and the system shutting down. Windows calls the handler on
// a thread of its own; the handler hands the event to the watcher's thread,
// where the front end decides, as it does with a signal.
//
// Ctrl-C and Ctrl-Break are answered "handled", so they end nothing by
// themselves. The other three cannot be refused by a console program:
// Windows ends the process when the handler returns, or when its own time is
// up (a few seconds for a closed console, longer at a log-off or shut-down).
// So the handler does not return: the front end traces the event and decides,
// and an update under way gets every moment Windows allows.
//
// A program started with Ctrl-C ignored (a new process group, or an explicit
// "ignore") is never handed the event: it stays ignored, as with a signal.
#include "platform/ending_signals.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/windows/wide_text.h"

namespace platform {
namespace {

// The events between the system's handler and the watcher. Never destroyed:
// the handler may run at any moment until the process ends.
struct Events {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<DWORD> pending;
  bool watching = false;    // a watcher hands them on
  bool registered = false;  // the handler is installed (it stays installed)
};

Events& events() {
  static Events* theEvents = new Events;
  return *theEvents;
}

BOOL WINAPI onConsoleEvent(DWORD event) {
  Events& e = events();
  {
    std::lock_guard lock(e.mutex);
    // Without a watcher (after it stopped) the event waits unheard.
    if (e.watching) {
      e.pending.push_back(event);
      e.arrived.notify_all();
    }
  }
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  for (;;) ::Sleep(INFINITE);
}

}  // namespace

// Windows has no signal for a closed pipe: a write to a pipe whose reader went
// away fails (ERROR_NO_DATA), and the program goes on. Nothing to do.
void IgnoreBrokenPipes() {}

const char* EndingSignalName(int signal) {
  switch (signal) {
    case CTRL_C_EVENT: return "Ctrl-C";
    case CTRL_BREAK_EVENT: return "Ctrl-Break";
    case CTRL_CLOSE_EVENT: return "console closed";
    case CTRL_LOGOFF_EVENT: return "log-off";
    case CTRL_SHUTDOWN_EVENT: return "shutdown";
    default: return "console event";
  }
}

struct EndingSignalWatcher::Watch {
  std::function<void(int)> onSignal;
  bool stopping = false;  // under events().mutex
  std::thread thread;

  void run() {
    Events& e = events();
    std::unique_lock lock(e.mutex);
    for (;;) {
      e.arrived.wait(lock, [&] { return stopping || !e.pending.empty(); });
      if (stopping) return;
      const DWORD event = e.pending.front();
      e.pending.pop_front();
      lock.unlock();
      onSignal(static_cast<int>(event));
      lock.lock();
    }
  }
};

EndingSignalWatcher::EndingSignalWatcher(std::function<void(int)> onSignal) : watch_(std::make_unique<Watch>()) {
  Watch& w = *watch_;
  w.onSignal = std::move(onSignal);
  Events& e = events();
  {
    std::lock_guard lock(e.mutex);
    e.watching = true;
    e.pending.clear();
  }
  w.thread = std::thread([&w] { w.run(); });
  std::lock_guard lock(e.mutex);
  if (!e.registered) e.registered = ::SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
}

EndingSignalWatcher::~EndingSignalWatcher() {
  Watch& w = *watch_;
  Events& e = events();
  {
    std::lock_guard lock(e.mutex);
    e.watching = false;
    w.stopping = true;
  }
  e.arrived.notify_all();
  if (w.thread.joinable()) w.thread.join();
}

}  // namespace platform
