#include "ui/bitmap_resources.h"

#include <QPixmap>
#include <QResource>

// Keeps the static library's resource object in every program that links it
// (outside any namespace, as the resource's initialiser is declared there).
static void initPictures() { Q_INIT_RESOURCE(pictures); }

namespace {

constexpr qint64 kFileHeaderSize = 14;

const char* resourcePath(int id) {
  switch (id) {
    case kModelR10Bitmap: return ":/pictures/model_r10.bmp";
    case kModelR11Bitmap: return ":/pictures/model_r11.bmp";
    case kModelR12Bitmap: return ":/pictures/model_r12.bmp";
    case kLogoBitmap: return ":/pictures/logo.bmp";
    case kBackgroundBitmap: return ":/pictures/background.bmp";
    case kR05BackgroundBitmap: return ":/pictures/background_r05.bmp";
    default: return nullptr;
  }
}

}  // namespace

PackedBitmap bitmapResource(int id) {
  initPictures();
  const char* path = resourcePath(id);
  if (path == nullptr) return {};
  const QResource resource(QString::fromLatin1(path));
  // Stored uncompressed: the data is the BMP file as drawn.
  if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression ||
      resource.size() <= kFileHeaderSize) {
    return {};
  }
  return {resource.data() + kFileHeaderSize, static_cast<std::size_t>(resource.size() - kFileHeaderSize)};
}

QCursor handCursor() {
  initPictures();
  return QCursor(QPixmap(":/pictures/hand.png"), 9, 1);
}
