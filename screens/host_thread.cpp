#include "screens/host_thread.h"

#include <atomic>
#include <thread>

namespace screens {

namespace {

std::atomic<int> runningThreads{0};

}  // namespace

void HostThread::start(HostThreadBody body, std::shared_ptr<NotificationSink> sink) {
  {
    std::lock_guard lock(running_->mutex);
    ++running_->count;
  }
  ++runningThreads;
  std::thread([body, sink = std::move(sink), running = running_] {
    body(sink.get());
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

}  // namespace screens
