// The end-user agreement painted with Qt: the dialog draws what the model
// (screens::AgreementDlgModel) describes, holds the two radio controls, and
// hands presses, keys and the radios' notifications to the model.
#pragma once

#include <QDialog>

#include <memory>

#include "screens/agreement_model.h"
#include "ui/drawn_items.h"
#include "ui/screen_painting.h"

class QKeyEvent;
class QRadioButton;

// Written when Continue is released; read by the view after the dialog ends.
using screens::agreementAccepted;
// Armed at each construction: the first Agree choice does not enable Continue.
using screens::ignoreFirstAgree;

class CAgreementDlg : public QDialog, public DrawnItemSource {
  Q_OBJECT

 public:
  explicit CAgreementDlg(QWidget* parent = nullptr);
  ~CAgreementDlg() override;

  bool continueEnabled() const { return model_.continueEnabled(); }
  bool continuePressed() const { return model_.continuePressed(); }
  QRadioButton* agreeRadio() const { return agree_; }      // control 1002
  QRadioButton* disagreeRadio() const { return disagree_; }  // control 1003
  // A key press ended the dialog (space on Continue, Enter, Escape): that
  // press is spent, the screen behind it takes the next one.
  bool endedByKey() const { return model_.endedByKey(); }

  static constexpr QRect kContinueButton = screen::toQt(screens::kAgreementContinue);
  static constexpr QRect kButtonRepaint = screen::toQt(screens::kAgreementButtonRepaint);
  static constexpr QRect kTextBox = screen::toQt(screens::kAgreementTextBox);

  // What the dialog shows, for a screen reader: its heading, the agreement
  // lines and Continue (the choices are real radio buttons).
  std::vector<DrawnItem> drawnItems() const override { return model_.readerItems(); }
  void pressDrawnItem(int id) override { model_.pressReaderItem(id); }
  int focusedDrawnItem() const override { return model_.focusedReaderItem(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Link;
  friend class Link;
  // Brings the radios to the model's choices.
  void applyChoices();

  QRadioButton* agree_;
  QRadioButton* disagree_;
  bool choosing_ = false;  // the dialog is setting the radios itself
  screen::QtTextMetrics metrics_;
  screen::PictureShelf pictures_;
  std::unique_ptr<Link> link_;
  screens::AgreementDlgModel model_;
};
