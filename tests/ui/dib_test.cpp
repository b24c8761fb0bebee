// The bitmap helper on packed bitmaps built in the test.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ui/bitmap_resources.h"
#include "ui/dib.h"

namespace {

// The texts CDib shows through its message-box hook, kept so a test can compare them exactly;
// SetUp empties the list for each test.
std::vector<std::string> messages;
void recordMessage(const char* text) { messages.push_back(text); }

// A packed bitmap: header, `entries` colour-table entries, pixel rows.
std::vector<uint8_t> Packed(int32_t width, int32_t height, uint16_t bits, uint32_t imageSize, uint32_t colorsUsed,
                            int entries, size_t pixelBytes, uint32_t headerSize = 40) {
  // The buffer always has room for a 40-byte header, whatever headerSize says, then the colour
  // table and the pixels, all zero unless set below; Packed(4, 1, 8, 4, 3, 3, 4) is 40 + 12 + 4 =
  // 56 bytes.
  std::vector<uint8_t> data(40 + 4 * entries + pixelBytes, 0);
  auto put = [&](size_t at, uint32_t v, int bytes) {
    // Little-endian: byte i of the field gets bits 8i to 8i+7 of v.
    for (int i = 0; i < bytes; ++i) data[at + i] = (v >> (8 * i)) & 0xFF;
  };
  put(0, headerSize, 4);
  put(4, static_cast<uint32_t>(width), 4);
  put(8, static_cast<uint32_t>(height), 4);
  // The header fields sit at the standard bitmap-info-header offsets; planes is always 1, and
  // compression at offset 16 stays 0 unless a test sets it.
  put(12, 1, 2);
  put(14, bits, 2);
  put(20, imageSize, 4);
  put(32, colorsUsed, 4);
  return data;
}

class Dib : public ::testing::Test {
 protected:
  void SetUp() override {
    messages.clear();
    // Routes CDib's messages into the vector; TearDown hands nullptr back.
    CDib::setMessageBox(recordMessage);
  }
  void TearDown() override { CDib::setMessageBox(nullptr); }
};

TEST_F(Dib, AnEmptyObjectDrawsNothingAndHasNoSize) {
  CDib dib;
  QImage canvas(4, 4, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  QPainter painter(&canvas);
  EXPECT_TRUE(dib.empty());
  EXPECT_EQ(dib.sizeInPixels(), QSize(0, 0));
  EXPECT_FALSE(dib.drawAt(painter, 0, 0, 4, 4));
  EXPECT_EQ(dib.selectPalette(painter, false), 0);
  painter.end();
  EXPECT_EQ(canvas.pixel(1, 1), qRgb(255, 255, 255));
}

TEST_F(Dib, ABitmapWhoseImageSizeCoversTooFewRowsDrawsNothingAndSaysSo) {
  // Four rows of 12 bytes, but the header's image size holds 16 bytes.
  const std::vector<uint8_t> packed = Packed(4, 4, 24, 16, 0, 0, 12 * 4);
  CDib dib;
  // Attaching succeeds, because the header agrees with the bytes given; only drawing refuses,
  // since 16 bytes of image size cannot hold four 12-byte rows, and the white pixel shows nothing
  // was painted.
  ASSERT_TRUE(dib.AttachMemory(packed.data(), packed.size()));
  QImage canvas(4, 4, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  QPainter painter(&canvas);
  EXPECT_FALSE(dib.drawAt(painter, 0, 0, 4, 4));
  painter.end();
  EXPECT_EQ(canvas.pixel(1, 1), qRgb(255, 255, 255));
}

TEST_F(Dib, TwentyFourBitRowsArePaddedToFourBytes) {
  // 90 pixels of 3 bytes are 270 bytes, rounded up to the next multiple of 4: 272; three rows are
  // 816 bytes. The header's image size is 0, so the value checked is worked out from width, height
  // and depth.
  const std::vector<uint8_t> packed = Packed(90, 3, 24, 0, 0, 0, 272 * 3);
  CDib dib;
  ASSERT_TRUE(dib.AttachMemory(packed.data(), packed.size()));
  EXPECT_EQ(dib.imageSize(), 272u * 3) << "270 bytes of a row rounded up to 272";
  EXPECT_EQ(dib.colorTableEntries(), 0);
  EXPECT_FALSE(dib.hasPalette());
  // With no colour table, the pixels start right after the 40-byte header, inside the caller's
  // buffer.
  EXPECT_EQ(dib.pixels(), packed.data() + 40);
  EXPECT_EQ(dib.sizeInPixels(), QSize(90, 3));
  EXPECT_EQ(dib.ownership(), CDib::Ownership::None);
}

TEST_F(Dib, EightBitsWithoutColoursUsedGetAPaletteOf256) {
  // At 8 bits a colours-used of 0 means a full table: 256 entries of 4 bytes, 1024 bytes. Each
  // 2-pixel row is padded to 4 bytes, so two rows take 8.
  std::vector<uint8_t> packed = Packed(2, 2, 8, 0, 0, 256, 8);
  uint8_t* table = packed.data() + 40;
  // Table entries are stored blue, green, red, reserved, so entry 7 reads back as qRgb(0x10, 0x20,
  // 0x30).
  table[4 * 7 + 0] = 0x30;  // blue
  table[4 * 7 + 1] = 0x20;  // green
  table[4 * 7 + 2] = 0x10;  // red
  packed[40 + 1024] = 7;    // bottom row, first pixel
  CDib dib;
  ASSERT_TRUE(dib.AttachMemory(packed.data(), packed.size()));
  EXPECT_EQ(dib.colorTableEntries(), 256);
  ASSERT_TRUE(dib.hasPalette());
  EXPECT_EQ(dib.palette().size(), 256);
  EXPECT_EQ(dib.palette()[7], qRgb(0x10, 0x20, 0x30));
  EXPECT_EQ(dib.pixels(), packed.data() + 40 + 1024);

  QImage canvas(2, 2, QImage::Format_RGB32);
  QPainter painter(&canvas);
  EXPECT_EQ(dib.selectPalette(painter, false), 256);
  EXPECT_TRUE(dib.drawAt(painter, 0, 0, 2, 2));
  painter.end();
  // The first row in memory is the bottom one, so the pixel set at offset 1064 shows at (0, 1) of
  // the 2-by-2 canvas.
  EXPECT_EQ(canvas.pixel(0, 1), qRgb(0x10, 0x20, 0x30)) << "rows are stored bottom-up";
}

TEST_F(Dib, ColoursUsedDecidesTheTableSize) {
  // Colours used = 3 gives a 12-byte table, so the pixels start at 40 + 12 = 52; one row of 4
  // pixels is 4 bytes.
  const std::vector<uint8_t> packed = Packed(4, 1, 8, 4, 3, 3, 4);
  CDib dib;
  ASSERT_TRUE(dib.AttachMemory(packed.data(), packed.size()));
  EXPECT_EQ(dib.colorTableEntries(), 3);
  EXPECT_EQ(dib.pixels(), packed.data() + 40 + 12);
}

// Bitmaps that cannot be drawn from within their bytes: each is refused with
// the message and leaves the object empty, and nothing is read past the end
// (the sanitizer would see it).
struct Refused {
  const char* name;
  std::vector<uint8_t> packed;
  // Can be smaller than packed.size(), so a case can cut the buffer short.
  size_t size;  // the bytes handed over
};

std::vector<uint8_t> Compressed() {
  std::vector<uint8_t> packed = Packed(4, 4, 8, 0, 0, 256, 16);
  // Sets the compression field at offset 16; every other field matches an 8-bit bitmap with a full
  // table that attaches.
  packed[16] = 1;  // BI_RLE8
  return packed;
}

class DibRefusal : public Dib, public ::testing::WithParamInterface<Refused> {};

TEST_P(DibRefusal, RefusedWithTheMessage) {
  const Refused& c = GetParam();
  CDib dib;
  EXPECT_FALSE(dib.AttachMemory(c.packed.data(), c.size));
  // Exactly one message, with this text, for each refusal.
  EXPECT_EQ(messages, std::vector<std::string>{"Fehler in AttachMemory"});
  EXPECT_TRUE(dib.empty());
  EXPECT_EQ(dib.sizeInPixels(), QSize(0, 0));
}

// ColourTablePastTheEnd implies a 1024-byte table (8 bits, colours used 0) but hands over 88
// bytes; RowsPastTheEnd declares three 272-byte rows and gives two; LastRowOneByteShort hands 815
// of 816 pixel bytes; the huge image must be refused with only 16 pixel bytes behind its header.
INSTANTIATE_TEST_SUITE_P(
    Bitmaps, DibRefusal,
    ::testing::Values(
        Refused{"HeaderOfAnotherSize", Packed(2, 2, 24, 0, 0, 0, 16, 12), 56},
        Refused{"ShorterThanTheHeader", Packed(2, 2, 24, 0, 0, 0, 16), 39},
        Refused{"NoBytesAtAll", Packed(2, 2, 24, 0, 0, 0, 16), 0},
        Refused{"ColourTablePastTheEnd", Packed(2, 2, 8, 0, 0, 10, 8), 40 + 40 + 8},
        Refused{"ColoursUsedPastTheEnd", Packed(2, 2, 24, 0, 0xFFFFFFFF, 0, 16), 56},
        Refused{"RowsPastTheEnd", Packed(90, 3, 24, 0, 0, 0, 272 * 2), 40 + 272 * 2},
        Refused{"RowsPastTheEndOfAHugeImage", Packed(0x7FFFFFFF, 0x7FFFFFFF, 32, 16, 0, 0, 16), 56},
        Refused{"LastRowOneByteShort", Packed(90, 3, 24, 0, 0, 0, 272 * 3), 40 + 272 * 3 - 1},
        Refused{"TwoBitsPerPixel", Packed(4, 4, 2, 0, 0, 4, 16), 40 + 16 + 16},
        Refused{"NoBitsPerPixel", Packed(4, 4, 0, 0, 0, 0, 16), 56},
        Refused{"Compressed", Compressed(), 40 + 1024 + 16},
        Refused{"NoWidth", Packed(0, 2, 24, 0, 0, 0, 16), 56},
        Refused{"NegativeWidth", Packed(-4, 2, 24, 0, 0, 0, 32), 72},
        Refused{"NoHeight", Packed(2, 0, 24, 0, 0, 0, 16), 56},
        Refused{"LowestHeight", Packed(1, INT32_MIN, 24, 0, 0, 0, 16), 56}),
    [](const ::testing::TestParamInfo<Refused>& p) { return std::string(p.param.name); });

// The program's own pictures: their sizes and depths.
TEST_F(Dib, TheProgramsPicturesHaveTheirSizesAndDepths) {
  for (const auto& [id, size] : {std::pair{kBackgroundBitmap, QSize(440, 284)}, std::pair{kLogoBitmap, QSize(90, 30)},
                                 std::pair{kModelR10Bitmap, QSize(220, 120)}, std::pair{kModelR11Bitmap, QSize(220, 120)},
                                 std::pair{kModelR12Bitmap, QSize(220, 120)}}) {
    const PackedBitmap packed = bitmapResource(id);
    ASSERT_NE(packed.header, nullptr) << id;
    uint16_t bits;
    // memcpy reads the 16-bit bit count at offset 14 without assuming the header is aligned.
    std::memcpy(&bits, static_cast<const uint8_t*>(packed.header) + 14, 2);
    EXPECT_EQ(bits, 24) << id;
    CDib dib;
    ASSERT_TRUE(dib.AttachMemory(packed.header, packed.size)) << id;
    EXPECT_EQ(dib.sizeInPixels(), size) << id;
  }
  EXPECT_EQ(handCursor().pixmap().size(), QSize(32, 32));
  // Attaching none of the program's pictures raised a message.
  EXPECT_TRUE(messages.empty());
}

}  // namespace
