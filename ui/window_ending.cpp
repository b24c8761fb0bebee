/*
 * Routes ending signals from a watcher thread to the attached window's GUI thread and ends the Qt
 * event loop with a status chosen from the signal. The mutex guards the attached frame and the
 * recorded status between the two threads. The first end, whether from a signal or the view's
 * endRequested, records its status and any later one is ignored.
 */
#include "ui/window_ending.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>
#include <cstdlib>

#include "doralex/doralex.h"
#include "screens/ending_signals.h"
#include "ui/host_link.h"
#include "ui/main_frame.h"

WindowEndingSignals::WindowEndingSignals()
    : watcher_(std::make_unique<platform::EndingSignalWatcher>([this](int signal) { onSignal(signal); })) {}

WindowEndingSignals::~WindowEndingSignals() {
  // Detaching first means a signal arriving during teardown no longer finds a frame before the
  // watcher stops.
  attach(nullptr);
  watcher_.reset();
}

void WindowEndingSignals::attach(CMainFrame* frame) {
  std::lock_guard lock(mutex_);
  frame_ = frame;
  if (frame == nullptr) return;
  // With frame as the context, the connection is dropped when the frame is destroyed.
  QObject::connect(frame->view(), &CR05View::endRequested, frame, [this, frame](int status) { end(frame, status); });
}

std::optional<int> WindowEndingSignals::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void WindowEndingSignals::onSignal(int signal) {
  std::lock_guard lock(mutex_);
  if (frame_ == nullptr) screens::endWithoutWindow();
  CMainFrame* frame = frame_;
  // The queued call runs handle() on the frame's thread, the GUI thread.
  QMetaObject::invokeMethod(frame, [this, frame, signal] { handle(frame, signal); }, Qt::QueuedConnection);
}

void WindowEndingSignals::handle(CMainFrame* frame, int signal) {
  // A signal the model maps to no status is not acted on here.
  if (const std::optional<int> status = screens::windowEndingStatus(signal)) end(frame, *status);
}

void WindowEndingSignals::end(CMainFrame* frame, int status) {
  {
    std::lock_guard lock(mutex_);
    // Only the first end counts; a repeat request returns before emitting ending again.
    if (status_) return;
    status_ = status;
  }
  emit frame->ending();
  // With no host thread at work the container can go now; otherwise the
  // program ends without waiting for it, and the container with the program.
  if (!hostThreadRunning()) dlx::ReleaseXbiContainer();
  QCoreApplication::exit(status);
}
