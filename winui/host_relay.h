// The host threads' notifications as window messages: each one posted to the
// view as WM_HOSTNOTIFY, handled on the window's thread in posting order.
#pragma once

#include <mutex>

#include "host/shared_state.h"
#include "winui/win32.h"

namespace winui {

// The host threads hold it; the view detaches it before it goes, after which
// notifications are dropped.
class WindowRelay : public NotificationSink {
 public:
  explicit WindowRelay(HWND receiver) : receiver_(receiver) {}
  void postHostNotify(uintptr_t wParam, intptr_t lParam) override {
    std::lock_guard lock(mutex_);
    if (receiver_ != nullptr) ::PostMessageW(receiver_, WM_HOSTNOTIFY, wParam, lParam);
  }
  void detach() {
    std::lock_guard lock(mutex_);
    receiver_ = nullptr;
  }

 private:
  std::mutex mutex_;
  HWND receiver_;
};

}  // namespace winui
