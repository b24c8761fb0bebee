/*
 * Wraps a packed device-independent bitmap held in caller memory: AttachMemory checks the header
 * and finds the pixels, selectPalette builds a palette from the colour table once, and drawAt
 * stretches the image onto a device context. No bytes are copied, so the memory must outlive the
 * CDib or the next AttachMemory.
 */
#include "winui/dib.h"

#include <algorithm>

namespace winui {

bool CDib::AttachMemory(const void* header, size_t size) {
  clear();
  const std::optional<screens::PackedBitmapLayout> layout = screens::packedBitmapLayout(header, size);
  if (!layout) {
    ::MessageBoxW(nullptr, L"Fehler in AttachMemory", L"UpdateTool", MB_OK | MB_ICONERROR);
    return false;
  }
  layout_ = *layout;
  header_ = static_cast<const unsigned char*>(header);
  // Pixels follow the info header and the colour table of four bytes per entry; 256 entries put
  // them at kInfoHeaderSize + 1024.
  pixels_ = header_ + screens::kInfoHeaderSize + static_cast<size_t>(layout_.colorTableEntries) * 4;
  return true;
}

int CDib::selectPalette(HDC dc, bool background) {
  // True-colour images have no table and need no palette.
  if (empty() || layout_.colorTableEntries == 0) return 0;
  if (palette_ == nullptr) {
    // LOGPALETTE with room for the largest table a palette takes.
    struct {
      WORD version = 0x300;
      WORD count = 0;
      PALETTEENTRY entries[256] = {};
    } logical;
    // Tables longer than 256 entries are cut to the 256 a palette holds.
    logical.count = static_cast<WORD>(std::min(layout_.colorTableEntries, 256));
    const unsigned char* table = header_ + screens::kInfoHeaderSize;
    for (int i = 0; i < logical.count; ++i) {
      // The table stores blue, green, red, reserved; PALETTEENTRY wants red, green, blue, flags.
      logical.entries[i] = PALETTEENTRY{table[i * 4 + 2], table[i * 4 + 1], table[i * 4], 0};
    }
    // Built on the first call only and reused until clear().
    palette_ = ::CreatePalette(reinterpret_cast<const LOGPALETTE*>(&logical));
  }
  if (palette_ == nullptr) return 0;
  ::SelectPalette(dc, palette_, background ? TRUE : FALSE);
  return static_cast<int>(::RealizePalette(dc));
}

SIZE CDib::sizeInPixels() const {
  if (empty()) return SIZE{0, 0};
  // A negative height marks a top-down bitmap; the size is reported as positive.
  return SIZE{layout_.width, layout_.height < 0 ? -layout_.height : layout_.height};
}

bool CDib::drawAt(HDC dc, int x, int y, int width, int height) const {
  if (empty()) return false;
  const SIZE size = sizeInPixels();
  ::SetStretchBltMode(dc, COLORONCOLOR);
  ::StretchDIBits(dc, x, y, width, height, 0, 0, size.cx, size.cy, pixels_,
                  reinterpret_cast<const BITMAPINFO*>(header_), DIB_RGB_COLORS, SRCCOPY);
  return true;
}

void CDib::clear() {
  if (palette_ != nullptr) ::DeleteObject(palette_);
  palette_ = nullptr;
  header_ = nullptr;
  pixels_ = nullptr;
}

PackedResource bitmapResource(int id) {
  HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(2) /* RT_BITMAP */);
  // Bitmap resources hold no file header, so the locked memory starts at the info header that
  // AttachMemory expects.
  if (found == nullptr) return {};
  HGLOBAL loaded = ::LoadResource(nullptr, found);
  if (loaded == nullptr) return {};
  return {::LockResource(loaded), static_cast<size_t>(::SizeofResource(nullptr, found))};
}

}  // namespace winui
