// The signals with which a terminal, a desktop or another program asks a
// program to end or to stop: Ctrl-C, Ctrl-\, Ctrl-Z, a closed terminal, a
// kill, and a background run touching its terminal. A front end hears them on
// a thread of its own and decides; none of them ends or stops the program by
// itself once the watcher runs. On Windows the console's control events take
// their place (Ctrl-C, Ctrl-Break, a closed console, a log-off, a shut-down);
// the last three cannot be refused there, only heard.
#pragma once

#include <functional>
#include <memory>

namespace platform {

// A write to a closed pipe or socket fails with EPIPE instead of ending the
// program. Call once at the start.
void IgnoreBrokenPipes();

// "SIGINT", "SIGTSTP", ...
const char* EndingSignalName(int signal);

class EndingSignalWatcher {
 public:
  // Blocks SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN and SIGTTOU in the
  // calling thread, and so in every thread started afterwards: construct it
  // before the program starts any thread (the window's toolkit included).
  // A signal the program was started with as ignored is left ignored.
  // `onSignal` runs on the watcher's thread, once per signal.
  explicit EndingSignalWatcher(std::function<void(int)> onSignal);
  // Stops the watcher's thread; the signals stay blocked, so one arriving
  // afterwards waits unheard instead of ending the program.
  ~EndingSignalWatcher();
  EndingSignalWatcher(const EndingSignalWatcher&) = delete;
  EndingSignalWatcher& operator=(const EndingSignalWatcher&) = delete;

  struct Watch;  // the system's means of hearing them

 private:
  std::unique_ptr<Watch> watch_;
};

}  // namespace platform
