// What reaches the terminal front end's loop from other threads: the host's
// notifications and the signals it caught.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "host/shared_state.h"

struct FrontEndEvent {
  enum Kind { kNotification, kSignal } kind = kNotification;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  int signal = 0;
};

class EventQueue : public NotificationSink {
 public:
  void postHostNotify(uintptr_t wParam, intptr_t lParam) override {
    push({FrontEndEvent::kNotification, wParam, lParam, 0});
  }
  void postSignal(int signal) { push({FrontEndEvent::kSignal, 0, 0, signal}); }

  // The next event, or nothing when none arrived within `wait`.
  std::optional<FrontEndEvent> next(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_for(lock, wait, [this] { return !events_.empty(); })) return std::nullopt;
    FrontEndEvent event = events_.front();
    events_.pop_front();
    return event;
  }

 private:
  void push(FrontEndEvent event) {
    {
      std::lock_guard lock(mutex_);
      events_.push_back(event);
    }
    ready_.notify_one();
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<FrontEndEvent> events_;
};
