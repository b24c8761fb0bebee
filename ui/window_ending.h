// How the window's run ends when a signal asks for it (Ctrl-C in the terminal
// it was started from, a kill, that terminal closed): at once before the
// phone is being changed, never while it is, and right after the outcome is
// shown when a signal came meanwhile.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "platform/ending_signals.h"

class CMainFrame;

class WindowEndingSignals {
 public:
  // Starts hearing the signals: construct it before the toolkit starts any
  // thread. Until a frame is attached, a signal ends the program at once.
  WindowEndingSignals();
  ~WindowEndingSignals();

  // The window that handles them from now on (GUI thread); nullptr: none any more.
  void attach(CMainFrame* frame);

  // The status a signal made the window end with; nothing when it ended otherwise.
  std::optional<int> status() const;

 private:
  void onSignal(int signal);             // the watcher's thread
  void handle(CMainFrame* frame, int signal);  // the GUI thread
  void end(CMainFrame* frame, int status);

  mutable std::mutex mutex_;
  CMainFrame* frame_ = nullptr;
  std::optional<int> status_;
  std::unique_ptr<platform::EndingSignalWatcher> watcher_;
};
