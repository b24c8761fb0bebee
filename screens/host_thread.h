// The host threads a window starts (the initialisation, then the worker, then
// perhaps the worker again for a manual start). The window's thread never
// waits for one: each runs on its own and is let go; it has told the window
// all it had to say (WM_HOSTNOTIFY, through the sink it was given) by the
// time it ends.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "host/shared_state.h"
#include "screens/view_model.h"

namespace screens {

class HostThread {
 public:
  // Starts `body` with `sink`, which the thread holds until it ends.
  void start(HostThreadBody body, std::shared_ptr<NotificationSink> sink);
  bool running() const;
  // Waits until no thread started here runs any more (tests).
  void join();

 private:
  struct Running {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
  };
  std::shared_ptr<Running> running_ = std::make_shared<Running>();
};

// True while any host thread of the process runs: the program then ends
// without waiting for it, as closing the window in a non-critical step does.
bool hostThreadRunning();

}  // namespace screens
