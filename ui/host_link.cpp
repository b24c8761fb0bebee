#include "ui/host_link.h"

#include <QMetaObject>

NotificationRelay::NotificationRelay(QObject* receiver, Handler handler)
    : receiver_(receiver), handler_(std::move(handler)) {}

// The handler is copied under the lock so the queued call never reads handler_; after detach,
// posts return without queuing anything.
void NotificationRelay::postHostNotify(uintptr_t wParam, intptr_t lParam) {
  std::lock_guard lock(mutex_);
  if (receiver_ == nullptr) return;
  // Queued: the handler runs on the receiver's thread, in posting order.
  Handler handler = handler_;
  QMetaObject::invokeMethod(
      receiver_, [handler, wParam, lParam] { handler(wParam, lParam); }, Qt::QueuedConnection);
}

// Taking the same mutex means no post can be queuing while receiver_ is cleared.
void NotificationRelay::detach() {
  std::lock_guard lock(mutex_);
  receiver_ = nullptr;
}
