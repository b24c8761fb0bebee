// The view's link to the host threads: the notification sink they post to
// (handed on to the GUI thread) and the threads themselves.
#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "host/shared_state.h"

// Posts each notification to its receiver on the receiver's thread. The host
// threads hold it; the receiver detaches it before it goes, after which
// notifications are dropped.
class NotificationRelay : public NotificationSink {
 public:
  using Handler = std::function<void(uintptr_t wParam, intptr_t lParam)>;
  NotificationRelay(QObject* receiver, Handler handler);
  void postHostNotify(uintptr_t wParam, intptr_t lParam) override;
  void detach();

 private:
  std::mutex mutex_;
  QObject* receiver_;
  Handler handler_;
};

// The host threads the view starts (initialisation, then the worker, then
// perhaps the worker again for a manual start). The GUI thread never waits for
// one: each runs on its own and is let go; it has told the view all it had to
// say by the time it ends.
class HostThread {
 public:
  using Body = int (*)(NotificationSink*);
  // Starts `body` with the relay.
  void start(Body body, std::shared_ptr<NotificationRelay> relay);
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

// True while any host thread of the process runs: the program ends without
// waiting for it, as closing the window in a non-critical step does.
bool hostThreadRunning();
