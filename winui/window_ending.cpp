#include "winui/window_ending.h"

#include <cstdio>

#include "host/ending_signal.h"
#include "platform/program_end.h"
#include "texts/text_lines.h"

namespace winui {

WindowEndingSignals::WindowEndingSignals()
    : watcher_(std::make_unique<platform::EndingSignalWatcher>([this](int signal) { onSignal(signal); })) {}

WindowEndingSignals::~WindowEndingSignals() {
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
  if (frame_ == nullptr || !::PostMessageW(frame_, CMainFrame::kSignalMessage, static_cast<WPARAM>(signal), 0)) {
    // No window yet, or none any more: nothing of the phone's is at stake.
    const EndingSignalVerdict verdict = onEndingSignal();
    std::fflush(nullptr);
    platform::EndProgramNow(endingStatus(verdict));
  }
}

void WindowEndingSignals::handle(CMainFrame& frame, int signal) {
  const EndingSignalVerdict verdict = judgeEndingSignal(signal);
  switch (verdict) {
    case EndingSignalVerdict::kDeferFirst:
      // Said where the event came from: the console the window was started from.
      for (int n : {6, 7, 8}) std::fprintf(stderr, "%s\n", codePageToUtf8(textLine(n), textLinesCodePage()).c_str());
      std::fprintf(stderr, "%s\n", kSignalRefusedNote);
      return;
    case EndingSignalVerdict::kDefer: return;
    case EndingSignalVerdict::kEndNow:
    case EndingSignalVerdict::kEndAfter: frame.end(endingStatus(verdict)); return;
  }
}

}  // namespace winui
