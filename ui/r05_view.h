// The single window the owner works with, painted with Qt: it draws what the
// screen model (screens::R05ViewModel) describes, hosts the progress bar and
// the drop-down list, and hands the owner's input, the timer's ticks and the
// host threads' notifications to the model.
#pragma once

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "screens/view_model.h"
#include "ui/drawn_items.h"
#include "ui/host_link.h"
#include "ui/screen_painting.h"

class QComboBox;
class QLabel;
class QProgressBar;

using ViewOptions = screens::ViewOptions;

class CR05View : public QWidget, public DrawnItemSource {
  Q_OBJECT

 public:
  explicit CR05View(const ViewOptions& options, QWidget* parent = nullptr);
  ~CR05View() override;

  // The frame's three status panes (61204, 61205, 61206).
  void setStatusPanes(QLabel* software, QLabel* version, QLabel* date);

  // The notification of a host thread (WM_HOSTNOTIFY), on the GUI thread.
  void onHostNotify(uintptr_t wParam, intptr_t lParam) { model_.onHostNotify(wParam, lParam); }
  // One tick of timer 1.
  void onTimerTick() { model_.onTimerTick(); }
  // The Enter key (the hidden default button).
  void onEnterKey() { model_.onKey(screens::Key::Return); }
  // The Escape key: Exit on the screens that have it.
  void onEscapeKey() { model_.onKey(screens::Key::Escape); }

  using ButtonSlot = screens::ButtonSlot;
  // What releasing the mouse on the slot's pressed button does, on the
  // current screen; also the keyboard's and a screen reader's press.
  void pressButton(ButtonSlot slot) { model_.pressButton(slot); }
  // The drawn button with the keyboard focus, when the view has it.
  std::optional<ButtonSlot> focusedButton() const { return model_.focusedButton(); }

  // What the screen shows, for a screen reader.
  std::vector<DrawnItem> drawnItems() const override { return model_.readerItems(); }
  void pressDrawnItem(int id) override { model_.pressReaderItem(id); }
  int focusedDrawnItem() const override { return model_.focusedReaderItem(); }
  // Puts the widgets and the shown number in the state of the current step,
  // then repaints the whole view.
  void repaintView() { model_.repaintView(); }

  // Drawn buttons: fill rectangles and the area repainted when one changes.
  static constexpr QRect kSingleFill = screen::toQt(screens::kSingleFill);
  static constexpr QRect kLeftFill = screen::toQt(screens::kLeftFill);
  static constexpr QRect kRightFill = screen::toQt(screens::kRightFill);
  static constexpr QRect kButtonArea = screen::toQt(screens::kButtonArea);
  static constexpr QPoint kPercentPoint = screen::toQt(screens::kPercentPoint);
  static constexpr QRect kPercentRoom = screen::toQt(screens::kPercentRoom);
  static constexpr QRect kFocusArea = screen::toQt(screens::kFocusArea);

  // The model this window paints, and what the tests look at.
  screens::R05ViewModel& model() { return model_; }
  QProgressBar* progressBar() const { return progressBar_; }
  QComboBox* choiceList() const { return choiceList_; }
  const QTimer& timer() const { return timer_; }
  bool startPressed() const { return model_.startPressed(); }
  bool continuePressed() const { return model_.continuePressed(); }
  bool exitPressed() const { return model_.exitPressed(); }
  bool blinkOn() const { return model_.blinkOn(); }
  int modelPicture() const { return model_.modelPicture(); }
  int shownPercent() const { return model_.shownPercent(); }
  SessionGuard& sessionGuard() { return model_.sessionGuard(); }
  // The status the program ends with after the outcome shown so far (0 before any).
  int runStatus() const { return model_.runStatus(); }
  // Waits for the running host thread to end (tests).
  void joinHostThread() { hostThread_.join(); }

 signals:
  // A close request was posted to the main frame.
  void closeRequested();
  // A signal asked the program to end, and now it may: with `status`.
  void endRequested(int status);

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  class Link;
  friend class Link;
  // Brings the progress bar, the list and the panes to the model's state.
  void applyControls();

  std::shared_ptr<NotificationRelay> relay_;
  HostThread hostThread_;
  screen::QtTextMetrics metrics_;
  screen::PictureShelf pictures_;
  QProgressBar* progressBar_;
  QComboBox* choiceList_;
  QLabel* panes_[3] = {nullptr, nullptr, nullptr};
  QTimer timer_;
  std::unique_ptr<Link> link_;
  screens::R05ViewModel model_;

  // What the list shows of the model's, so that it changes only what changed.
  unsigned listFillings_ = 0;
  screens::Point listAt_;
  bool syncingList_ = false;  // the view itself is changing the list
  bool shown_ = false;
};
