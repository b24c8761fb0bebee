// The window's pictures as the Windows programs with the test waits write
// them (UPDATETOOL_WINDOW_SNAPSHOTS: a 24-bit BMP of a window's client area
// per screen), read for their pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace winetest {

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

class WindowPicture {
 public:
  // Reads `path`; ok() is false when it is no 24-bit BMP.
  explicit WindowPicture(const std::string& path);
  bool ok() const { return width_ > 0; }
  int width() const { return width_; }
  int height() const { return height_; }
  Rgb at(int x, int y) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Rgb> pixels_;  // rows top-down
};

}  // namespace winetest
