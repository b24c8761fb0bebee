#include "ui/dib.h"

#include <QMessageBox>
#include <QPainter>

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kInfoHeaderSize = 40;

// Header fields, read byte-wise: resource data need not be aligned.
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

int32_t width(const uint8_t* h) { return static_cast<int32_t>(field32(h, 4)); }
int32_t height(const uint8_t* h) { return static_cast<int32_t>(field32(h, 8)); }
uint16_t bitCount(const uint8_t* h) { return field16(h, 14); }

void showMessageBox(const char* text) { QMessageBox::critical(nullptr, QString(), QString::fromLatin1(text)); }

CDib::MessageBox messageBox = showMessageBox;

}  // namespace

void CDib::setMessageBox(MessageBox box) { messageBox = box != nullptr ? box : showMessageBox; }

bool CDib::AttachMemory(const void* header) {
  clear();
  header_ = static_cast<const uint8_t*>(header);
  ownership_ = Ownership::None;
  if (header_ == nullptr || field32(header_, 0) != kInfoHeaderSize) {
    messageBox("Fehler in AttachMemory");
    header_ = nullptr;
    return false;
  }
  imageSize_ = field32(header_, 20);
  if (imageSize_ == 0) {
    const int64_t rowBytes = (static_cast<int64_t>(width(header_)) * bitCount(header_) + 31) / 32 * 4;
    imageSize_ = static_cast<size_t>(rowBytes * std::abs(static_cast<int64_t>(height(header_))));
  }
  const uint32_t colorsUsed = field32(header_, 32);
  if (colorsUsed != 0) {
    m_nColorTableEntries = static_cast<int>(colorsUsed);
  } else {
    switch (bitCount(header_)) {
      case 1: m_nColorTableEntries = 2; break;
      case 4: m_nColorTableEntries = 16; break;
      case 8: m_nColorTableEntries = 256; break;
      default: m_nColorTableEntries = 0; break;
    }
  }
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
  return QSize(width(header_), height(header_));
}

QImage CDib::toImage() const {
  const int w = width(header_);
  const int32_t h = height(header_);
  const int rows = std::abs(h);
  const int bits = bitCount(header_);
  const int stride = (w * bits + 31) / 32 * 4;
  if (w <= 0 || rows == 0 || static_cast<size_t>(stride) * rows > imageSize_) return {};
  QImage image(w, rows, QImage::Format_RGB32);
  for (int y = 0; y < rows; ++y) {
    // Bottom-up unless the height is negative.
    const uint8_t* row = pixels_ + static_cast<size_t>(h > 0 ? rows - 1 - y : y) * stride;
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      switch (bits) {
        case 32: out[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]); break;
        case 24: out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
        case 16: {
          const uint16_t v = static_cast<uint16_t>(row[2 * x] | row[2 * x + 1] << 8);
          out[x] = qRgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
          break;
        }
        default: {
          int index = 0;
          if (bits == 8) index = row[x];
          if (bits == 4) index = (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F;
          if (bits == 1) index = (row[x / 8] >> (7 - x % 8)) & 1;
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
  m_nColorTableEntries = 0;
  imageSize_ = 0;
}
