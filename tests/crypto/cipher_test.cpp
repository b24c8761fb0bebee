// The cipher frame against the standard vectors, a reference library's own CBC
// with padding, and the length and padding rules.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <thread>

#include "crypto/nimbo.h"
#include "crypto_test_support.h"
#include "reference.h"

namespace {

// NIST SP 800-38A, F.2: CBC with the same IV and plaintext for each key length.
const std::vector<uint8_t> kSpIv = hexBytes("000102030405060708090a0b0c0d0e0f");
// Four 16-byte blocks (64 bytes), a whole number of blocks, so the tests use these vectors only
// with the padding flag off; hexBytes skips the blanks between the blocks.
const std::vector<uint8_t> kSpPlain = hexBytes(
    "6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710");
// One key length's case; name goes into SCOPED_TRACE so a failure shows which key length broke.
struct SpVector {
  const char* name;
  std::vector<uint8_t> key;
  std::vector<uint8_t> cipher;
};
const SpVector kSpVectors[] = {
    {"CBC-AES128", hexBytes("2b7e151628aed2a6abf7158809cf4f3c"),
     hexBytes("7649abac8119b246cee98e9b12e9197d 5086cb9b507219ee95db113a917678b2"
              "73bed6b8e3c1743b7116e69e22229516 3ff1caa1681fac09120eca307586e1a7")},
    {"CBC-AES192", hexBytes("8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b"),
     hexBytes("4f021db243bc633d7178183a9fa071e8 b4d9ada9ad7dedf4e5e738763f69145a"
              "571b242012fb7ae07fa9baac3df102e0 08b0e27988598881d920a9e64f5615cd")},
    {"CBC-AES256", hexBytes("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"),
     hexBytes("f58c4c04d6e5f1ba779eabfb5f7bfbd6 9cfc4e967edb808d679f777bc6702c7d"
              "39f23369a9d9bacfa530e26304231461 b2eb05e2c39be9fcda6c19078c6a9d1b")},
};
// References into kSpVectors, declared after it so the array is initialised first; the tests that
// need one fixed key and cipher text take the AES-128 case.
const std::vector<uint8_t>& kSpKey = kSpVectors[0].key;
const std::vector<uint8_t>& kSpCipher = kSpVectors[0].cipher;

// ctx.flags is written before nimbo_CryptStart runs. The key length goes in as bits, so 16, 24 and
// 32 bytes become 128, 192 and 256, and the block size is always 16. ASSERT_EQ in a void helper
// returns only from start(), so the calling test goes on after a failed key setup.
void start(CipherContext& ctx, const std::vector<uint8_t>& key, const std::vector<uint8_t>& iv,
           uint32_t flags) {
  ctx.flags = flags;
  ASSERT_EQ(nimbo_CryptStart(key.data(), static_cast<uint32_t>(key.size() * 8), iv.data(), &ctx, 16), 0);
}

// Runs `data` through nimbo_Crypt in pieces of the given sizes (the rest is
// the final piece) and returns the concatenated output.
std::vector<uint8_t> cryptInPieces(CipherContext& ctx, const std::vector<uint8_t>& data, int direction,
                                   const std::vector<size_t>& pieces) {
  std::vector<uint8_t> out;
  size_t at = 0;
  // Each piece costs two calls: a size query with a null destination, then the real call with that
  // size as capacity. EXPECT_LE checks that the query is an upper bound on what is written.
  auto run = [&](size_t length, int final) {
    size_t needed = 0;
    EXPECT_EQ(nimbo_Crypt(data.data() + at, length * 8, nullptr, &needed, direction, &ctx, final), 0);
    std::vector<uint8_t> piece(needed + 1);  // never empty: no destination means a size query
    // written goes in as the capacity and comes back as the bytes produced; only those bytes reach
    // out, so the extra byte from needed + 1 never does.
    size_t written = needed;
    EXPECT_EQ(nimbo_Crypt(data.data() + at, length * 8, piece.data(), &written, direction, &ctx, final), 0)
        << std::hex << nimbo_GetLastError();
    EXPECT_LE(written, needed);
    out.insert(out.end(), piece.begin(), piece.begin() + static_cast<long>(written));
    at += length;
  };
  // Each listed size is clamped to what is left. For 64 bytes and {1, 15, 17}, the pieces are 1,
  // 15 and 17 and the final piece is 31. {64} or a split that runs past the end leaves zero-length
  // pieces.
  for (size_t piece : pieces) run(std::min(piece, data.size() - at), 0);
  // The final call always happens, even when nothing is left, so {64} ends in an empty final
  // piece.
  run(data.size() - at, 1);
  return out;
}

// With a zero IV the single CBC block is XORed with zeros, so the expected output is the plain AES
// block result. The empty split sends the whole block as the final piece.
TEST(Cipher, Fips197Aes128Block) {
  const auto key = hexBytes("000102030405060708090a0b0c0d0e0f");
  const auto plain = hexBytes("00112233445566778899aabbccddeeff");
  const std::vector<uint8_t> zeroIv(16, 0);
  CipherContext enc, dec;
  start(enc, key, zeroIv, nimbo::kFlagUsesIv);
  EXPECT_EQ(hexOf(cryptInPieces(enc, plain, nimbo::kEncrypt, {})), "69c4e0d86a7b0430d8cdb78070b4c55a");
  start(dec, key, zeroIv, nimbo::kFlagUsesIv);
  EXPECT_EQ(cryptInPieces(dec, hexBytes("69c4e0d86a7b0430d8cdb78070b4c55a"), nimbo::kDecrypt, {}), plain);
}

// Splits: {} is one final piece; {16, 16, 16} stays on block boundaries; {1, 15, 17} and {5, 40}
// cross them; {64} leaves an empty final piece; {0, 33} starts with an empty non-final piece. Each
// split and direction gets new contexts.
TEST(Cipher, Sp80038aCbcInAnyPieces) {
  const std::vector<std::vector<size_t>> splits = {{}, {16, 16, 16}, {1, 15, 17}, {5, 40}, {64}, {0, 33}};
  for (const SpVector& v : kSpVectors) {
    for (const auto& split : splits) {
      SCOPED_TRACE(testing::Message() << v.name << ", " << split.size() << " pieces before the final one");
      CipherContext enc, dec;
      start(enc, v.key, kSpIv, nimbo::kFlagUsesIv);
      EXPECT_EQ(cryptInPieces(enc, kSpPlain, nimbo::kEncrypt, split), v.cipher);
      start(dec, v.key, kSpIv, nimbo::kFlagUsesIv);
      EXPECT_EQ(cryptInPieces(dec, v.cipher, nimbo::kDecrypt, split), kSpPlain);
    }
  }
}

// How the payload loader decrypts: the whole buffer in place as one final piece.
TEST(Cipher, DecryptsInPlaceAsOneFinalPiece) {
  // 4099 = 256 × 16 + 3, so the padded cipher text is 4112 bytes with 13 pad bytes. i * 31 wraps
  // modulo 256 through the cast.
  std::vector<uint8_t> large(4099);
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 31);
  struct Case {
    const char* name;
    uint32_t flags;
    std::vector<uint8_t> cipher;
    std::vector<uint8_t> plain;
  };
  // The unpadded case keeps its 64 bytes. The padded case must shrink from 4112 to 4099 bytes in
  // the same buffer.
  const Case cases[] = {
      {"SP 800-38A without padding", nimbo::kFlagUsesIv, kSpCipher, kSpPlain},
      {"4099 bytes padded", nimbo::kFlagPadding | nimbo::kFlagUsesIv, reference::aesCbcPadded(kSpKey, kSpIv, large),
       large},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, because source and destination are the same buffer and the decryption overwrites it.
    auto data = c.cipher;
    CipherContext ctx;
    start(ctx, kSpKey, kSpIv, c.flags);
    size_t length = data.size();
    ASSERT_EQ(nimbo_Crypt(data.data(), data.size() * 8, data.data(), &length, nimbo::kDecrypt, &ctx, 1), 0);
    ASSERT_EQ(length, c.plain.size());
    // Only the first length bytes are compared; what is left in the buffer after them is not
    // checked.
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + static_cast<long>(length)), c.plain);
  }
}

// Padded en- and decryption agree with the reference library's CBC for every
// length around the block boundaries and every way of cutting the input.
TEST(Cipher, PaddedRoundTripMatchesReference) {
  // Each split's first piece differs (0, 1, 15, 16, 17, 32, 7), so the trace below names the split
  // by that number alone.
  const std::vector<std::vector<size_t>> splits = {{}, {1}, {15}, {16}, {17, 1}, {32}, {7, 9, 16}};
  // Lengths sit on both sides of the 16 and 32 byte boundaries. With padding, 0 and 15 encrypt to
  // 16 bytes, 16 and 17 to 32, and 100 to 112.
  for (size_t length : {0, 1, 15, 16, 17, 31, 32, 33, 100}) {
    std::vector<uint8_t> plain(length);
    // The first byte is the length itself, so each length has other content; for 100 the bytes run
    // 100 to 199.
    std::iota(plain.begin(), plain.end(), static_cast<uint8_t>(length));
    const auto expected = reference::aesCbcPadded(kSpKey, kSpIv, plain);
    for (const auto& split : splits) {
      SCOPED_TRACE(testing::Message() << "length " << length << ", first piece " << (split.empty() ? 0 : split[0]));
      CipherContext enc, dec;
      start(enc, kSpKey, kSpIv, nimbo::kFlagPadding | nimbo::kFlagUsesIv);
      EXPECT_EQ(cryptInPieces(enc, plain, nimbo::kEncrypt, split), expected);
      start(dec, kSpKey, kSpIv, nimbo::kFlagPadding | nimbo::kFlagUsesIv);
      EXPECT_EQ(cryptInPieces(dec, expected, nimbo::kDecrypt, split), plain);
    }
  }
}

// 20 bytes pad with 12 to 32 bytes. The non-final call over all 32 is expected to yield only 16.
// The empty final call then yields 4, and 16 + 4 = 20.
TEST(Cipher, PaddedDecryptionHoldsTheLastBlockBack) {
  const auto cipher = reference::aesCbcPadded(kSpKey, kSpIv, std::vector<uint8_t>(20, 0xAB));  // 32 bytes
  CipherContext ctx;
  start(ctx, kSpKey, kSpIv, nimbo::kFlagPadding | nimbo::kFlagUsesIv);
  std::vector<uint8_t> out(64);
  size_t length = out.size();
  ASSERT_EQ(nimbo_Crypt(cipher.data(), 32 * 8, out.data(), &length, nimbo::kDecrypt, &ctx, 0), 0);
  EXPECT_EQ(length, 16u);
  // Capacity drops by the 16 bytes already written, and the output goes right after them.
  length = out.size() - 16;
  ASSERT_EQ(nimbo_Crypt(nullptr, 0, out.data() + 16, &length, nimbo::kDecrypt, &ctx, 1), 0);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 20), std::vector<uint8_t>(20, 0xAB));
}

// A final plain block given in full (no padding flag on encryption), then
// decrypted with the padding test.
uint32_t decryptFinalBlockCode(const std::vector<uint8_t>& plainBlock, size_t* written) {
  // Encrypting without the padding flag keeps the block at 16 bytes whatever its last bytes are,
  // so a case can choose any ending for the padding test to judge.
  CipherContext enc, dec;
  start(enc, kSpKey, kSpIv, nimbo::kFlagUsesIv);
  auto cipher = cryptInPieces(enc, plainBlock, nimbo::kEncrypt, {});
  start(dec, kSpKey, kSpIv, nimbo::kFlagPadding | nimbo::kFlagUsesIv);
  // Cleared so a code left by an earlier case is not read as this one's.
  nimbo_SetLastError(0);
  *written = cipher.size();
  // The decryption is in place, with the cipher text's size as capacity. On success, written holds
  // the plaintext length; otherwise the thread's last error is returned.
  if (nimbo_Crypt(cipher.data(), cipher.size() * 8, cipher.data(), written, nimbo::kDecrypt, &dec, 1) == 0)
    return 0;
  return nimbo_GetLastError();
}

// Accepted endings strip their pad count: 16 bytes of 0x10 leave 0, one 01 leaves 16 − 1 = 15, and
// three 03 leave 13. A value over 16, a 0 byte, or a run that breaks (04 where a third 03 is
// needed) must fail with kCodeBadPadding, and the cases expect written at 0.
TEST(Cipher, PaddingTest) {
  struct Case {
    const char* name;
    std::string lastBlock;
    uint32_t code;
    size_t written;
  };
  const Case cases[] = {
      {"whole block of padding", "10101010101010101010101010101010", 0, 0},
      {"one pad byte", "00112233445566778899aabbccddee01", 0, 15},
      {"pad value 17", "00112233445566778899aabbccddee11", nimbo::kCodeBadPadding, 0},
      {"3 after 03 04", "00112233445566778899aabbcc040303", nimbo::kCodeBadPadding, 0},
      {"last byte 0", "00112233445566778899aabbccddee00", nimbo::kCodeBadPadding, 0},
      {"three threes", "00112233445566778899aabbcc030303", 0, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t written = 0;
    EXPECT_EQ(decryptFinalBlockCode(hexBytes(c.lastBlock), &written), c.code);
    EXPECT_EQ(written, c.written);
  }
}

// Each case must return -1 with kCodeLengthRule: 15 bytes is no whole block, an empty final
// decryption, 17 unpadded bytes, and 16 bytes plus 3 bits (131 bits) while decrypting or in a
// non-final piece.
TEST(Cipher, LengthRules) {
  struct Case {
    const char* name;
    size_t bits;
    int direction;
    uint32_t flags;
    int final;
  };
  const Case cases[] = {
      {"final decryption of 15 bytes", 15 * 8, nimbo::kDecrypt, nimbo::kFlagPadding | nimbo::kFlagUsesIv, 1},
      {"empty final decryption", 0, nimbo::kDecrypt, nimbo::kFlagPadding | nimbo::kFlagUsesIv, 1},
      {"unpadded final of 17 bytes", 17 * 8, nimbo::kEncrypt, nimbo::kFlagUsesIv, 1},
      {"stray bits while decrypting", 16 * 8 + 3, nimbo::kDecrypt, nimbo::kFlagPadding | nimbo::kFlagUsesIv, 1},
      {"stray bits before the final piece", 16 * 8 + 3, nimbo::kEncrypt, nimbo::kFlagPadding | nimbo::kFlagUsesIv, 0},
  };
  // 64 bytes covers the largest case, 131 bits or 17 bytes.
  std::vector<uint8_t> data(64, 0x5A);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CipherContext ctx;
    start(ctx, kSpKey, kSpIv, c.flags);
    nimbo_SetLastError(0);
    // 64 bytes of capacity, so lack of room is never the reason for the refusal.
    size_t length = data.size();
    std::vector<uint8_t> out(64);
    EXPECT_EQ(nimbo_Crypt(data.data(), c.bits, out.data(), &length, c.direction, &ctx, c.final), -1);
    EXPECT_EQ(nimbo_GetLastError(), nimbo::kCodeLengthRule);
  }
}

// 19 bits are two bytes and three bits. The expected result treats 0xFF as 0xE0: the three high
// bits are kept, the rest cleared, and three bytes are padded to one 16-byte block.
TEST(Cipher, FinalEncryptionTakesStrayBitsAsOneMoreByte) {
  const std::vector<uint8_t> data = {0x11, 0x22, 0xFF};
  CipherContext ctx;
  start(ctx, kSpKey, kSpIv, nimbo::kFlagPadding | nimbo::kFlagUsesIv);
  std::vector<uint8_t> out(16);
  size_t length = out.size();
  ASSERT_EQ(nimbo_Crypt(data.data(), 2 * 8 + 3, out.data(), &length, nimbo::kEncrypt, &ctx, 1), 0);
  EXPECT_EQ(out, reference::aesCbcPadded(kSpKey, kSpIv, {0x11, 0x22, 0xE0}));
}

// 20 bytes pad to 32. A null destination reports 32. A capacity of 31 is refused with
// kCodeOutputTooSmall, and length is set back to 32 as the size needed.
TEST(Cipher, SizeQueryAndTooSmallDestination) {
  CipherContext ctx;
  start(ctx, kSpKey, kSpIv, nimbo::kFlagPadding | nimbo::kFlagUsesIv);
  // The 0xEE fill shows whether the refused call wrote anything.
  std::vector<uint8_t> data(20, 1), out(32, 0xEE);
  size_t length = 0;
  ASSERT_EQ(nimbo_Crypt(data.data(), 20 * 8, nullptr, &length, nimbo::kEncrypt, &ctx, 1), 0);
  EXPECT_EQ(length, 32u);
  length = 31;
  EXPECT_EQ(nimbo_Crypt(data.data(), 20 * 8, out.data(), &length, nimbo::kEncrypt, &ctx, 1), -1);
  EXPECT_EQ(nimbo_GetLastError(), nimbo::kCodeOutputTooSmall);
  EXPECT_EQ(length, 32u);
  EXPECT_EQ(out, std::vector<uint8_t>(32, 0xEE)) << "nothing written on refusal";
  // The refusal left the context as it was: the same call with room succeeds.
  length = 32;
  ASSERT_EQ(nimbo_Crypt(data.data(), 20 * 8, out.data(), &length, nimbo::kEncrypt, &ctx, 1), 0);
  EXPECT_EQ(out, reference::aesCbcPadded(kSpKey, kSpIv, data));
}

// The first call gives 5 bytes, less than a block, as a non-final piece with zero capacity and is
// expected to succeed. The second call encrypts the next 32 bytes in place at offset 5, with those
// 5 bytes still pending.
TEST(Cipher, InPlaceBehindABufferedPartialBlockIsRefused) {
  CipherContext ctx;
  start(ctx, kSpKey, kSpIv, nimbo::kFlagUsesIv);
  std::vector<uint8_t> data(48, 7);
  size_t length = 0;
  ASSERT_EQ(nimbo_Crypt(data.data(), 5 * 8, data.data(), &length, nimbo::kEncrypt, &ctx, 0), 0);
  length = data.size();
  EXPECT_EQ(nimbo_Crypt(data.data() + 5, 32 * 8, data.data() + 5, &length, nimbo::kEncrypt, &ctx, 0), -1);
  EXPECT_EQ(nimbo_GetLastError(), nimbo::kCodeInPlaceBlockSize);
}

// Only a 16-byte block with 128, 192 or 256 key bits is accepted; block sizes 32 and 8 and a
// 160-bit key must fail with kCodeKeySetup. The 32-byte key buffer covers every key length tried.
TEST(Cipher, KeySetupRefusesOtherBlockSizesAndKeyLengths) {
  const std::vector<uint8_t> key(32, 1), iv(16, 0);
  struct Case {
    uint32_t keyBits;
    uint32_t blockSize;
    int result;
  };
  for (const Case c : {Case{128, 16, 0}, Case{192, 16, 0}, Case{256, 16, 0}, Case{128, 32, -1},
                       Case{128, 8, -1}, Case{160, 16, -1}}) {
    CipherContext ctx;
    nimbo_SetLastError(0);
    EXPECT_EQ(nimbo_CryptStart(key.data(), c.keyBits, iv.data(), &ctx, c.blockSize), c.result)
        << c.keyBits << " bits, block " << c.blockSize;
    // On success the error must still be the 0 set just before the call.
    EXPECT_EQ(nimbo_GetLastError(), c.result == 0 ? 0u : nimbo::kCodeKeySetup);
  }
}

TEST(Cipher, LastErrorBelongsToTheThread) {
  nimbo_SetLastError(nimbo::kCodeBadPadding);
  // Starts at 1, not 0, so the check fails if the thread never stores its reading.
  uint32_t seenByOther = 1;
  std::thread other([&] { seenByOther = nimbo_GetLastError(); });
  other.join();
  // The new thread reads 0 while this thread still reads its own code, so the last error is kept
  // per thread.
  EXPECT_EQ(seenByOther, 0u);
  EXPECT_EQ(nimbo_GetLastError(), nimbo::kCodeBadPadding);
}

}  // namespace
