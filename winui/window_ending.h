// The console's ending events (Ctrl-C, Ctrl-Break, and the closing, log-off
// and shut-down events a console program hears) while the window runs: heard
// on the watcher's thread and judged on the window's thread, as the terminal
// program judges them, so that the phone being changed is never left.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "platform/ending_signals.h"
#include "winui/main_frame.h"

namespace winui {

class WindowEndingSignals {
 public:
  // Construct it before any thread of the program starts.
  WindowEndingSignals();
  ~WindowEndingSignals();
  WindowEndingSignals(const WindowEndingSignals&) = delete;
  WindowEndingSignals& operator=(const WindowEndingSignals&) = delete;

  // The frame the events are handed to; nullptr while there is none.
  void attach(CMainFrame* frame);

 private:
  void onSignal(int signal);
  void handle(CMainFrame& frame, int signal);

  std::mutex mutex_;
  HWND frame_ = nullptr;
  std::unique_ptr<platform::EndingSignalWatcher> watcher_;
};

}  // namespace winui
