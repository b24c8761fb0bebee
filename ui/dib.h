// One device-independent bitmap in its packed form (40-byte information
// header, colour table, pixels), attached where it lies, and drawn.
#pragma once

#include <QImage>
#include <QSize>
#include <QVector>
#include <QRgb>

#include <cstddef>
#include <cstdint>

#include "screens/packed_bitmap.h"

class QPainter;

class CDib {
 public:
  // Who releases the header's memory.
  enum class Ownership { None, Object, GlobalBlock };

  CDib() = default;
  ~CDib() { clear(); }
  CDib(const CDib&) = delete;
  CDib& operator=(const CDib&) = delete;

  // Attaches the packed bitmap of `size` bytes at `header` without copying
  // it; the memory must outlive the object. A header of another size than 40
  // bytes, and a bitmap this class cannot draw from within those bytes (its
  // colour table or pixel rows past the end, a depth other than 1, 4, 8, 16,
  // 24 or 32 bits, a compressed one, no width or height), is refused with the
  // message "Fehler in AttachMemory".
  bool AttachMemory(const void* header, size_t size);
  // The number of colour-table entries realised (0 without a palette).
  int selectPalette(QPainter& painter, bool background);
  QSize sizeInPixels() const;
  // Copies the whole bitmap into the rectangle, stretched by dropping lines
  // when the sizes differ. False when empty.
  bool drawAt(QPainter& painter, int x, int y, int width, int height) const;
  void clear();

  bool empty() const { return header_ == nullptr; }
  int colorTableEntries() const { return m_nColorTableEntries; }
  size_t imageSize() const { return imageSize_; }
  bool hasPalette() const { return !palette_.isEmpty(); }
  const QVector<QRgb>& palette() const { return palette_; }
  const uint8_t* colorTable() const { return colorTable_; }
  const uint8_t* pixels() const { return pixels_; }
  Ownership ownership() const { return ownership_; }

  // Shows "Fehler in AttachMemory" to the user; tests replace it.
  using MessageBox = void (*)(const char* text);
  static void setMessageBox(MessageBox box);

 private:
  void MakePalette();
  QImage toImage() const;

  const uint8_t* header_ = nullptr;
  screens::PackedBitmapLayout layout_;  // as checked when attached
  const uint8_t* colorTable_ = nullptr;
  const uint8_t* pixels_ = nullptr;
  int m_nColorTableEntries = 0;
  size_t imageSize_ = 0;
  QVector<QRgb> palette_;
  Ownership ownership_ = Ownership::None;
  mutable QImage converted_;  // the pixels as the painter takes them, made on first draw
};
