#include "ui/agreement_dialog.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>

#include "host/product_variant.h"
#include "texts/language_state.h"
#include "ui/language_list.h"
#include "ui/screen_painting.h"
#include "ui/view_accessibility.h"

using screen::Align;

bool agreementAccepted = false;
bool ignoreFirstAgree = false;

namespace {

QRadioButton* plainRadio(QWidget* parent) {
  auto* radio = new QRadioButton(parent);
  // Checked only by the dialog's own handling, never by the button itself.
  // Reached by the Tab key, so that the agreement can be given without a mouse.
  radio->setAutoExclusive(false);
  radio->setFocusPolicy(Qt::TabFocus);
  radio->resize(15, 15);
  return radio;
}

}  // namespace

CAgreementDlg::CAgreementDlg(QWidget* parent)
    : QDialog(parent), agree_(plainRadio(this)), disagree_(plainRadio(this)) {
  ignoreFirstAgree = true;
  setWindowTitle("License");
  setFixedSize(438, 400);
  agree_->setObjectName("agree1002");
  disagree_->setObjectName("disagree1003");
  // The radio reports its press and its release, as the labels do, so the
  // owner's first click on it counts although the first Agree is ignored.
  connect(agree_, &QRadioButton::pressed, this, &CAgreementDlg::chooseAgree);
  connect(agree_, &QRadioButton::clicked, this, &CAgreementDlg::chooseAgree);
  connect(disagree_, &QRadioButton::pressed, this, &CAgreementDlg::chooseDisagree);
  connect(disagree_, &QRadioButton::clicked, this, &CAgreementDlg::chooseDisagree);
  // A screen reader toggles a choice instead of clicking it: a change the
  // dialog did not make itself is that choice too.
  connect(agree_, &QRadioButton::toggled, this, [this] {
    if (!choosing_) chooseAgree();
  });
  connect(disagree_, &QRadioButton::toggled, this, [this] {
    if (!choosing_) chooseDisagree();
  });
  // Continue is drawn: the dialog itself holds the focus for it.
  setFocusPolicy(Qt::TabFocus);
  agree_->installEventFilter(this);
  disagree_->installEventFilter(this);
  installDrawnAccessibility();
}

void CAgreementDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  agree_->move(rightToLeftLayout() ? QPoint(405, 313) : QPoint(10, 313));
  disagree_->move(210, 313);
  agree_->show();
  disagree_->show();
  choosing_ = true;
  agree_->setChecked(false);
  disagree_->setChecked(false);
  choosing_ = false;
  agree_->setAccessibleName(screen::text(4));
  disagree_->setAccessibleName(screen::text(5));
  // The dialog opens with the focus on Agree. That first focus stands for the
  // Agree choice the first focus used to bring, the one that is ignored: the
  // owner's own first Agree, by mouse, key or screen reader, then counts.
  agree_->setFocus(Qt::OtherFocusReason);
  ignoreFirstAgree = false;
}

void CAgreementDlg::chooseAgree() {
  const std::vector<DrawnItem> before = drawnItems();
  choosing_ = true;
  agree_->setChecked(true);
  disagree_->setChecked(false);
  choosing_ = false;
  if (ignoreFirstAgree) {
    ignoreFirstAgree = false;
  } else {
    continueEnabled_ = true;
  }
  update(kButtonRepaint);
  announceDrawnChanges(this, before, drawnItems());
}

void CAgreementDlg::chooseDisagree() {
  const std::vector<DrawnItem> before = drawnItems();
  choosing_ = true;
  disagree_->setChecked(true);
  agree_->setChecked(false);
  choosing_ = false;
  continueEnabled_ = true;
  update(kButtonRepaint);
  announceDrawnChanges(this, before, drawnItems());
}

void CAgreementDlg::paintEvent(QPaintEvent*) {
  const bool rtl = rightToLeftLayout();
  QPainter painter(this);
  painter.setFont(screenFont(16, 400));
  painter.setPen(Qt::black);
  screen::drawTextAt(painter, 215, 10, screen::text(3), Align::Centre);
  painter.fillRect(kTextBox, Qt::white);
  if (rtl) {
    screen::drawTextAt(painter, 400, 312, screen::text(4), Align::Right);
    screen::drawTextAt(painter, 205, 312, screen::text(5), Align::Right);
  } else {
    screen::drawTextAt(painter, 30, 312, screen::text(4), Align::Left);
    screen::drawTextAt(painter, 230, 312, screen::text(5), Align::Left);
  }
  painter.setPen(continueEnabled_ ? QColor(Qt::black) : screen::kLightGrey);
  screen::drawTextAt(painter, 210, 343, screen::text(11), Align::Centre);
  screen::drawButtonFrames(painter, kContinueButton.x(), kContinueButton.y(), kContinueButton.width(),
                           kContinueButton.height(), continuePressed_);

  painter.setFont(screenFont(14, 400));
  painter.setPen(Qt::black);
  const ProductVariant& variant = productVariant();
  for (int n = kAgreementFirstLine; n <= variant.tableLineCount; ++n) {
    screen::drawTextAt(painter, rtl ? 418 : 12, 37 + 18 * (n - 66), screen::text(n),
                       rtl ? Align::Right : Align::Left);
  }
  screen::draw3dRect(painter, 9, 35, 412, 267, screen::kDarkGrey, Qt::white);
  screen::draw3dRect(painter, 10, 36, 410, 265, Qt::black, screen::kLightGrey);

  if (!keyboardInUse_) return;
  if (hasFocus()) screen::drawFocusFrame(painter, kContinueButton.adjusted(-3, -3, 3, 3));
  for (const QRadioButton* radio : {agree_, disagree_}) {
    if (radio->hasFocus()) screen::drawFocusFrame(painter, choiceOutline(radio));
  }
}

QRect CAgreementDlg::choiceOutline(const QRadioButton* radio) const {
  // Around the radio and its label, as far as a click on them reaches.
  const bool rtl = rightToLeftLayout();
  const int left = radio == agree_ ? (rtl ? 325 : 5) : (rtl ? 130 : 205);
  return QRect(left - 3, 308, 106, 27);
}

bool CAgreementDlg::onAgreeLabel(const QPoint& p) const {
  if (p.y() < 311 || p.y() > 331) return false;
  return rightToLeftLayout() ? p.x() >= 325 && p.x() <= 425 : p.x() >= 5 && p.x() <= 105;
}

bool CAgreementDlg::onDisagreeLabel(const QPoint& p) const {
  if (p.y() < 311 || p.y() > 331) return false;
  return rightToLeftLayout() ? p.x() >= 130 && p.x() <= 230 : p.x() >= 205 && p.x() <= 305;
}

bool CAgreementDlg::onContinue(const QPoint& p) {
  return p.x() >= 173 && p.x() <= 248 && p.y() >= 340 && p.y() <= 363;
}

void CAgreementDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  keyboardInUse_ = false;
  const QPoint p = event->position().toPoint();
  if (onAgreeLabel(p)) {
    agreeLabelPressed_ = true;
    chooseAgree();
  } else if (onDisagreeLabel(p)) {
    disagreeLabelPressed_ = true;
    chooseDisagree();
  }
  if (onContinue(p) && continueEnabled_) {
    continuePressed_ = true;
    update(kButtonRepaint);
  }
}

void CAgreementDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  if (onAgreeLabel(p) && agreeLabelPressed_) chooseAgree();
  if (onDisagreeLabel(p) && disagreeLabelPressed_) chooseDisagree();
  if (onContinue(p) && continuePressed_) pressContinue();
  continuePressed_ = false;
  agreeLabelPressed_ = false;
  disagreeLabelPressed_ = false;
  update(kButtonRepaint);
}

void CAgreementDlg::pressContinue() {
  if (!continueEnabled_) return;
  agreementAccepted = agree_->isChecked();
  accept();
}

QRadioButton* CAgreementDlg::choiceStop() const {
  // The group's one stop: the choice made, else Agree.
  return disagree_->isChecked() ? disagree_ : agree_;
}

bool CAgreementDlg::focusNextPrevChild(bool next) {
  // Two stops, as in any dialog with a group of radios: the choice and
  // Continue. Tab and Shift-Tab both go to the other one.
  keyboardInUse_ = true;
  if (hasFocus()) {
    choiceStop()->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  } else {
    setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  }
  update();
  if (hasFocus()) announceDrawnFocus(this, kDrawnButtonId);
  return true;
}

bool CAgreementDlg::moveWithinChoices(QObject* radio, const QKeyEvent* key) {
  switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: break;
    default: return false;
  }
  // Two choices: any arrow goes to the other one and chooses it, as the
  // arrows do in a group of radios.
  if (radio == agree_) {
    disagree_->setFocus(Qt::TabFocusReason);
    chooseDisagree();
  } else {
    agree_->setFocus(Qt::TabFocusReason);
    chooseAgree();
  }
  return true;
}

bool CAgreementDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    keyboardInUse_ = true;
    if (moveWithinChoices(watched, static_cast<QKeyEvent*>(event))) {
      update();
      return true;
    }
  }
  if (event->type() == QEvent::MouseButtonPress) keyboardInUse_ = false;
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut || event->type() == QEvent::KeyPress) {
    update();
  }
  return QDialog::eventFilter(watched, event);
}

std::vector<DrawnItem> CAgreementDlg::drawnItems() const {
  const bool rtl = rightToLeftLayout();
  std::vector<DrawnItem> items;
  auto add = [&](DrawnItem::Kind kind, int id, const QString& name, const QRect& rect) {
    DrawnItem item;
    item.kind = kind;
    item.id = id;
    item.name = name;
    item.rect = rect;
    item.rightToLeft = rtl;
    items.push_back(item);
  };
  add(DrawnItem::Kind::Text, 0, screen::text(3),
      screen::textRect(screenFont(16, 400), 215, 10, screen::text(3), Align::Centre));
  const QFont agreementFont = screenFont(14, 400);
  for (int n = kAgreementFirstLine; n <= productVariant().tableLineCount; ++n) {
    const QString line = screen::text(n);
    if (line.trimmed().isEmpty()) continue;
    add(DrawnItem::Kind::Text, n, line,
        screen::textRect(agreementFont, rtl ? 418 : 12, 37 + 18 * (n - 66), line, rtl ? Align::Right : Align::Left));
  }
  add(DrawnItem::Kind::Button, kDrawnButtonId, screen::text(11), kContinueButton);
  items.back().enabled = continueEnabled_;
  return items;
}

void CAgreementDlg::pressDrawnItem(int id) {
  if (id == kDrawnButtonId) pressContinue();
}

int CAgreementDlg::focusedDrawnItem() const { return hasFocus() ? kDrawnButtonId : -1; }

void CAgreementDlg::keyPressEvent(QKeyEvent* event) {
  keyboardInUse_ = true;
  update();
  handlingKey_ = true;
  if (event->key() == Qt::Key_Space && hasFocus() && !event->isAutoRepeat()) {
    pressContinue();
  } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Enter ends the dialog without an answer, as Escape and the close box
    // do; not the Enter held down since it opened the dialog.
    if (!event->isAutoRepeat()) reject();
  } else {
    QDialog::keyPressEvent(event);
  }
  handlingKey_ = false;
}

void CAgreementDlg::done(int result) {
  endedByKey_ = handlingKey_;
  QDialog::done(result);
}
