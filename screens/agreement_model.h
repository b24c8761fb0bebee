// The agreement dialog, CAgreementDlg, without its toolkit: the agreement text
// of the current language in a white box, the two choices (real radio
// controls of the painter's toolkit, plain ones the dialog checks itself), and
// a drawn Continue greyed until a choice is made; what each press and key does.
#pragma once

#include <string>
#include <vector>

#include "screens/drawing.h"
#include "screens/reader_items.h"
#include "screens/view_model.h"

namespace screens {

// Written when Continue is released; read by the view after the dialog ends.
extern bool agreementAccepted;
// Armed at each construction: the first Agree choice does not enable Continue.
extern bool ignoreFirstAgree;

constexpr Size kAgreementSize{438, 400};  // client size
constexpr const char* kAgreementCaption = "License";
constexpr Rect kAgreementContinue{173, 340, 75, 23};
constexpr Rect kAgreementButtonRepaint{170, 330, 80, 35};
constexpr Rect kAgreementTextBox{11, 37, 408, 263};

// Where the keyboard focus is: a choice, Continue (the dialog itself holds
// the focus for the drawn button), or nowhere in the dialog.
enum class AgreementStop { None, Agree, Disagree, Continue };

// One of the two radio controls (1002 Agree, 1003 Disagree).
struct AgreementChoice {
  Rect rect;  // 15 x 15
  bool checked = false;
  std::string readerName;
};

// What the model asks of the dialog window that paints it.
class AgreementWindow : public TextMetrics {
 public:
  virtual void repaint(const Rect& area) = 0;
  virtual void repaintAll() = 0;
  // Bring the two radio controls to the model's choices() (checked states, places, names).
  virtual void choicesChanged() = 0;
  virtual AgreementStop focusedStop() const = 0;
  // Moves the keyboard focus; `byKey`: a key moved it (the toolkit then shows its own focus marks).
  virtual void moveFocus(AgreementStop stop, bool byKey) = 0;
  // Ends the modal dialog (OK when accepted, otherwise as Escape does).
  virtual void end(bool accepted) = 0;
  virtual void tellReader(const std::vector<ReaderEvent>& events) = 0;
};

class AgreementDlgModel {
 public:
  // Constructed anew for every Start: arms the ignored first Agree.
  explicit AgreementDlgModel(AgreementWindow& window);
  AgreementDlgModel(const AgreementDlgModel&) = delete;
  AgreementDlgModel& operator=(const AgreementDlgModel&) = delete;

  // The dialog is shown: neither choice checked, the focus on Agree. That
  // first focus stands for the Agree choice the first focus used to bring,
  // the one that is ignored: the owner's own first Agree then counts. (A
  // toolkit that reports that focus as a choice must not pass it on.)
  void onShown();

  Drawing drawing() const;
  AgreementChoice agree() const;     // radio 1002
  AgreementChoice disagree() const;  // radio 1003
  std::vector<ReaderItem> readerItems() const;
  int focusedReaderItem() const;
  void pressReaderItem(int id);

  // The radios' notifications (their press, click or a reader's toggle), or a label's press.
  void chooseAgree();
  void chooseDisagree();

  // The mouse on the dialog itself (not on a radio), left button.
  void onMouseDown(Point at);
  void onMouseUp(Point at);
  // The mouse pressed on a radio: the focus frame is for the keyboard.
  void onMouseDownOnChoice();
  // A key, with the focus where focusedStop() says; true when used.
  bool onKey(Key key, bool autoRepeat = false);
  void onFocusChanged();

  bool continueEnabled() const { return continueEnabled_; }
  bool continuePressed() const { return continuePressed_; }
  bool keyboardInUse() const { return keyboardInUse_; }
  // A key press ended the dialog (space on Continue, Enter, Escape): that
  // press is spent, the screen behind it takes the next one.
  bool endedByKey() const { return endedByKey_; }

 private:
  void moveTab(bool forward);
  void moveWithinChoices(AgreementStop from);
  void pressContinue();
  void end(bool accepted);
  Rect choiceOutline(AgreementStop choice) const;
  bool onAgreeLabel(Point p) const;
  bool onDisagreeLabel(Point p) const;

  AgreementWindow& window_;
  bool agreeChecked_ = false;
  bool disagreeChecked_ = false;
  bool continueEnabled_ = false;
  bool continuePressed_ = false;
  bool agreeLabelPressed_ = false;
  bool disagreeLabelPressed_ = false;
  bool keyboardInUse_ = false;  // the focus frame shows: a key was pressed since the last click
  bool handlingKey_ = false;    // inside the handling of a key press
  bool endedByKey_ = false;
};

}  // namespace screens
