// The main view, CR05View, without its toolkit: what each screen shows and
// what every press, key, tick and host notification does to it. A window of
// any toolkit paints drawing() and its two controls (progress bar, drop-down
// list), feeds its input to the model and carries out the few effects the
// model asks of it through ViewWindow.
//
// What a window hands on, in a window procedure's terms: a paint of the view
// paints paint(); the left button's down, up and double click and every
// pointer move go to onMouseDown/onMouseUp/onDoubleClick/onMouseMove; a key
// down (with its repeat flag) to onKey, Return and Escape also while the
// list has the focus; gaining and losing the keyboard focus to
// onFocusIn/onFocusOut; timer 1 to onTimerTick; WM_HOSTNOTIFY, posted to the
// view's window by the sink given to startHostThread, to onHostNotify; the
// list's selection change to onListChosen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/session_guard.h"
#include "host/shared_state.h"
#include "screens/choice_list.h"
#include "screens/drawing.h"
#include "screens/reader_items.h"

namespace screens {

// The screens are 440 pixels wide: texts stay within them.
constexpr int kScreenWidth = 440;

// The drawn buttons: their places, fill rectangles and the area repainted
// when one changes. A screen shows the single one or the pair.
enum class ButtonSlot { Single = 0, Left = 1, Right = 2 };
constexpr Rect kSingleFill{302, 326, 76, 38};
constexpr Rect kLeftFill{253, 326, 76, 38};
constexpr Rect kRightFill{348, 326, 76, 38};
constexpr Rect kButtonArea{250, 320, 180, 50};
// Around every button with its focus frame.
constexpr Rect kFocusArea{245, 318, 190, 54};
constexpr int kButtonLabelY = 337;

constexpr Point kPercentPoint{332, 400};
// Between the bar (to x 314) and the logo (from x 350), a pixel clear of each.
constexpr Rect kPercentRoom{316, 400, 33, 20};
constexpr Rect kBlinkBand{0, 395, 440, 30};
constexpr Rect kCheckingRow{0, 360, 440, 20};
constexpr Rect kProgressBarPlace{15, 400, 300, 20};

// Timer 1's pace: while the initialisation runs, and from the start of a
// search or manual start until the next notification.
constexpr int kInitialisationTickMs = 100;
constexpr int kSearchTickMs = 750;

// The progress control: range 0..100, the bar in the button colour on white.
struct ProgressBar {
  bool shown = false;
  Rect place = kProgressBarPlace;
  int value = 0;
  Colour bar = kBlack;
  Colour background = kWhite;
};

// The frame's three status panes (61204, 61205, 61206) once the carried
// software is known; until then they keep their placeholder blanks.
struct StatusPanes {
  bool known = false;
  std::string software;  // " Software for: R10 "
  std::string version;   // " 01.23 "
  std::string date;      // " Date / Time:  15.03.02 / 12:00:00"
};

// The keys the screens know; Return stands for Enter too.
enum class Key { Return, Escape, Space, Tab, Backtab, Left, Right, Up, Down, Other };

// What the agreement dialog ended with.
struct AgreementAnswer {
  bool accepted = false;    // the agreement was given
  bool endedByKey = false;  // a key press ended the dialog
};

// A host thread's body (initialisationThread, workerThread).
using HostThreadBody = int (*)(NotificationSink*);

// What the model asks of the window that paints it.
class ViewWindow : public TextMetrics, public FontQueries {
 public:
  // Paint `area` again soon, from drawing().
  virtual void repaint(const Rect& area) = 0;
  virtual void repaintAll() = 0;
  // Bring the progress bar, the list and the status panes to the model's state.
  virtual void controlsChanged() = 0;
  // Timer 1: (re)started at `periodMs`, or stopped; each tick calls onTimerTick().
  virtual void startTimer(int periodMs) = 0;
  virtual void stopTimer() = 0;
  // Runs CAgreementDlg modally (an AgreementDlgModel painted by the window's toolkit).
  virtual AgreementAnswer runAgreement() = 0;
  // Posts a close request to the main frame (WM_CLOSE): handled after this input.
  virtual void postClose() = 0;
  // Ends the program now with `status` (a signal came while the phone was changed).
  virtual void endProgram(int status) = 0;
  // Starts `body` on a thread of its own with the sink that posts WM_HOSTNOTIFY to the view.
  virtual void startHostThread(HostThreadBody body) = 0;
  // The pointer over the view: the hand cursor, or the arrow.
  virtual void setHandCursor(bool hand) = 0;
  // Whether the view itself (for its drawn buttons), or the list, has the keyboard focus.
  virtual bool hasKeyboardFocus() const = 0;
  virtual bool listHasKeyboardFocus() const = 0;
  // Moves the keyboard focus to the view, or to the list.
  virtual void focusView() = 0;
  virtual void focusList() = 0;
  // Tells a screen reader what changed (readerItems() says what is shown).
  virtual void tellReader(const std::vector<ReaderEvent>& events) = 0;
};

struct ViewOptions {
  std::string programFile;        // the file carrying the payload; empty: the program's own
  bool runInitialisation = true;  // false: the first show starts no initialisation thread
};

class R05ViewModel {
 public:
  // The view is constructed: the first step, nothing pressed, no error shown.
  R05ViewModel(ViewWindow& window, ViewOptions options);
  R05ViewModel(const R05ViewModel&) = delete;
  R05ViewModel& operator=(const R05ViewModel&) = delete;

  // The first show: tracing, the program's path, the start language and its
  // font, timer 1 and the initialisation thread; then the initial update
  // (the list filled, the screen painted). Only the first call counts.
  void onFirstShow();

  // Puts the controls and the shown number in the state of the current step
  // and repaints the whole view.
  void repaintView();

  // What the view shows now; paint() is what a repaint of the view draws
  // (it also takes back the host threads' request for a repaint).
  Drawing drawing() const;
  Drawing paint();
  const ProgressBar& progressBar() const { return bar_; }
  const ChoiceList& choiceList() const { return list_; }
  StatusPanes statusPanes() const;
  std::vector<ReaderItem> readerItems() const;
  // The reader item of the drawn button with the keyboard focus, or -1.
  int focusedReaderItem() const;
  // A reader's press of drawn item `id`: as a click on the button.
  void pressReaderItem(int id);

  // Input. Mouse positions are the view's client pixels, left button only.
  void onMouseDown(Point at);
  void onMouseUp(Point at);
  // The press of a double click (a click came just before).
  void onDoubleClick(Point at);
  void onMouseMove(Point at);
  // A key: Return anywhere in the window (also while the list has the
  // focus), the others while the view has it. True when the key was used.
  bool onKey(Key key, bool autoRepeat = false);
  void onFocusIn(bool byTab);
  void onFocusOut();
  void onTimerTick();
  // WM_HOSTNOTIFY, on the window's thread.
  void onHostNotify(uintptr_t wParam, intptr_t lParam);
  // The list's selection changed, by the owner or by the program.
  void onListSelection(int index);
  // The owner chose entry `index` in the list (the list's change notification).
  void onListChosen(int index);

  // What a release on button `slot` does on the current screen; also the
  // keyboard's and a reader's press. Nothing for a button the screen lacks.
  void pressButton(ButtonSlot slot);
  // The drawn button with the keyboard focus, while the view has it.
  std::optional<ButtonSlot> focusedButton() const;

  // The list for the current step (languages, or the ports on the port choice).
  void fillChoiceList();
  // Switches to the list's selected language; false when none is selected.
  bool switchLanguage();

  bool startPressed() const { return startPressed_; }
  bool continuePressed() const { return continuePressed_; }
  bool exitPressed() const { return exitPressed_; }
  bool blinkOn() const { return blinkOn_; }
  bool keyboardInUse() const { return keyboardInUse_; }
  int modelPicture() const { return modelPicture_; }
  int shownPercent() const { return shownPercent_; }
  // The status the program ends with after the outcome shown so far (0 before any).
  int runStatus() const { return runStatus_; }
  SessionGuard& sessionGuard() { return session_; }

 private:
  void startInitialisation();
  void onAgreementAccepted();
  void onEnterKey();
  void onEscapeKey();
  void moveFocus(bool forward);
  void focusButton(ButtonSlot slot);
  void showKeyboardFocus();
  void announceScreen();
  void showPercent(int number);
  std::optional<ButtonSlot> pressedButtonAt(Point at) const;
  void startSearch();
  void offerManualStart();
  void startManualStart();
  void paintButtons(Painter& painter, int step) const;

  ViewWindow& window_;
  ViewOptions options_;
  SessionGuard session_;
  bool shown_ = false;
  int runStatus_ = 0;
  int modelPicture_ = 0;

  bool startPressed_ = false;
  bool continuePressed_ = false;
  bool exitPressed_ = false;
  int pressStep_ = -1;                          // the step the last button press happened in
  ButtonSlot focusSlot_ = ButtonSlot::Single;  // the focused button of the screen
  int focusStep_ = -1;                         // the step focusSlot_ was chosen for
  std::vector<ReaderItem> announced_;          // what a screen reader was told last
  bool keyboardInUse_ = false;                 // the focus frame shows: keys moved or pressed since the last click
  bool blinkOn_ = false;
  int shownPercent_ = 0;
  bool readyPercentShown_ = false;  // a tick drew the percentage in StepReady
  Rect percentRect_;                // where the shown percentage stands

  ProgressBar bar_;
  ChoiceList list_;
};

}  // namespace screens
