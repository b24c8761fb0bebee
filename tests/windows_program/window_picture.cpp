/*
 * Loads a 24-bit BMP into top-down rows of Rgb values. Any file it refuses leaves the width at
 * zero and no pixels, so ok() is false and every at() gives black.
 */
#include "window_picture.h"

#include <fstream>
#include <iterator>

namespace winetest {

namespace {

// Little-endian; the caller's 54-byte check covers every offset read here.
uint32_t read32(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

}  // namespace

WindowPicture::WindowPicture(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 54 bytes hold the file header and the 40-byte info header, which contain every field read
  // below.
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return;
  const uint32_t offset = read32(bytes, 10);
  const auto width = static_cast<int32_t>(read32(bytes, 18));
  const auto height = static_cast<int32_t>(read32(bytes, 22));
  const uint16_t bits = static_cast<uint16_t>(bytes[28] | bytes[29] << 8);
  // A negative height marks rows stored top-down.
  if (bits != 24 || width <= 0 || height == 0 || width > 4096 || height > 4096 || height < -4096) return;
  const int rows = height < 0 ? -height : height;
  // Rows are padded to 4 bytes: width 437 gives 1311 bytes, rounded up to 1312.
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
  if (offset + stride * static_cast<size_t>(rows) > bytes.size()) return;
  pixels_.resize(static_cast<size_t>(width) * static_cast<size_t>(rows));
  for (int y = 0; y < rows; ++y) {
    // A positive height stores the bottom row first, so output row 0 reads the last stored row.
    const int stored = height > 0 ? rows - 1 - y : y;
    const size_t row = offset + stride * static_cast<size_t>(stored);
    for (int x = 0; x < width; ++x) {
      const size_t at = row + static_cast<size_t>(x) * 3;
      // The file stores each pixel as blue, green, red.
      pixels_[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          Rgb{bytes[at + 2], bytes[at + 1], bytes[at]};
    }
  }
  // Set only after every pixel is read, so a rejected file keeps ok() false.
  width_ = width;
  height_ = rows;
}

Rgb WindowPicture::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

}  // namespace winetest
