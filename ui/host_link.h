// The view's link to the host threads: the notification sink they post to,
// handed on to the GUI thread as a queued call (the window message's part).
#pragma once

#include <QObject>

#include <functional>
#include <mutex>

#include "host/shared_state.h"
#include "screens/host_thread.h"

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

using screens::HostThread;
using screens::hostThreadRunning;
