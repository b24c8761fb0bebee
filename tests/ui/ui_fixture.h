// A main frame with its view, shown offscreen, in a state the test sets; the
// view's pixels, modal dialogs answered from a timer, and screenshots.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "host/host_timings.h"
#include "host/shared_state.h"
#include "texts/text_lines.h"
#include "texts/language_state.h"
#include "ui/language_list.h"
#include "ui/main_frame.h"
#include "ui/screen_painting.h"

// Handles events until `condition` holds, at most `ms`; otherwise the GoogleTest
// test fails. (QTRY_* report their failures to QtTest only: inside GoogleTest
// they end a test early, and it counts as passed.)
#define UI_ASSERT_EVENTUALLY(condition, ms)                                        \
  ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(condition); }, (ms))) \
      << "never held within " << (ms) << " ms: " #condition

class WindowEndingSignals;

namespace uitest {

// The test program's signal watcher, made before its application object.
WindowEndingSignals& EndingSignals();

// `name` may name a folder too ("lang/Greek_agreement").
inline std::string ScreenshotPath(const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(UPDATETOOL_SCREENSHOT_DIR) / (name + ".png");
  std::filesystem::create_directories(path.parent_path());
  return path.string();
}

// Answers the next modal dialog that opens with `answer`, from the event loop.
inline void WhenDialogOpens(std::function<void(QDialog*)> answer) {
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    answer(dialog);
  });
  poll->start(10);
}

// A left-button press and release at one point, or with a move between.
inline void Press(QWidget* widget, QPoint at) { QTest::mousePress(widget, Qt::LeftButton, {}, at); }
inline void Release(QWidget* widget, QPoint at) { QTest::mouseRelease(widget, Qt::LeftButton, {}, at); }
inline void Click(QWidget* widget, QPoint at) {
  Press(widget, at);
  Release(widget, at);
}

inline bool IsDark(QRgb pixel) { return qGray(pixel) < 140; }

// The box of dark (text) pixels in the 16 rows from `top`, between x0 and x1.
inline QRect DarkBox(const QImage& image, int top, int x0, int x1) {
  QRect box;
  for (int y = top; y < top + 16 && y < image.height(); ++y) {
    for (int x = x0; x < x1 && x < image.width(); ++x) {
      if (IsDark(image.pixel(x, y))) box = box.united(QRect(x, y, 1, 1));
    }
  }
  return box;
}

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSharedState();
    resetLanguageState();
    HostTimings fast;
    fast.initNotifyDelayMs = 0;
    fast.probeAnswerWaitMs = 300;
    fast.probeOpenFailWaitMs = 10;
    fast.searchResultWaitMs = 10;
    fast.manualPreCheckWaitMs = 10;
    fast.updatePollMs = 20;
    fast.finalStepWaitMs = 0;
    setHostTimings(fast);
  }

  void TearDown() override {
    if (frame_) frame_->view()->joinHostThread();
  }

  // Shows the frame (the view's first show loads the English texts) and
  // puts the view in `step`; with the initialisation running, the host's
  // threads move the step from then on.
  void ShowAt(int step, ViewOptions options = {"", false}) {
    frame_ = std::make_unique<CMainFrame>(options);
    frame_->show();
    if (!options.runInitialisation) SetStep(step);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
  }

  void SetStep(int step) {
    UpdateStep.store(step);
    view()->repaintView();
  }

  CR05View* view() const { return frame_->view(); }

  QImage Shot(const std::string& screenshot = {}) {
    QApplication::processEvents();
    QImage image = view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (!screenshot.empty()) image.save(QString::fromStdString(ScreenshotPath(screenshot)));
    return image;
  }

  // Where the text `n` of the body font is drawn around (x, y).
  static QRect Expected(const QString& text, int x, int y, screen::Align align = screen::Align::Centre) {
    return screen::textRect(screenFont(16, 400), x, y, text, align, 440);
  }

  std::unique_ptr<CMainFrame> frame_;
};

}  // namespace uitest
