// The end-user agreement: the text of the current language in a white box,
// Agree and Disagree, and a drawn Continue button greyed until a choice is made.
#pragma once

#include <QDialog>

#include "ui/drawn_items.h"

class QKeyEvent;
class QRadioButton;

// Written when Continue is released; read by the view after the dialog ends.
extern bool agreementAccepted;
// Armed at each construction: the first Agree choice does not enable Continue.
extern bool ignoreFirstAgree;

class CAgreementDlg : public QDialog, public DrawnItemSource {
  Q_OBJECT

 public:
  explicit CAgreementDlg(QWidget* parent = nullptr);

  bool continueEnabled() const { return continueEnabled_; }
  bool continuePressed() const { return continuePressed_; }
  QRadioButton* agreeRadio() const { return agree_; }      // control 1002
  QRadioButton* disagreeRadio() const { return disagree_; }  // control 1003
  // A key press ended the dialog (space on Continue, Enter, Escape): that
  // press is spent, the screen behind it takes the next one.
  bool endedByKey() const { return endedByKey_; }
  void done(int result) override;

  static constexpr QRect kContinueButton{173, 340, 75, 23};
  static constexpr QRect kButtonRepaint{170, 330, 80, 35};
  static constexpr QRect kTextBox{11, 37, 408, 263};

  // What the dialog shows, for a screen reader: its heading, the agreement
  // lines and Continue (the choices are real radio buttons).
  std::vector<DrawnItem> drawnItems() const override;
  void pressDrawnItem(int id) override;
  int focusedDrawnItem() const override;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void chooseAgree();
  void chooseDisagree();
  bool onAgreeLabel(const QPoint& point) const;
  bool onDisagreeLabel(const QPoint& point) const;
  static bool onContinue(const QPoint& point);
  // Continue pressed and released: the choice is the answer.
  void pressContinue();
  QRect choiceOutline(const QRadioButton* radio) const;
  // The radio the Tab key stops at.
  QRadioButton* choiceStop() const;
  // An arrow key on a choice: true when it moved to the other choice.
  bool moveWithinChoices(QObject* radio, const QKeyEvent* key);

  QRadioButton* agree_;
  QRadioButton* disagree_;
  bool continueEnabled_ = false;
  bool continuePressed_ = false;
  bool agreeLabelPressed_ = false;
  bool disagreeLabelPressed_ = false;
  bool choosing_ = false;  // the dialog is setting the radios itself
  bool keyboardInUse_ = false;  // the focus frame shows: a key was pressed since the last click
  bool handlingKey_ = false;    // inside the handling of a key press
  bool endedByKey_ = false;
};
