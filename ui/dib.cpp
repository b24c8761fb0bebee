#include "ui/dib.h"

#include <QMessageBox>
#include <QPainter>

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "screens/packed_bitmap.h"

namespace {

using screens::kInfoHeaderSize;

void showMessageBox(const char* text) { QMessageBox::critical(nullptr, QString(), QString::fromLatin1(text)); }

CDib::MessageBox messageBox = showMessageBox;

}  // namespace

void CDib::setMessageBox(MessageBox box) { messageBox = box != nullptr ? box : showMessageBox; }

bool CDib::AttachMemory(const void* header, size_t size) {
  clear();
  const std::optional<screens::PackedBitmapLayout> layout = screens::packedBitmapLayout(header, size);
  if (!layout) {
    messageBox("Fehler in AttachMemory");
    return false;
  }
  header_ = static_cast<const uint8_t*>(header);
  layout_ = *layout;
  ownership_ = Ownership::None;
  imageSize_ = layout->imageSize;
  m_nColorTableEntries = layout->colorTableEntries;
  colorTable_ = header_ + kInfoHeaderSize;
  pixels_ = colorTable_ + 4 * static_cast<size_t>(m_nColorTableEntries);
  MakePalette();
  return true;
}

void CDib::MakePalette() {
  palette_.clear();
  if (m_nColorTableEntries == 0) return;
  palette_.reserve(m_nColorTableEntries);
  for (int i = 0; i < m_nColorTableEntries; ++i) {
    const uint8_t* entry = colorTable_ + 4 * i;  // blue, green, red, reserved
    palette_.push_back(qRgb(entry[2], entry[1], entry[0]));
  }
}

int CDib::selectPalette(QPainter&, bool) {
  // The painter takes the colours straight from the table: realising is counting them.
  return palette_.size();
}

QSize CDib::sizeInPixels() const {
  if (empty()) return QSize(0, 0);
  return QSize(layout_.width, layout_.height);
}

QImage CDib::toImage() const {
  // AttachMemory has checked that the rows lie within the bitmap's bytes.
  const int w = layout_.width;
  const int32_t h = layout_.height;
  const int rows = static_cast<int>(std::abs(static_cast<int64_t>(h)));
  const int bits = layout_.bitCount;
  const size_t stride = layout_.stride;
  if (stride * static_cast<size_t>(rows) > imageSize_) return {};
  QImage image(w, rows, QImage::Format_RGB32);
  if (image.isNull()) return {};  // more than the toolkit would allocate
  for (int y = 0; y < rows; ++y) {
    // Bottom-up unless the height is negative.
    const uint8_t* row = pixels_ + static_cast<size_t>(h > 0 ? rows - 1 - y : y) * stride;
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(x);  // byte offsets beyond an int's range
      switch (bits) {
        case 32: out[x] = qRgb(row[4 * i + 2], row[4 * i + 1], row[4 * i]); break;
        case 24: out[x] = qRgb(row[3 * i + 2], row[3 * i + 1], row[3 * i]); break;
        case 16: {
          const uint16_t v = static_cast<uint16_t>(row[2 * i] | row[2 * i + 1] << 8);
          out[x] = qRgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
          break;
        }
        default: {
          int index = 0;
          if (bits == 8) index = row[i];
          if (bits == 4) index = (row[i / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F;
          if (bits == 1) index = (row[i / 8] >> (7 - x % 8)) & 1;
          out[x] = index < palette_.size() ? palette_[index] : qRgb(0, 0, 0);
          break;
        }
      }
    }
  }
  return image;
}

bool CDib::drawAt(QPainter& painter, int x, int y, int w, int h) const {
  if (empty()) return false;
  if (converted_.isNull()) converted_ = toImage();
  // Rows the header's image size does not cover, or more pixels than the
  // toolkit allocates: nothing is drawn, and the caller is told so.
  if (converted_.isNull()) return false;
  // Colour-on-colour stretching drops lines instead of blending them.
  const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QRect(x, y, w, h), converted_);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  return true;
}

void CDib::clear() {
  palette_.clear();
  converted_ = QImage();
  if (ownership_ == Ownership::Object) std::free(const_cast<uint8_t*>(header_));
  // A global block belongs to whoever allocated it through the platform; this
  // program attaches resource data only.
  ownership_ = Ownership::None;
  header_ = colorTable_ = pixels_ = nullptr;
  layout_ = {};
  m_nColorTableEntries = 0;
  imageSize_ = 0;
}
