// Points, rectangles and colours of the screens, in client pixels of the
// window that shows them: origin top-left, x to the right, y downwards.
#pragma once

#include <algorithm>
#include <cstdint>

namespace screens {

struct Point {
  int x = 0;
  int y = 0;
  constexpr bool operator==(const Point&) const = default;
};

struct Size {
  int width = 0;
  int height = 0;
  constexpr bool operator==(const Size&) const = default;
};

// x, y is the top-left pixel; the rectangle covers `width` columns and
// `height` rows from there, so its right column is x + width - 1.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  constexpr bool operator==(const Rect&) const = default;
  constexpr int right() const { return x + width - 1; }
  constexpr int bottom() const { return y + height - 1; }
  constexpr bool null() const { return width == 0 && height == 0; }
  constexpr bool contains(Point p) const { return p.x >= x && p.x <= right() && p.y >= y && p.y <= bottom(); }
  // Grown by the given pixels on each side (negative: shrunk).
  constexpr Rect grown(int left, int top, int rightSide, int bottomSide) const {
    return {x - left, y - top, width + left + rightSide, height + top + bottomSide};
  }
  constexpr Rect grown(int all) const { return grown(all, all, all, all); }
  // The smallest rectangle holding both; a null rectangle adds nothing.
  constexpr Rect united(const Rect& other) const {
    if (null()) return other;
    if (other.null()) return *this;
    const int left = std::min(x, other.x);
    const int top = std::min(y, other.y);
    return {left, top, std::max(right(), other.right()) - left + 1, std::max(bottom(), other.bottom()) - top + 1};
  }
};

// The rectangle between two corner pixels, both included.
constexpr Rect rectBetween(Point topLeft, Point bottomRight) {
  return {topLeft.x, topLeft.y, bottomRight.x - topLeft.x + 1, bottomRight.y - topLeft.y + 1};
}

constexpr bool inRange(int value, int low, int high) { return value >= low && value <= high; }

struct Colour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  constexpr bool operator==(const Colour&) const = default;
};

constexpr Colour kWhite{255, 255, 255};
constexpr Colour kBlack{0, 0, 0};
constexpr Colour kLightGrey{0xDF, 0xDF, 0xDF};
constexpr Colour kDarkGrey{0x80, 0x80, 0x80};

}  // namespace screens
