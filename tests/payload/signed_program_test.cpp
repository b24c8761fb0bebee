// A signed Windows program file: the signer puts the signature's certificate
// table behind the payload, pads the file with zeros to a multiple of 8
// before it, and names the table in the PE header's security entry. The
// loader finds the payload before the table. The files here are crafted PE
// headers with a payload made by mkpayload and a stand-in certificate table;
// the Windows build signs its real program file with osslsigncode.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/payload_loader.h"
#include "host/shared_state.h"
#include "host/trace.h"
#include "payload_test_support.h"
#include "tools/mkpayload/key_set.h"
#include "tools/mkpayload/payload_writer.h"

namespace {

constexpr uint32_t kTimeStamp = 1700000000;
// The crafted image: the PE header at 0x80, a PE32+ optional header of 240
// bytes whose data directory (16 entries) starts 112 bytes in.
constexpr size_t kPeAt = 0x80;
constexpr size_t kOptionalAt = kPeAt + 4 + 20;
constexpr size_t kSecurityEntryAt = kOptionalAt + 112 + 4 * 8;
constexpr size_t kHeadersEnd = kOptionalAt + 240;

void put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

std::vector<uint8_t> peImage(size_t length) {
  // A shorter image would have its headers written past its end.
  if (length < kHeadersEnd) throw std::invalid_argument("peImage: too short for its headers");
  std::vector<uint8_t> image(length, 0xCC);
  image[0] = 'M';
  image[1] = 'Z';
  put32(image, 0x3C, kPeAt);
  const uint8_t signature[4] = {'P', 'E', 0, 0};
  std::copy(signature, signature + 4, image.begin() + kPeAt);
  put16(image, kPeAt + 4, 0x8664);       // machine: x64
  put16(image, kPeAt + 4 + 16, 240);     // optional header size
  put16(image, kOptionalAt, 0x20B);      // PE32+
  put32(image, kOptionalAt + 108, 16);   // data directory entries
  for (size_t at = kOptionalAt + 112; at < kHeadersEnd; ++at) image[at] = 0;
  return image;
}

// What a signer adds: zeros up to a multiple of 8, the certificate table
// (a stand-in: its length, revision 2.0, type PKCS #7, then bytes), and the
// table's place and size in the security entry.
void sign(std::vector<uint8_t>& file, size_t tableBytes = 1520) {
  while (file.size() % 8 != 0) file.push_back(0);
  const size_t table = file.size();
  std::vector<uint8_t> certificate(tableBytes, 0x30);
  put32(certificate, 0, static_cast<uint32_t>(tableBytes));
  put16(certificate, 4, 0x0200);
  put16(certificate, 6, 0x0002);
  file.insert(file.end(), certificate.begin(), certificate.end());
  put32(file, kSecurityEntryAt, static_cast<uint32_t>(table));
  put32(file, kSecurityEntryAt + 4, static_cast<uint32_t>(tableBytes));
}

class SignedProgram : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mkpayload::readKeySet(UPDATETOOL_TEST_KEY_DIR, keys_, error)) << error;
    writeBytes("QuorTest.txt", {});
    ASSERT_TRUE(startTrace());
  }

  std::vector<uint8_t> withPayload(const std::vector<uint8_t>& image) const {
    std::vector<uint8_t> file = image, payload;
    std::string error;
    EXPECT_TRUE(mkpayload::buildPayload(keys_, plain_, kTimeStamp, image.size(), payload, error)) << error;
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
  }

  // Loads `file`; the trace it wrote goes to trace_.
  bool load(const std::vector<uint8_t>& file, std::vector<uint8_t>* plain) {
    writeBytes(path_, file);
    size_t length = 0;
    std::unique_ptr<uint8_t[]> buffer;
    const size_t before = readText("QuorTest.txt").size();
    const bool ok = loadPayloadFile(path_, compiledPayloadKeys(), &length, &buffer);
    trace_ = readText("QuorTest.txt").substr(before);
    if (ok) plain->assign(buffer.get(), buffer.get() + length);
    return ok;
  }

  ScratchDirectory dir_;
  mkpayload::KeySet keys_;
  std::vector<uint8_t> plain_ = std::vector<uint8_t>(100, 0x5A);  // 112 bytes of ciphertext
  std::string path_ = dir_.file("UpdateTool.exe");
  std::string trace_;
};

// Image lengths that leave the payload's end on a multiple of 8 and 2 bytes
// short of one (the payload is 138 + 112 + 34 bytes): not padded, and padded.
TEST_F(SignedProgram, ThePayloadIsFoundBeforeTheCertificateTableWithOrWithoutPadding) {
  for (size_t imageLength : {1028u, 1026u}) {
    SCOPED_TRACE(imageLength);
    const std::vector<uint8_t> unsigned_ = withPayload(peImage(imageLength));
    std::vector<uint8_t> file = unsigned_;
    sign(file);
    ASSERT_NE(file.size(), unsigned_.size());
    std::vector<uint8_t> loaded;
    ASSERT_TRUE(load(file, &loaded)) << trace_;
    EXPECT_EQ(loaded, plain_);
    EXPECT_EQ(trace_, "Read Kennung: QVX_UDT\r\nApplication File Length: " + std::to_string(imageLength) +
                          " Bytes\r\nBinary File Length: " + std::to_string(138 + 112) + " Bytes\r\n");
  }
}

// Where the security entry does not describe a table at the end of the file,
// the file's end is the payload's: an unsigned program, and a payload
// appended behind a program that was signed first.
TEST_F(SignedProgram, AnEntryThatDoesNotEndTheFileLeavesThePayloadAtTheEnd) {
  std::vector<uint8_t> loaded;
  ASSERT_TRUE(load(withPayload(peImage(1024)), &loaded)) << trace_;
  EXPECT_EQ(loaded, plain_);

  std::vector<uint8_t> signedFirst = peImage(1024);
  sign(signedFirst);
  ASSERT_TRUE(load(withPayload(signedFirst), &loaded)) << trace_;
  EXPECT_EQ(loaded, plain_);
}

// A table that does not fit the file, or padding that is not the signer's
// zeros, is no signature the loader trusts to move the payload's end.
TEST_F(SignedProgram, ATableBeyondTheFileOrPaddingOtherThanZerosIsNotTakenForASignature) {
  std::vector<uint8_t> beyond = withPayload(peImage(1024));
  sign(beyond);
  put32(beyond, kSecurityEntryAt + 4, 1521);
  std::vector<uint8_t> loaded;
  EXPECT_FALSE(load(beyond, &loaded));
  EXPECT_NE(trace_.find("wrong Kennung "), std::string::npos) << trace_;

  std::vector<uint8_t> padded = withPayload(peImage(1026));
  sign(padded);
  const size_t table = padded.size() - 1520;
  padded[table - 1] = 0xFF;  // the last padding byte
  EXPECT_FALSE(load(padded, &loaded));
  EXPECT_NE(trace_.find("wrong Kennung "), std::string::npos) << trace_;
}

TEST_F(SignedProgram, ASignedFileWithoutAPayloadIsRefusedWithTheBytesBeforeItsTable) {
  std::vector<uint8_t> file = peImage(1024);
  sign(file);
  std::vector<uint8_t> loaded;
  EXPECT_FALSE(load(file, &loaded));
  EXPECT_NE(trace_.find("wrong Kennung \xCC\xCC\xCC\xCC\xCC\xCC\xCC!\r\n"), std::string::npos) << trace_;
}

}  // namespace
