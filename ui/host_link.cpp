#include "ui/host_link.h"

#include <QMetaObject>

namespace {

std::atomic<int> runningThreads{0};

}  // namespace

NotificationRelay::NotificationRelay(QObject* receiver, Handler handler)
    : receiver_(receiver), handler_(std::move(handler)) {}

void NotificationRelay::postHostNotify(uintptr_t wParam, intptr_t lParam) {
  std::lock_guard lock(mutex_);
  if (receiver_ == nullptr) return;
  // Queued: the handler runs on the receiver's thread, in posting order.
  Handler handler = handler_;
  QMetaObject::invokeMethod(
      receiver_, [handler, wParam, lParam] { handler(wParam, lParam); }, Qt::QueuedConnection);
}

void NotificationRelay::detach() {
  std::lock_guard lock(mutex_);
  receiver_ = nullptr;
}

void HostThread::start(Body body, std::shared_ptr<NotificationRelay> relay) {
  {
    std::lock_guard lock(running_->mutex);
    ++running_->count;
  }
  ++runningThreads;
  std::thread([body, relay, running = running_] {
    body(relay.get());
    --runningThreads;
    std::lock_guard lock(running->mutex);
    --running->count;
    running->ended.notify_all();
  }).detach();
}

bool HostThread::running() const {
  std::lock_guard lock(running_->mutex);
  return running_->count > 0;
}

void HostThread::join() {
  std::unique_lock lock(running_->mutex);
  running_->ended.wait(lock, [this] { return running_->count == 0; });
}

bool hostThreadRunning() { return runningThreads.load() > 0; }
