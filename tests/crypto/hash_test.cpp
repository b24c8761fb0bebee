// The SHA-1 frame against the FIPS 180 examples, pieces of any size, and
// messages that end inside a byte.
#include <gtest/gtest.h>

#include <string>

#include "crypto/nimbo.h"
#include "crypto_test_support.h"
#include "reference.h"

namespace {

std::string digestOfPieces(const std::vector<uint8_t>& data, const std::vector<size_t>& pieceBits,
                           uint64_t finalBits) {
  HashContext ctx;
  EXPECT_EQ(nimbo_HashStart(&ctx, 0), 0);
  size_t at = 0;
  for (size_t bits : pieceBits) {
    EXPECT_EQ(nimbo_Hash(data.data() + at, bits, nullptr, &ctx, 0), 0);
    at += bits / 8;
  }
  std::vector<uint8_t> digest(20);
  EXPECT_EQ(nimbo_Hash(data.data() + at, finalBits, digest.data(), &ctx, 1), 0);
  return hexOf(digest);
}

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Sha1, Fips180Examples) {
  EXPECT_EQ(digestOfPieces(bytesOf("abc"), {}, 24), "a9993e364706816aba3e25717850c26c9cd0d89d");
  const auto twoBlocks = bytesOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq");
  EXPECT_EQ(digestOfPieces(twoBlocks, {}, twoBlocks.size() * 8), "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  EXPECT_EQ(digestOfPieces(twoBlocks, {8, 200}, (twoBlocks.size() - 26) * 8),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  // One million 'a' in uneven pieces crosses the block buffer many times.
  std::vector<uint8_t> million(1000000, 'a');
  std::vector<size_t> pieces;
  for (size_t at = 0, size = 1; at + size < million.size(); at += size, size = size * 3 % 1000 + 1)
    pieces.push_back(size * 8);
  size_t fed = 0;
  for (size_t bits : pieces) fed += bits / 8;
  EXPECT_EQ(digestOfPieces(million, pieces, (million.size() - fed) * 8),
            "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

// 16 bits, 32 bits, then n bytes as the final piece, as the payload loader feeds it.
TEST(Sha1, VersionTimeStampAndDataPieces) {
  for (size_t n : {0, 1, 57, 58, 64, 123, 1000}) {
    std::vector<uint8_t> data(6 + n);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
    EXPECT_EQ(digestOfPieces(data, {16, 32}, n * 8), hexOf(reference::sha1(data))) << n;
  }
}

TEST(Sha1, FinalPieceEndingInsideAByte) {
  std::vector<uint8_t> data(200);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0xA5 ^ (i * 13));
  for (uint64_t bits : {1, 5, 7, 9, 447, 449, 503, 511, 513, 1001}) {
    EXPECT_EQ(digestOfPieces(data, {}, bits), hexOf(reference::sha1(data, bits))) << bits << " bits";
    if (bits > 8) {
      EXPECT_EQ(digestOfPieces(data, {8}, bits - 8), hexOf(reference::sha1(data, bits))) << bits << " bits in two pieces";
    }
  }
  // The reference agrees with the whole-byte digest, so it is the right reference.
  EXPECT_EQ(hexOf(reference::sha1(bytesOf("abc"), 24)), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Sha1, PartialByteBeforeTheFinalPieceIsRefused) {
  HashContext ctx;
  ASSERT_EQ(nimbo_HashStart(&ctx, 0), 0);
  const uint8_t data[2] = {1, 2};
  nimbo_SetLastError(0);
  EXPECT_EQ(nimbo_Hash(data, 12, nullptr, &ctx, 0), -1);
  EXPECT_EQ(nimbo_GetLastError(), nimbo::kCodeLengthRule);
}

}  // namespace
