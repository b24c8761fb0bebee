// The Qt painter of the screens' drawings (screens/drawing.h): fonts, text
// metrics, the drawing ops, and the helpers the view, its dialogs and their
// tests share: text at a reference point, in the screens' colours.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "screens/drawing.h"
#include "screens/view_model.h"
#include "ui/dib.h"

namespace screen {

// The drawn buttons' and the progress bar's colour (the program variant's).
QColor buttonColour();
inline const QColor kLightGrey(0xDF, 0xDF, 0xDF);
inline const QColor kDarkGrey(0x80, 0x80, 0x80);

using Align = screens::Align;

constexpr QRect toQt(const screens::Rect& r) { return QRect(r.x, r.y, r.width, r.height); }
constexpr QPoint toQt(const screens::Point& p) { return QPoint(p.x, p.y); }
inline QColor toQt(const screens::Colour& c) { return QColor(c.red, c.green, c.blue); }
constexpr screens::Point fromQt(const QPoint& p) { return {p.x(), p.y()}; }

// The screens' key for a Qt key (Qt::Key_Return, ...).
screens::Key screenKey(int qtKey);

// The font a screens font stands for: its face (fontconfig resolves it), its
// weight, and a pixel size whose character cell is the font's height.
QFont qtFont(const screens::Font& font);

// Text line n of the loaded table (8-bit code-page text) as a QString.
QString text(int n);
// Any 8-bit text of the current code page (error lines, composed lines).
QString fromCodePage(const std::string& text);

// Draws `text` with its reference point at (x, y) by the screens' rule
// (screens::textRect), in the painter's font and pen; with an `opaque`
// colour the text's cell is filled with it first. Returns the cell.
QRect drawTextAt(QPainter& painter, int x, int y, const QString& text, Align align,
                 const QColor* opaque = nullptr, int within = 0);
// The rectangle drawTextAt would take.
QRect textRect(const QFont& font, int x, int y, const QString& text, Align align, int within = 0);

// Measures with the fonts the painter draws with.
class QtTextMetrics : public screens::TextMetrics {
 public:
  int textWidth(const screens::Font& font, std::string_view utf8) const override;
  int lineHeight(const screens::Font& font) const override;
  // The QFont of `font` (qtFont), made once.
  const QFont& font(const screens::Font& font) const;

 private:
  mutable std::map<std::tuple<std::string, int, int, int>, QFont> fonts_;
};

// The pictures a window draws, attached from the program's bitmap resources
// when first drawn.
class PictureShelf {
 public:
  CDib& picture(int resource);

 private:
  std::map<int, std::unique_ptr<CDib>> pictures_;
};

// Paints `drawing` over the window's `area` (its background first, when it has one).
void paintDrawing(QPainter& painter, const screens::Drawing& drawing, const QtTextMetrics& fonts,
                  PictureShelf& pictures, const QRect& area);

}  // namespace screen
