// The view's link to the host threads: the notification sink they post to
// (handed on to the GUI thread) and the threads themselves.
#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>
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

// One host thread at a time (initialisation, then the worker, then perhaps
// the worker again for a manual start).
class HostThread {
 public:
  using Body = int (*)(NotificationSink*);
  ~HostThread();
  // Starts `body` with the relay; a thread that has ended is joined first.
  void start(Body body, std::shared_ptr<NotificationRelay> relay);
  bool running() const { return running_->load(); }
  // Waits for the thread to end (tests).
  void join();

 private:
  std::thread thread_;
  std::shared_ptr<std::atomic<bool>> running_ = std::make_shared<std::atomic<bool>>(false);
};

// True while any host thread of the process runs: the program ends without
// waiting for it, as closing the window in a non-critical step does.
bool hostThreadRunning();
