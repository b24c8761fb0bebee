#include "ui/screen_painting.h"

#include <QFontMetrics>

#include "host/product_variant.h"
#include "texts/text_lines.h"

namespace screen {

QColor buttonColour() {
  const Rgb colour = productVariant().buttonColour;
  return QColor(colour.red, colour.green, colour.blue);
}

QString text(int n) { return fromCodePage(textLine(n)); }

QString fromCodePage(const std::string& text) {
  return QString::fromStdString(codePageToUtf8(text, codePage()));
}

QRect textRect(const QFont& font, int x, int y, const QString& text, Align align, int within) {
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(text);
  int left = x;
  if (align == Align::Centre) left = x - width / 2;
  if (align == Align::Right) left = x - width;
  if (within > 0) {
    if (left + width > within) left = within - width;
    if (left < 0) left = 0;
  }
  return QRect(left, y, width, metrics.height());
}

// A line with Hebrew or Arabic letters reads right to left as a whole: its
// sentence ends on the left, and a number composed in front of it stands on
// its right. Lines without such letters (numbers, units) read left to right.
static bool readsRightToLeft(const QString& text) {
  for (const QChar c : text) {
    if (c.direction() == QChar::DirR || c.direction() == QChar::DirAL) return true;
  }
  return false;
}

QRect drawTextAt(QPainter& painter, int x, int y, const QString& text, Align align, const QColor* opaque,
                 int within) {
  const QRect cell = textRect(painter.font(), x, y, text, align, within);
  if (opaque != nullptr) painter.fillRect(cell, *opaque);
  if (text.isEmpty()) return cell;
  const Qt::LayoutDirection before = painter.layoutDirection();
  painter.setLayoutDirection(readsRightToLeft(text) ? Qt::RightToLeft : Qt::LeftToRight);
  painter.drawText(QPoint(cell.left(), y + QFontMetrics(painter.font()).ascent()), text);
  painter.setLayoutDirection(before);
  return cell;
}

void draw3dRect(QPainter& painter, int x, int y, int cx, int cy, const QColor& topLeft,
                const QColor& bottomRight) {
  painter.fillRect(x, y, cx - 1, 1, topLeft);
  painter.fillRect(x, y, 1, cy - 1, topLeft);
  painter.fillRect(x + cx - 1, y, 1, cy, bottomRight);
  painter.fillRect(x, y + cy - 1, cx, 1, bottomRight);
}

void drawButtonFrames(QPainter& painter, int x, int y, int cx, int cy, bool pressed) {
  if (pressed) {
    draw3dRect(painter, x, y, cx, cy, Qt::black, Qt::black);
    draw3dRect(painter, x + 1, y + 1, cx - 2, cy - 2, kDarkGrey, kDarkGrey);
  } else {
    draw3dRect(painter, x, y, cx, cy, Qt::white, Qt::black);
    draw3dRect(painter, x + 1, y + 1, cx - 2, cy - 2, kLightGrey, kDarkGrey);
  }
}

void drawFocusFrame(QPainter& painter, const QRect& outline) {
  draw3dRect(painter, outline.x(), outline.y(), outline.width(), outline.height(), Qt::black, Qt::black);
  draw3dRect(painter, outline.x() + 1, outline.y() + 1, outline.width() - 2, outline.height() - 2, Qt::black,
             Qt::black);
}

}  // namespace screen
