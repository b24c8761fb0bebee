// The bitmap helper on arbitrary packed bitmaps: attach the input's bytes
// (in a block of exactly their size, so any read past the end is seen), then
// draw what was attached.
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstring>
#include <memory>

#include "ui/dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    CDib::setMessageBox([](const char*) {});
    return true;
  }();
  (void)quiet;
  auto buffer = std::make_unique<uint8_t[]>(size);
  if (size > 0) std::memcpy(buffer.get(), data, size);
  CDib dib;
  if (!dib.AttachMemory(buffer.get(), size)) return 0;
  QImage canvas(16, 16, QImage::Format_RGB32);
  QPainter painter(&canvas);
  dib.selectPalette(painter, false);
  dib.drawAt(painter, 0, 0, 16, 16);
  return 0;
}
