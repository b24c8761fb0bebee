// The single window the owner works with: paints every screen of the update
// from the current step, drives the host threads and receives their
// notifications.
#pragma once

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/session_guard.h"
#include "ui/dib.h"
#include "ui/drawn_items.h"
#include "ui/host_link.h"

class QComboBox;
class QLabel;
class QProgressBar;

struct ViewOptions {
  std::string programFile;        // the file carrying the payload; empty: the program's own
  bool runInitialisation = true;  // false: the first show starts no initialisation thread
};

class CR05View : public QWidget, public DrawnItemSource {
  Q_OBJECT

 public:
  explicit CR05View(const ViewOptions& options, QWidget* parent = nullptr);
  ~CR05View() override;

  // The frame's three status panes (61204, 61205, 61206).
  void setStatusPanes(QLabel* software, QLabel* version, QLabel* date);

  // The notification of a host thread (WM_HOSTNOTIFY), on the GUI thread.
  void onHostNotify(uintptr_t wParam, intptr_t lParam);
  // One tick of timer 1.
  void onTimerTick();
  // The Enter key (the hidden default button).
  void onEnterKey();
  // The Escape key: Exit on the screens that have it.
  void onEscapeKey();

  // The drawn buttons' places; a screen shows the single one or the pair.
  enum class ButtonSlot { Single = 0, Left = 1, Right = 2 };
  // What releasing the mouse on the slot's pressed button does, on the
  // current screen; also the keyboard's and a screen reader's press.
  void pressButton(ButtonSlot slot);
  // The drawn button with the keyboard focus, when the view has it.
  std::optional<ButtonSlot> focusedButton() const;

  // What the screen shows, for a screen reader.
  std::vector<DrawnItem> drawnItems() const override;
  void pressDrawnItem(int id) override;
  int focusedDrawnItem() const override;
  // Puts the widgets and the shown number in the state of the current step,
  // then repaints the whole view.
  void repaintView();

  // Drawn buttons: fill rectangles and the area repainted when one changes.
  static constexpr QRect kSingleFill{302, 326, 76, 38};
  static constexpr QRect kLeftFill{253, 326, 76, 38};
  static constexpr QRect kRightFill{348, 326, 76, 38};
  static constexpr QRect kButtonArea{250, 320, 180, 50};
  static constexpr QPoint kPercentPoint{332, 400};
  // Between the bar (to x 314) and the logo (from x 350), a pixel clear of each.
  static constexpr QRect kPercentRoom{316, 400, 33, 20};
  // Around every button with its focus frame.
  static constexpr QRect kFocusArea{245, 318, 190, 54};

  // For the tests and the window's own checks.
  QProgressBar* progressBar() const { return progressBar_; }
  QComboBox* choiceList() const { return choiceList_; }
  const QTimer& timer() const { return timer_; }
  bool startPressed() const { return startPressed_; }
  bool continuePressed() const { return continuePressed_; }
  bool exitPressed() const { return exitPressed_; }
  bool blinkOn() const { return blinkOn_; }
  int modelPicture() const { return modelPicture_; }
  int shownPercent() const { return shownPercent_; }
  SessionGuard& sessionGuard() { return session_; }
  // The status the program ends with after the outcome shown so far (0 before any).
  int runStatus() const { return runStatus_; }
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
  void firstShow();
  // Timer 1 at the initialisation's pace and the initialisation thread.
  void startInitialisation();
  // The agreement was accepted: the next step, and the initialisation where it follows the agreement.
  void onAgreementAccepted();
  void initialUpdate();
  void paintStep(QPainter& painter, int step);
  void paintButtons(QPainter& painter, int step);
  void paintPercent(QPainter& painter);
  // The slot of the pressed button under a release at `point`.
  std::optional<ButtonSlot> pressedButtonAt(const QPoint& point) const;
  // Moves the keyboard focus to the drawn button `slot`.
  void focusButton(ButtonSlot slot);
  // The keyboard is in use: the focus frame shows until the next click.
  void showKeyboardFocus();
  // Tells a screen reader what the repainted screen shows now.
  void announceScreen();
  void updateStatusPanes();

  // The owner's actions.
  struct AgreementAnswer {
    bool accepted = false;    // the agreement was given
    bool endedByKey = false;  // a key press ended the dialog
  };
  AgreementAnswer runAgreement();
  void startSearch();
  void startManualStart();
  void offerManualStart();
  void postClose();
  void startTimer1(int milliseconds);
  void startHostThread(HostThread::Body body);

  ViewOptions options_;
  std::shared_ptr<NotificationRelay> relay_;
  HostThread hostThread_;
  SessionGuard session_;
  int runStatus_ = 0;

  CDib background_;
  CDib logo_;
  CDib model_;
  int modelPicture_ = 0;

  bool startPressed_ = false;
  bool continuePressed_ = false;
  bool exitPressed_ = false;
  int pressStep_ = -1;  // the step the last button press happened in
  ButtonSlot focusSlot_ = ButtonSlot::Single;  // the focused button of the screen
  int focusStep_ = -1;                         // the step focusSlot_ was chosen for
  std::vector<DrawnItem> announced_;           // what a screen reader was told last
  bool keyboardInUse_ = false;                 // the focus frame shows: keys moved or pressed since the last click
  bool blinkOn_ = false;
  bool shown_ = false;
  int shownPercent_ = 0;
  bool readyPercentShown_ = false;  // a tick drew the percentage in StepReady
  QRect percentRect_;

  QProgressBar* progressBar_;
  QComboBox* choiceList_;
  QLabel* panes_[3] = {nullptr, nullptr, nullptr};
  QTimer timer_;
};
