#include "ui/close_dialog.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

#include "texts/language_state.h"
#include "ui/language_list.h"
#include "ui/screen_painting.h"
#include "ui/view_accessibility.h"

using screen::Align;

CCloseDlg::CCloseDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Close");
  setFixedSize(360, 150);
  setAutoFillBackground(true);
  // Cancel is drawn: the dialog holds the focus for it.
  setFocusPolicy(Qt::StrongFocus);
  installDrawnAccessibility();
}

void CCloseDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  setFocus(Qt::OtherFocusReason);
  // The refusal is read out at once.
  QAccessibleEvent alert(this, QAccessible::Alert);
  QAccessible::updateAccessibility(&alert);
}

bool CCloseDlg::focusNextPrevChild(bool) {
  // Cancel is the only stop: Tab shows where the focus is.
  keyboardInUse_ = true;
  update();
  return true;
}

std::vector<DrawnItem> CCloseDlg::drawnItems() const {
  std::vector<DrawnItem> items;
  const QFont font = screenFont(16, 400);
  for (const auto& [n, y] : {std::pair{6, 10}, std::pair{7, 30}, std::pair{8, 50}}) {
    DrawnItem line;
    line.id = n;
    line.name = screen::text(n);
    line.rect = screen::textRect(font, 180, y, line.name, Align::Centre);
    line.rightToLeft = rightToLeftLayout();
    items.push_back(line);
  }
  DrawnItem cancel;
  cancel.kind = DrawnItem::Kind::Button;
  cancel.id = kDrawnButtonId;
  cancel.name = screen::text(13);
  cancel.rect = kButton;
  cancel.rightToLeft = rightToLeftLayout();
  items.push_back(cancel);
  return items;
}

void CCloseDlg::pressDrawnItem(int id) {
  if (id == kDrawnButtonId) accept();
}

int CCloseDlg::focusedDrawnItem() const { return hasFocus() ? kDrawnButtonId : -1; }

bool CCloseDlg::onButton(const QPoint& point) {
  return point.x() >= 143 && point.x() <= 218 && point.y() >= 90 && point.y() <= 113;
}

void CCloseDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(screenFont(16, 400));
  painter.setPen(Qt::black);
  screen::drawTextAt(painter, 180, 10, screen::text(6), Align::Centre);
  screen::drawTextAt(painter, 180, 30, screen::text(7), Align::Centre);
  screen::drawTextAt(painter, 180, 50, screen::text(8), Align::Centre);
  screen::drawButtonFrames(painter, kButton.x(), kButton.y(), kButton.width(), kButton.height(), pressed_);
  screen::drawTextAt(painter, 180, 93, screen::text(13), Align::Centre);
  if (hasFocus() && keyboardInUse_) screen::drawFocusFrame(painter, kButton.adjusted(-3, -3, 3, 3));
}

void CCloseDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !onButton(event->position().toPoint())) return;
  pressed_ = true;
  update(kRepaint);
}

void CCloseDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = false;
  if (onButton(event->position().toPoint())) accept();
  update(kRepaint);
}

void CCloseDlg::keyPressEvent(QKeyEvent* event) {
  // Enter and space (on the focused Cancel) end the dialog as Escape and the close box do.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
