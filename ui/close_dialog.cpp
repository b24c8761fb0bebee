#include "ui/close_dialog.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/language_list.h"
#include "ui/screen_painting.h"

using screen::Align;

CCloseDlg::CCloseDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Close");
  setFixedSize(360, 150);
  setAutoFillBackground(true);
}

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
  // Enter ends the dialog as Escape and the close box do.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
