// What a window paints, as a list a painter of any toolkit carries out in
// order: pictures by resource number, filled rectangles, 3-D frames and text
// runs whose cells are already laid out. The texts are UTF-8; the fonts name
// the face, cell height, weight and character set of the language.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "screens/geometry.h"

namespace screens {

// A font of the screens. `height` is the height of the character cell
// (ascent plus descent) in pixels, as the screens' coordinates were laid out
// for; the em is smaller. `weight` is 400 (normal) or 700 (bold).
struct Font {
  std::string face;  // empty: the system picks a face for the character set
  int height = 16;
  int weight = 400;
  int charset = 0;   // 0 Western, 134, 136, 161, 162, 177, 178, 204, 222, 238
  bool operator==(const Font&) const = default;
};

// The screens' fonts in the current language's face and character set.
Font screenFont(int height, int weight);
Font titleFont();      // 20, bold
Font bodyFont();       // 16: texts, buttons, the percentage, the list
Font agreementFont();  // 14: the agreement's text

// Measures text as the painter will draw it. Implemented by each painter
// with its toolkit's font metrics, so that the model lays texts out exactly
// where they will be drawn.
class TextMetrics {
 public:
  virtual ~TextMetrics() = default;
  virtual int textWidth(const Font& font, std::string_view utf8) const = 0;
  virtual int lineHeight(const Font& font) const = 0;
};

// Where a text's reference point is: its left edge, centre or right edge.
enum class Align { Left, Centre, Right };

// The cell of `text` with its reference point at (at.x, at.y): its top edge at
// y and x its left edge, centre or right edge. A text wider than the room its
// point leaves is moved just far enough to stay within 0..`within` (when
// given) instead of being cut off at the edge.
Rect textRect(const TextMetrics& metrics, const Font& font, Point at, std::string_view text, Align align,
              int within = 0);
// The same rule for a text already measured: `width` by `height` pixels.
Rect placeText(Point at, int width, int height, Align align, int within = 0);

// True for a line holding a Hebrew or Arabic letter: it is drawn as a
// right-to-left paragraph (its sentence ends on the left, a number composed in
// front of it stands on its right). Numbers and units alone stay left to right.
bool readsRightToLeft(std::string_view utf8);

// Text line n of the loaded table, and any text of the current code page
// (error lines, composed lines), as UTF-8.
std::string lineText(int n);
std::string fromCodePage(const std::string& text);

// The drawn buttons' and the progress bar's colour (the program variant's).
Colour buttonColour();

struct PictureOp {
  int resource = 0;  // bitmap resource, drawn at its own size
  Point at;
  bool operator==(const PictureOp&) const = default;
};
struct FillOp {
  Rect rect;
  Colour colour;
  bool operator==(const FillOp&) const = default;
};
// A 3-D rectangle: top and left edges in `topLeft`, right and bottom edges in
// `bottomRight`, one pixel wide, along the inside of `rect`.
struct FrameOp {
  Rect rect;
  Colour topLeft;
  Colour bottomRight;
  bool operator==(const FrameOp&) const = default;
};
// A text drawn with the top-left of its cell at `cell`'s corner, transparent
// background. `rightToLeft`: the paragraph reads right to left.
struct TextOp {
  std::string text;
  Font font;
  Colour colour;
  Rect cell;
  bool rightToLeft = false;
  bool operator==(const TextOp&) const = default;
};
using DrawOp = std::variant<PictureOp, FillOp, FrameOp, TextOp>;

// A whole window's picture: its background (none: the system's dialog
// face) and what is drawn on it, in order.
struct Drawing {
  std::optional<Colour> background;
  std::vector<DrawOp> ops;
};

// Builds a Drawing with the screens' rules.
class Painter {
 public:
  Painter(const TextMetrics& metrics, Drawing& drawing) : metrics_(metrics), drawing_(drawing) {}

  void picture(int resource, Point at) { drawing_.ops.push_back(PictureOp{resource, at}); }
  void fill(const Rect& rect, Colour colour) { drawing_.ops.push_back(FillOp{rect, colour}); }
  void frame(const Rect& rect, Colour topLeft, Colour bottomRight) {
    drawing_.ops.push_back(FrameOp{rect, topLeft, bottomRight});
  }
  // Returns the cell the text takes.
  Rect text(std::string text, const Font& font, Colour colour, Point at, Align align, int within = 0);
  // The two nested frames of a drawn push button, raised or pressed: the
  // outer one along `outer`, the inner one a pixel inside it.
  void buttonFrames(const Rect& outer, bool pressed);
  // The keyboard focus mark: a black frame two pixels wide along the inside
  // of `outline`, drawn around a control and clear of its fill.
  void focusFrame(const Rect& outline);

 private:
  const TextMetrics& metrics_;
  Drawing& drawing_;
};

}  // namespace screens
