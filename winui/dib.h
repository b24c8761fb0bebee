// The bitmap helper on Windows: one device-independent bitmap in its packed
// form (40-byte information header, colour table, pixels), attached where it
// lies (the program's bitmap resources) and drawn with GDI.
#pragma once

#include <cstddef>

#include "screens/packed_bitmap.h"
#include "winui/win32.h"

namespace winui {

class CDib {
 public:
  CDib() = default;
  ~CDib() { clear(); }
  CDib(const CDib&) = delete;
  CDib& operator=(const CDib&) = delete;

  // Attaches without copying; the memory must outlive the object. A bitmap
  // that cannot be drawn from within those bytes is refused with the message
  // "Fehler in AttachMemory".
  bool AttachMemory(const void* header, size_t size);
  // Realises the colour table as a palette in `dc` (none for deeper bitmaps);
  // the number of entries realised.
  int selectPalette(HDC dc, bool background);
  SIZE sizeInPixels() const;
  // Copies the whole bitmap into the rectangle, stretched by dropping lines
  // when the sizes differ. False when empty.
  bool drawAt(HDC dc, int x, int y, int width, int height) const;
  void clear();
  bool empty() const { return header_ == nullptr; }

 private:
  const unsigned char* header_ = nullptr;
  const unsigned char* pixels_ = nullptr;
  screens::PackedBitmapLayout layout_;
  HPALETTE palette_ = nullptr;
};

// The bitmap resource `id` of the program file, as a CDib attaches it
// (nothing when the program carries none of that number).
struct PackedResource {
  const void* header = nullptr;
  size_t size = 0;
};
PackedResource bitmapResource(int id);

}  // namespace winui
