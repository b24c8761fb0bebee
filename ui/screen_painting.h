// Drawing helpers shared by the view and its dialogs: text at a reference
// point, 3-D frames and the drawn push buttons, in the screens' colours.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRect>
#include <QString>
#include <string>

namespace screen {

// The drawn buttons' and the progress bar's colour (the program variant's).
QColor buttonColour();
inline const QColor kLightGrey(0xDF, 0xDF, 0xDF);
inline const QColor kDarkGrey(0x80, 0x80, 0x80);

enum class Align { Left, Centre, Right };

// Text line n of the loaded table (8-bit code-page text) as a QString.
QString text(int n);
// Any 8-bit text of the current code page (error lines, composed lines).
QString fromCodePage(const std::string& text);

// Draws `text` with its reference point at (x, y): the top edge of the text at
// y, and x its left edge, centre or right edge. A text wider than the room
// its point leaves is moved just far enough to stay within 0..`within`
// (when given), instead of being cut off at the edge. With an `opaque` colour
// the text's cell is filled with it first. Returns the rectangle the text took.
QRect drawTextAt(QPainter& painter, int x, int y, const QString& text, Align align,
                 const QColor* opaque = nullptr, int within = 0);
// The rectangle drawTextAt would take.
QRect textRect(const QFont& font, int x, int y, const QString& text, Align align, int within = 0);

// A frame of cx x cy pixels at (x, y): top and left edges in `topLeft`, right
// and bottom edges in `bottomRight`.
void draw3dRect(QPainter& painter, int x, int y, int cx, int cy, const QColor& topLeft,
                const QColor& bottomRight);

// The two nested frames of a drawn push button, raised or pressed: the outer
// one at (x, y) of cx x cy, the inner one a pixel inside it.
void drawButtonFrames(QPainter& painter, int x, int y, int cx, int cy, bool pressed);

// The keyboard focus mark: a black frame two pixels wide along the inside
// of `outline`, drawn around a control and clear of its fill.
void drawFocusFrame(QPainter& painter, const QRect& outline);

}  // namespace screen
