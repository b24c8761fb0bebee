/*
 * The Qt side of the screens drawing. It maps keys and colours, sizes QFonts so that their cell
 * matches the screens' font heights, and measures text with cached fonts. Bitmaps are loaded when
 * first drawn, and a Drawing's ops are replayed with a QPainter. The view keeps one QtTextMetrics
 * and one PictureShelf, so each font and picture is built once per window.
 */
#include "ui/screen_painting.h"

#include <QFontMetrics>
#include <QFontMetricsF>

#include <algorithm>
#include <variant>

#include "ui/bitmap_resources.h"

namespace screen {

namespace {

// The cell a font's height stands for counts as at most 1.2 ems, about what
// the Latin, Arabic and Chinese faces have: faces with room for stacked marks
// (Thai: a cell of nearly two ems) would shrink to an unreadable em.
constexpr qreal kLargestCellPerEm = 1.2;

}  // namespace

QColor buttonColour() { return toQt(screens::buttonColour()); }

screens::Key screenKey(int qtKey) {
  using screens::Key;
  switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return Key::Return;
    case Qt::Key_Escape: return Key::Escape;
    case Qt::Key_Space: return Key::Space;
    case Qt::Key_Tab: return Key::Tab;
    case Qt::Key_Backtab: return Key::Backtab;
    case Qt::Key_Left: return Key::Left;
    case Qt::Key_Right: return Key::Right;
    case Qt::Key_Up: return Key::Up;
    case Qt::Key_Down: return Key::Down;
    // Any key not listed becomes Key::Other, which the model can ignore.
    default: return Key::Other;
  }
}

QFont qtFont(const screens::Font& wanted) {
  QFont font(QString::fromStdString(wanted.face));
  font.setStyleHint(QFont::SansSerif);
  // Weights of 700 and above draw bold; any other weight draws normal.
  font.setWeight(wanted.weight >= 700 ? QFont::Bold : QFont::Normal);
  // A font's height is the height of its character cell (ascent and descent),
  // as the screens' coordinates were laid out for; the em is smaller.
  const int pixelHeight = wanted.height;
  font.setPixelSize(pixelHeight);
  const QFontMetricsF metrics(font);
  // Worked example: height 20 measures a 24 px cell, giving 20*20/24 = 16.67, rounded to 17. A
  // Thai face measuring 40 is capped at 24, so it still gets 17 instead of 10.
  const qreal cell = std::min(metrics.ascent() + metrics.descent(), pixelHeight * kLargestCellPerEm);
  // With a zero cell the size stays at pixelHeight; max(1, ...) keeps the pixel size from reaching
  // zero.
  if (cell > 0) font.setPixelSize(std::max(1, qRound(pixelHeight * pixelHeight / cell)));
  return font;
}

QString text(int n) { return QString::fromStdString(screens::lineText(n)); }

QString fromCodePage(const std::string& text) { return QString::fromStdString(screens::fromCodePage(text)); }

QRect textRect(const QFont& font, int x, int y, const QString& text, Align align, int within) {
  const QFontMetrics metrics(font);
  return toQt(screens::placeText({x, y}, metrics.horizontalAdvance(text), metrics.height(), align, within));
}

namespace {

void drawText(QPainter& painter, const QRect& cell, const QString& text, bool rightToLeft) {
  const Qt::LayoutDirection before = painter.layoutDirection();
  painter.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
  // drawText with a point takes the baseline, so the cell's top is lowered by the ascent.
  painter.drawText(QPoint(cell.left(), cell.top() + QFontMetrics(painter.font()).ascent()), text);
  // The previous direction is restored so that later drawing is not affected.
  painter.setLayoutDirection(before);
}

void draw3dRect(QPainter& painter, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
  // The top and left edges stop one pixel short, so the bottom-right colour owns two corners. For
  // example, a 10x4 rect gets a 9 px top edge.
  painter.fillRect(r.x(), r.y(), r.width() - 1, 1, topLeft);
  painter.fillRect(r.x(), r.y(), 1, r.height() - 1, topLeft);
  painter.fillRect(r.x() + r.width() - 1, r.y(), 1, r.height(), bottomRight);
  painter.fillRect(r.x(), r.y() + r.height() - 1, r.width(), 1, bottomRight);
}

}  // namespace

QRect drawTextAt(QPainter& painter, int x, int y, const QString& text, Align align, const QColor* opaque,
                 int within) {
  const QRect cell = textRect(painter.font(), x, y, text, align, within);
  if (opaque != nullptr) painter.fillRect(cell, *opaque);
  // The direction is judged from the text itself; empty text only yields the cell.
  if (!text.isEmpty()) drawText(painter, cell, text, screens::readsRightToLeft(text.toStdString()));
  return cell;
}

const QFont& QtTextMetrics::font(const screens::Font& font) const {
  // The mutable cache lets the const measuring methods fill it. References returned stay valid
  // because std::map never moves its entries.
  const auto key = std::make_tuple(font.face, font.height, font.weight, font.charset);
  auto found = fonts_.find(key);
  if (found == fonts_.end()) found = fonts_.emplace(key, qtFont(font)).first;
  return found->second;
}

int QtTextMetrics::textWidth(const screens::Font& font, std::string_view utf8) const {
  return QFontMetrics(this->font(font)).horizontalAdvance(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

int QtTextMetrics::lineHeight(const screens::Font& font) const { return QFontMetrics(this->font(font)).height(); }

CDib& PictureShelf::picture(int resource) {
  std::unique_ptr<CDib>& dib = pictures_[resource];
  // A picture is attached on its first request, and each later call returns the same object.
  if (!dib) {
    dib = std::make_unique<CDib>();
    const PackedBitmap packed = bitmapResource(resource);
    dib->AttachMemory(packed.header, packed.size);
  }
  return *dib;
}

void paintDrawing(QPainter& painter, const screens::Drawing& drawing, const QtTextMetrics& fonts,
                  PictureShelf& pictures, const QRect& area) {
  // Ops are drawn in order, so later ones paint over earlier ones.
  if (drawing.background) painter.fillRect(area, toQt(*drawing.background));
  for (const screens::DrawOp& op : drawing.ops) {
    if (const auto* picture = std::get_if<screens::PictureOp>(&op)) {
      CDib& dib = pictures.picture(picture->resource);
      // Pictures without data are skipped, and the remaining ops still draw.
      if (dib.empty()) continue;
      dib.selectPalette(painter, false);
      // Each picture is drawn at its own pixel size, with no scaling.
      dib.drawAt(painter, picture->at.x, picture->at.y, dib.sizeInPixels().width(), dib.sizeInPixels().height());
    } else if (const auto* fill = std::get_if<screens::FillOp>(&op)) {
      painter.fillRect(toQt(fill->rect), toQt(fill->colour));
    } else if (const auto* frame = std::get_if<screens::FrameOp>(&op)) {
      draw3dRect(painter, toQt(frame->rect), toQt(frame->topLeft), toQt(frame->bottomRight));
    } else if (const auto* run = std::get_if<screens::TextOp>(&op)) {
      painter.setFont(fonts.font(run->font));
      painter.setPen(toQt(run->colour));
      drawText(painter, toQt(run->cell), QString::fromStdString(run->text), run->rightToLeft);
    }
  }
}

}  // namespace screen
