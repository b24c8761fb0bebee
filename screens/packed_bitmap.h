// A device-independent bitmap in its packed form (40-byte information header,
// colour table, pixel rows, one after the other), as the program's bitmap
// resources hold it: where its parts lie, and whether a painter may draw it
// from the bytes it has. Every painter's bitmap helper (CDib) attaches through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace screens {

constexpr uint32_t kInfoHeaderSize = 40;

struct PackedBitmapLayout {
  int32_t width = 0;
  int32_t height = 0;  // negative: the rows run top-down
  uint16_t bitCount = 0;
  int colorTableEntries = 0;  // 4-byte entries after the header
  size_t imageSize = 0;       // the header's, or the rows' bytes when it gives none
  size_t stride = 0;          // bytes of one row, padded to four
};

// The layout of the packed bitmap of `size` bytes at `header` (read byte-wise:
// resource data need not be aligned). Nothing for a header of another size
// than 40 bytes, and for a bitmap that cannot be drawn from within those
// bytes: its colour table or pixel rows past the end, a depth other than 1,
// 4, 8, 16, 24 or 32 bits, a compressed one, no width or height.
std::optional<PackedBitmapLayout> packedBitmapLayout(const void* header, size_t size);

}  // namespace screens
