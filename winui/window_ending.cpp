/*
 * Console ending signals heard on the watcher's thread are posted to the attached frame as
 * kSignalMessage, so they are judged on the window's thread, where the frame's onSignal calls
 * handle. The mutex guards the frame handle both threads use.
 */
#include "winui/window_ending.h"

#include "screens/ending_signals.h"

namespace winui {

WindowEndingSignals::WindowEndingSignals()
    : watcher_(std::make_unique<platform::EndingSignalWatcher>([this](int signal) { onSignal(signal); })) {}

WindowEndingSignals::~WindowEndingSignals() {
  // Detaching first means a signal during teardown ends the program without the window.
  attach(nullptr);
  watcher_.reset();
}

void WindowEndingSignals::attach(CMainFrame* frame) {
  std::lock_guard lock(mutex_);
  frame_ = frame != nullptr ? frame->window() : nullptr;
  if (frame != nullptr) frame->onSignal = [this, frame](int signal) { handle(*frame, signal); };
}

void WindowEndingSignals::onSignal(int signal) {
  std::lock_guard lock(mutex_);
  // With no frame attached, or a failed post, nothing would hear the signal.
  if (frame_ == nullptr || !::PostMessageW(frame_, CMainFrame::kSignalMessage, static_cast<WPARAM>(signal), 0)) {
    screens::endWithoutWindow();
  }
}

void WindowEndingSignals::handle(CMainFrame& frame, int signal) {
  // Signals that get no status from windowEndingStatus leave the frame running.
  if (const std::optional<int> status = screens::windowEndingStatus(signal)) frame.end(*status);
}

}  // namespace winui
