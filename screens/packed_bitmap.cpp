#include "screens/packed_bitmap.h"

#include <cstdlib>
#include <cstring>

namespace screens {

namespace {

uint32_t field32(const uint8_t* header, size_t at) {
  uint32_t value;
  std::memcpy(&value, header + at, sizeof value);
  return value;
}
uint16_t field16(const uint8_t* header, size_t at) {
  uint16_t value;
  std::memcpy(&value, header + at, sizeof value);
  return value;
}

constexpr uint32_t kUncompressed = 0;  // BI_RGB

}  // namespace

std::optional<PackedBitmapLayout> packedBitmapLayout(const void* header, size_t size) {
  const auto* h = static_cast<const uint8_t*>(header);
  if (h == nullptr || size < kInfoHeaderSize || field32(h, 0) != kInfoHeaderSize) return std::nullopt;
  const uint16_t bits = field16(h, 14);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
  if (field32(h, 16) != kUncompressed) return std::nullopt;
  const auto width = static_cast<int32_t>(field32(h, 4));
  const auto height = static_cast<int32_t>(field32(h, 8));
  const int64_t columns = width;
  const int64_t rows = std::abs(static_cast<int64_t>(height));
  if (columns <= 0 || rows == 0 || rows > INT32_MAX) return std::nullopt;

  const uint32_t colorsUsed = field32(h, 32);
  const uint64_t entries = colorsUsed != 0 ? colorsUsed : bits <= 8 ? (uint64_t{1} << bits) : 0;
  const uint64_t tableEnd = kInfoHeaderSize + 4 * entries;
  if (entries > INT32_MAX || tableEnd > size) return std::nullopt;
  const uint64_t stride = (static_cast<uint64_t>(columns) * bits + 31) / 32 * 4;
  const uint64_t available = size - tableEnd;
  if (stride > available || static_cast<uint64_t>(rows) > available / stride) return std::nullopt;

  PackedBitmapLayout layout;
  layout.width = width;
  layout.height = height;
  layout.bitCount = bits;
  layout.colorTableEntries = static_cast<int>(entries);
  layout.stride = static_cast<size_t>(stride);
  layout.imageSize = field32(h, 20) != 0 ? field32(h, 20) : static_cast<size_t>(stride * rows);
  return layout;
}

}  // namespace screens
