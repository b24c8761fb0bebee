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

HostThread::~HostThread() {
  if (!thread_.joinable()) return;
  if (running()) {
    // The program is ending while the thread still works (a search, say);
    // it keeps its relay alive and posts into the void.
    thread_.detach();
  } else {
    thread_.join();
  }
}

void HostThread::start(Body body, std::shared_ptr<NotificationRelay> relay) {
  if (thread_.joinable()) thread_.join();
  running_->store(true);
  ++runningThreads;
  thread_ = std::thread([body, relay, running = running_] {
    body(relay.get());
    running->store(false);
    --runningThreads;
  });
}

void HostThread::join() {
  if (thread_.joinable()) thread_.join();
}

bool hostThreadRunning() { return runningThreads.load() > 0; }
