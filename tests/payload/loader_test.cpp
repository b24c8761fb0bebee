// The payload loader on program files with payloads made by mkpayload, intact
// and damaged: its result, trace lines and start-up progress.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "crypto/nimbo.h"
#include "host/payload_loader.h"
#include "host/shared_state.h"
#include "host/trace.h"
#include "payload_test_support.h"
#include "tools/mkpayload/key_set.h"
#include "tools/mkpayload/payload_writer.h"

namespace {

// Time stamp given to every payload built here; it lands in the payload's four stamp bytes at
// kStampAt.
constexpr uint32_t kTimeStamp = 1700000000;

// Each test runs inside its own ScratchDirectory, which is also the working directory, so the
// trace file QuorTest.txt and the program file are new for each test.
class Loader : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // The test key set supplies the cipher key, IV tail and RSA keys that mkpayload builds
    // payloads with; if it cannot be read, the test ends here.
    ASSERT_TRUE(mkpayload::readKeySet(UPDATETOOL_TEST_KEY_DIR, keys_, error)) << error;
    // startTrace traces only when the trace file already exists, so an empty one is written first.
    writeBytes("QuorTest.txt", {});
    ASSERT_TRUE(startTrace());
    // The loader raises progressPercent as it passes its checks, and tests compare where it
    // stopped, so it starts from 0.
    progressPercent.store(0);
  }

  // Letters cycle from A to Z, so a 28-byte image is A..Z then "AB"; its last 7 bytes are readable
  // in a "wrong Kennung" line.
  std::vector<uint8_t> program(size_t length) const {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>('A' + i % 26);
    return bytes;
  }

  // Byte i is (i * 131 + 7) mod 256; byte 2 is 269 mod 256 = 13, so the container is not one
  // repeated value.
  std::vector<uint8_t> container(size_t length) const {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + 7);
    return bytes;
  }

  std::vector<uint8_t> programWithPayload(const std::vector<uint8_t>& image, const std::vector<uint8_t>& plain) const {
    std::vector<uint8_t> file = image, payload;
    std::string error;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions that
    // return void; image.size() is written into the trailer as the image length.
    EXPECT_TRUE(mkpayload::buildPayload(keys_, plain, kTimeStamp, image.size(), payload, error)) << error;
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
  }

  // Loads `file` written to disk; the trace text it wrote goes to *trace.
  bool load(const std::vector<uint8_t>& file, std::vector<uint8_t>* plain = nullptr) {
    writeBytes(path_, file);
    return loadPath(path_, plain);
  }

  bool loadPath(const std::string& path, std::vector<uint8_t>* plain = nullptr) {
    // A failing load must leave this sentinel unchanged, which is checked below.
    size_t length = 12345;
    std::unique_ptr<uint8_t[]> buffer;
    // The trace file already holds the run header and earlier loads; only text written after this
    // offset belongs to this load.
    const size_t before = readText("QuorTest.txt").size();
    const bool ok = loadPayloadFile(path, compiledPayloadKeys(), &length, &buffer);
    trace_ = readText("QuorTest.txt").substr(before);
    if (!ok) {
      EXPECT_EQ(buffer, nullptr);
      EXPECT_EQ(length, 12345u) << "nothing handed out on failure";
    } else if (plain != nullptr) {
      plain->assign(buffer.get(), buffer.get() + length);
    }
    return ok;
  }

  // Declared first, so it is constructed before path_, whose initializer calls dir_.file, and
  // before SetUp writes into the working directory.
  ScratchDirectory dir_;
  mkpayload::KeySet keys_;
  std::string path_ = dir_.file("UpdateTool");
  std::string trace_;
};

TEST_F(Loader, AcceptsPayloadsOfAnyLength) {
  // Lengths on both sides of the 16-byte block size.
  for (size_t length : {1, 15, 16, 17, 5000}) {
    const auto image = program(1000), plain = container(length);
    std::vector<uint8_t> loaded;
    ASSERT_TRUE(load(programWithPayload(image, plain), &loaded)) << trace_;
    EXPECT_EQ(loaded, plain);
    // Padding always adds 1 to 16 bytes: 15 gives 16, 16 gives 32, and 5000 gives 5008.
    const size_t cipher = (length / 16 + 1) * 16;
    // The binary length is the 138-byte header plus the ciphertext, without the 34-byte trailer;
    // for 17 bytes that is 138 + 32 = 170.
    EXPECT_EQ(trace_, "Read Kennung: QVX_UDT\r\nApplication File Length: 1000 Bytes\r\nBinary File Length: " +
                          std::to_string(138 + cipher) + " Bytes\r\n");
    // A successful load leaves the progress at 59.
    EXPECT_EQ(progressPercent.load(), 59.0f);
  }
}

TEST_F(Loader, TrailerBytesWithoutAFieldMayHoldAnything) {
  const auto plain = container(100);
  auto file = programWithPayload(program(300), plain);
  // Sets the trailer's first 27 bytes to 0xFF but keeps offsets 5, 8, 12 and 17, which hold the
  // image length (see setImageLength); the last 7 bytes, the Kennung, stay too.
  for (size_t i = file.size() - 34; i < file.size() - 7; ++i)
    if (i != file.size() - 34 + 5 && i != file.size() - 34 + 8 && i != file.size() - 34 + 12 &&
        i != file.size() - 34 + 17)
      file[i] = 0xFF;
  std::vector<uint8_t> loaded;
  ASSERT_TRUE(load(file, &loaded)) << trace_;
  EXPECT_EQ(loaded, plain);
}

// Byte offsets in a program file of a 1000-byte image and a 40-byte container.
constexpr size_t kImage = 1000;
// The version takes 2 bytes, the stamp 4 and the signature length 4, then a 128-byte signature
// runs up to the ciphertext at 138.
constexpr size_t kVersionAt = kImage, kStampAt = kImage + 2, kSignatureLengthAt = kImage + 6,
                 kSignatureAt = kImage + 10, kCipherAt = kImage + 138;

// Spreads a over the trailer: the low byte goes to offset 5, then 12 and 17, and the high byte to
// 8. For 1000 = 0x3E8 that puts 0xE8 at 5, 0x03 at 12 and zeros at 17 and 8.
void setImageLength(std::vector<uint8_t>& file, uint32_t a) {
  uint8_t* trailer = file.data() + file.size() - 34;
  trailer[5] = static_cast<uint8_t>(a);
  trailer[12] = static_cast<uint8_t>(a >> 8);
  trailer[17] = static_cast<uint8_t>(a >> 16);
  trailer[8] = static_cast<uint8_t>(a >> 24);
}

TEST_F(Loader, RefusesDamagedFiles) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    std::string lastLine;  // "%s" stands for the path
    float progress;
  };
  // The trace's last line and the progress show how far each damage lets the loader get. Without a
  // payload the Kennung is the image's last 7 bytes: positions 993 to 999 give 993 % 26 = 5 to 11,
  // "FGHIJKL". 153 bytes fail the size check at progress 24, while 154 pass it; with image length
  // 0, their 120 bytes before the trailer cannot hold the 138-byte header. Bytes 00 00 01 00 in
  // the signature length give 256. The last case leaves 137 bytes for the payload, one short of
  // the header.
  const std::vector<Case> cases = {
      {"no payload", [](auto& f) { f.resize(kImage); }, "wrong Kennung FGHIJKL!\r\n", 28},
      {"153 bytes", [](auto& f) { f.erase(f.begin(), f.end() - 153); }, "%s too small!\r\n", 24},
      {"154 bytes", [](auto& f) { f.erase(f.begin(), f.end() - 154); setImageLength(f, 0); }, "could not read %s!\r\n", 28},
      {"version 00 02", [](auto& f) { f[kVersionAt + 1] = 2; }, "wrong version number in %s!\r\n", 28},
      {"signature length 256", [](auto& f) { f[kSignatureLengthAt + 2] = 1; f[kSignatureLengthAt + 3] = 0; }, "could not read %s!\r\n", 32},
      {"ciphertext not a multiple of 16", [](auto& f) { f.erase(f.begin() + kCipherAt); }, "decryption failed!", 41},
      {"no ciphertext", [](auto& f) { f.erase(f.begin() + kCipherAt, f.end() - 34); }, "decryption failed!", 41},
      {"altered time stamp", [](auto& f) { f[kStampAt + 3] ^= 1; }, "could not verify signature!", 59},
      {"altered signature", [](auto& f) { f[kSignatureAt + 64] ^= 0x80; }, "could not verify signature!", 59},
      {"image beyond the file", [](auto& f) { setImageLength(f, 0xFFFFFFF0); }, "could not read %s!\r\n", 28},
      {"no room for the payload header", [](auto& f) { setImageLength(f, static_cast<uint32_t>(f.size() - 34 - 137)); }, "could not read %s!\r\n", 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh intact file for each case, so each damage is the only one.
    auto file = programWithPayload(program(kImage), container(40));
    c.damage(file);
    // All cases share one fixture, so the progress left by the previous case is cleared.
    progressPercent.store(0);
    EXPECT_FALSE(load(file));
    std::string expected = c.lastLine;
    if (const auto at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, path_);
    // ends_with is used because the Kennung and length lines may come before the failure line.
    EXPECT_TRUE(trace_.ends_with(expected)) << trace_;
    EXPECT_EQ(progressPercent.load(), c.progress);
  }
}

// The modulus and the cipher key can be read out of a released program; a
// payload signed with them and a guessed small signing exponent must not load.
TEST_F(Loader, RefusesPayloadsSignedWithAGuessedExponent) {
  // The exponents 3, 17 and 65537, as big-endian bytes.
  const std::vector<std::vector<uint8_t>> guesses = {{0x03}, {0x11}, {0x01, 0x00, 0x01}};
  for (const std::vector<uint8_t>& guess : guesses) {
    SCOPED_TRACE(guess.size() == 3 ? "65537" : std::to_string(guess[0]));
    // Only the signing exponent differs; the modulus, cipher key and IV tail stay the test set's,
    // so the signature check is what refuses the payload.
    mkpayload::KeySet forger = keys_;
    forger.signExponent = guess;
    std::vector<uint8_t> file = program(kImage), payload;
    std::string error;
    ASSERT_TRUE(mkpayload::buildPayload(forger, container(40), kTimeStamp, kImage, payload, error)) << error;
    file.insert(file.end(), payload.begin(), payload.end());
    EXPECT_FALSE(load(file));
    EXPECT_TRUE(trace_.ends_with("could not verify signature!")) << trace_;
  }
}

TEST_F(Loader, AlteredTimeStampChangesOnlyTheFirstPlainBlock) {
  const auto plain = container(64);
  auto file = programWithPayload(program(kImage), plain);
  // Flips bit 6 of the stamp's first byte.
  file[kStampAt] ^= 0x40;
  // Decrypt with the altered IV by hand: only block 0 differs from the plain text.
  std::vector<uint8_t> cipher(file.begin() + kCipherAt, file.end() - 34), expectedIv(16);
  // The IV is the 4 stamp bytes followed by the key set's IV tail. Changing it alters the
  // decryption of block 0 only, as the checks below show.
  std::copy(file.begin() + kStampAt, file.begin() + kStampAt + 4, expectedIv.begin());
  std::copy(keys_.ivTail.begin(), keys_.ivTail.end(), expectedIv.begin() + 4);
  CipherContext ctx;
  ASSERT_EQ(nimbo_CryptStart(keys_.cipherKey.data(), 128, expectedIv.data(), &ctx, 16), 0);
  size_t length = cipher.size();
  // The length goes in as bits, 640 for 80 cipher bytes, and comes back as the 64 bytes left after
  // padding.
  ASSERT_EQ(nimbo_Crypt(cipher.data(), cipher.size() * 8, cipher.data(), &length, nimbo::kDecrypt, &ctx, 1), 0);
  ASSERT_EQ(length, plain.size());
  EXPECT_NE(std::vector<uint8_t>(cipher.begin(), cipher.begin() + 16), std::vector<uint8_t>(plain.begin(), plain.begin() + 16));
  EXPECT_EQ(std::vector<uint8_t>(cipher.begin() + 16, cipher.begin() + 64), std::vector<uint8_t>(plain.begin() + 16, plain.end()));
  // The signature covers the stamp, so the loader still refuses the file.
  EXPECT_FALSE(load(file));
  EXPECT_TRUE(trace_.ends_with("could not verify signature!")) << trace_;
}

// Covers every byte from the version to the end of the ciphertext; the 34-byte trailer is left out
// because most of it may hold anything.
TEST_F(Loader, RefusesEveryFlippedPayloadByte) {
  const auto intact = programWithPayload(program(kImage), container(40));
  for (size_t at = kVersionAt; at < intact.size() - 34; ++at) {
    auto file = intact;
    // The flipped bit moves with the offset: byte 1000 flips bit 0, and byte 1003 flips bit 3.
    file[at] ^= static_cast<uint8_t>(1u << (at % 8));
    EXPECT_FALSE(load(file)) << "byte " << at - kImage << " of the payload";
    // Which check trips depends on the field the flipped byte belongs to.
    EXPECT_TRUE(trace_.ends_with("decryption failed!") || trace_.ends_with("could not verify signature!") ||
                trace_.ends_with("could not read " + path_ + "!\r\n") ||
                trace_.ends_with("wrong version number in " + path_ + "!\r\n"))
        << trace_;
  }
}

TEST_F(Loader, RefusesEveryTruncation) {
  const auto intact = programWithPayload(program(200), container(40));
  // Every proper prefix from the empty file up, including prefixes that end inside the trailer.
  for (size_t length = 0; length < intact.size(); ++length)
    EXPECT_FALSE(load(std::vector<uint8_t>(intact.begin(), intact.begin() + static_cast<long>(length))))
        << length << " bytes";
}

TEST_F(Loader, RefusesWhatIsNoFile) {
  // A missing path and a folder are refused before anything is read, each with its own trace line.
  EXPECT_FALSE(loadPath(dir_.file("missing")));
  EXPECT_EQ(trace_, "could not get file information for " + dir_.file("missing") + "!\r\n");
  std::filesystem::create_directory(dir_.file("folder"));
  EXPECT_FALSE(loadPath(dir_.file("folder")));
  EXPECT_EQ(trace_, dir_.file("folder") + " is not a regular file!\r\n");
}

TEST_F(Loader, LoadEmbeddedPayloadReadsTheProgramPath) {
  const auto plain = container(300);
  writeBytes(path_, programWithPayload(program(kImage), plain));
  // LoadEmbeddedPayload reads its file from the path set here, using the compiled keys.
  setProgramPath(path_);
  size_t length = 0;
  std::unique_ptr<uint8_t[]> buffer;
  ASSERT_TRUE(LoadEmbeddedPayload(&length, &buffer));
  EXPECT_EQ(std::vector<uint8_t>(buffer.get(), buffer.get() + length), plain);
}

// Without the trace file nothing is traced, yet a caller that asks still
// learns why the payload was refused.
TEST(LoaderWithoutTrace, WritesNoTraceButReportsTheFailure) {
  ScratchDirectory dir;
  // No trace file was written in this new directory, so tracing stays off.
  ASSERT_FALSE(startTrace());
  std::vector<uint8_t> image(500, 'x');
  // The image's last 7 bytes become the Kennung, which the loader reads and refuses.
  std::copy_n("NO_PAYL", 7, image.end() - 7);
  writeBytes("UpdateTool", image);
  std::string failure;
  size_t length = 0;
  std::unique_ptr<uint8_t[]> buffer;
  // The fifth argument receives the failure text even though nothing is traced.
  EXPECT_FALSE(loadPayloadFile(dir.file("UpdateTool"), compiledPayloadKeys(), &length, &buffer, &failure));
  EXPECT_EQ(failure, "wrong Kennung NO_PAYL!\r\n");
  // Refusing the file must not create the trace file.
  EXPECT_FALSE(std::filesystem::exists("QuorTest.txt"));
}

}  // namespace
