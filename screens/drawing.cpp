#include "screens/drawing.h"

#include "host/product_variant.h"
#include "texts/language_state.h"
#include "texts/text_lines.h"
#include "texts/utf8_text.h"

namespace screens {

namespace {

bool within(char32_t c, char32_t low, char32_t high) { return c >= low && c <= high; }

// Letters of the right-to-left scripts: the Hebrew and Arabic blocks with
// their presentation forms, and the scripts written right to left beside
// them. Marks, digits and punctuation of those blocks take the direction of
// the text around them and do not count.
bool rightToLeftLetter(char32_t c) {
  if (within(c, 0x0590, 0x05FF)) {
    // Hebrew: the points and accents are marks.
    return !(within(c, 0x0591, 0x05BD) || c == 0x05BF || within(c, 0x05C1, 0x05C2) || within(c, 0x05C4, 0x05C5) ||
             c == 0x05C7);
  }
  if (within(c, 0x0600, 0x06FF)) {
    // Arabic: the letters; the marks, the Arabic-Indic digits and the
    // separators of numbers are not.
    return c == 0x0608 || c == 0x060B || c == 0x060D || within(c, 0x061B, 0x064A) || within(c, 0x066D, 0x066F) ||
           within(c, 0x0671, 0x06D5) || within(c, 0x06E5, 0x06E6) || within(c, 0x06EE, 0x06EF) ||
           within(c, 0x06FA, 0x06FF);
  }
  return within(c, 0x0700, 0x08FF) || within(c, 0xFB1D, 0xFDFF) || within(c, 0xFE70, 0xFEFE) ||
         within(c, 0x10800, 0x10FFF) || within(c, 0x1E800, 0x1EFFF);
}

}  // namespace

Font screenFont(int height, int weight) { return Font{fontFace(), height, weight, fontCharset()}; }
Font titleFont() { return screenFont(20, 700); }
Font bodyFont() { return screenFont(16, 400); }
Font agreementFont() { return screenFont(14, 400); }

Rect textRect(const TextMetrics& metrics, const Font& font, Point at, std::string_view text, Align align,
              int withinWidth) {
  return placeText(at, metrics.textWidth(font, text), metrics.lineHeight(font), align, withinWidth);
}

Rect placeText(Point at, int width, int height, Align align, int withinWidth) {
  int left = at.x;
  if (align == Align::Centre) left = at.x - width / 2;
  if (align == Align::Right) left = at.x - width;
  if (withinWidth > 0) {
    if (left + width > withinWidth) left = withinWidth - width;
    if (left < 0) left = 0;
  }
  return {left, at.y, width, height};
}

bool readsRightToLeft(std::string_view utf8) {
  size_t pos = 0;
  while (pos < utf8.size()) {
    if (rightToLeftLetter(nextCharacter(utf8, pos))) return true;
  }
  return false;
}

std::string lineText(int n) { return fromCodePage(textLine(n)); }

std::string fromCodePage(const std::string& text) { return codePageToUtf8(text, codePage()); }

Colour buttonColour() {
  const Rgb colour = productVariant().buttonColour;
  return {colour.red, colour.green, colour.blue};
}

Rect Painter::text(std::string text, const Font& font, Colour colour, Point at, Align align, int withinWidth) {
  const Rect cell = textRect(metrics_, font, at, text, align, withinWidth);
  if (!text.empty()) {
    const bool rightToLeft = readsRightToLeft(text);
    drawing_.ops.push_back(TextOp{std::move(text), font, colour, cell, rightToLeft});
  }
  return cell;
}

void Painter::buttonFrames(const Rect& outer, bool pressed) {
  const Rect inner = outer.grown(-1);
  if (pressed) {
    frame(outer, kBlack, kBlack);
    frame(inner, kDarkGrey, kDarkGrey);
  } else {
    frame(outer, kWhite, kBlack);
    frame(inner, kLightGrey, kDarkGrey);
  }
}

void Painter::focusFrame(const Rect& outline) {
  frame(outline, kBlack, kBlack);
  frame(outline.grown(-1), kBlack, kBlack);
}

}  // namespace screens
