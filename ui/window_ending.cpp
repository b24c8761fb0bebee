#include "ui/window_ending.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>
#include <cstdlib>

#include "doralex/doralex.h"
#include "host/ending_signal.h"
#include "platform/program_end.h"
#include "texts/text_lines.h"
#include "ui/host_link.h"
#include "ui/main_frame.h"

WindowEndingSignals::WindowEndingSignals()
    : watcher_(std::make_unique<platform::EndingSignalWatcher>([this](int signal) { onSignal(signal); })) {}

WindowEndingSignals::~WindowEndingSignals() {
  attach(nullptr);
  watcher_.reset();
}

void WindowEndingSignals::attach(CMainFrame* frame) {
  std::lock_guard lock(mutex_);
  frame_ = frame;
  if (frame == nullptr) return;
  QObject::connect(frame->view(), &CR05View::endRequested, frame, [this, frame](int status) { end(frame, status); });
}

std::optional<int> WindowEndingSignals::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void WindowEndingSignals::onSignal(int signal) {
  std::lock_guard lock(mutex_);
  if (frame_ == nullptr) {
    // No window yet, or none any more: nothing of the phone's is at stake.
    const EndingSignalVerdict verdict = onEndingSignal();
    std::fflush(nullptr);
    platform::EndProgramNow(endingStatus(verdict));
  }
  CMainFrame* frame = frame_;
  QMetaObject::invokeMethod(frame, [this, frame, signal] { handle(frame, signal); }, Qt::QueuedConnection);
}

void WindowEndingSignals::handle(CMainFrame* frame, int signal) {
  const EndingSignalVerdict verdict = judgeEndingSignal(signal);
  switch (verdict) {
    case EndingSignalVerdict::kDeferFirst:
      // Said where the signal came from: the terminal the window was started from.
      for (int n : {6, 7, 8}) std::fprintf(stderr, "%s\n", codePageToUtf8(textLine(n), textLinesCodePage()).c_str());
      std::fprintf(stderr, "%s\n", kSignalRefusedNote);
      return;
    case EndingSignalVerdict::kDefer: return;
    case EndingSignalVerdict::kEndNow:
    case EndingSignalVerdict::kEndAfter: end(frame, endingStatus(verdict)); return;
  }
}

void WindowEndingSignals::end(CMainFrame* frame, int status) {
  {
    std::lock_guard lock(mutex_);
    if (status_) return;
    status_ = status;
  }
  emit frame->ending();
  // With no host thread at work the container can go now; otherwise the
  // program ends without waiting for it, and the container with the program.
  if (!hostThreadRunning()) dlx::ReleaseXbiContainer();
  QCoreApplication::exit(status);
}
