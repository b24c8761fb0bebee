// RSA verification: the development key's full-length exponent, the
// encoded-message rules, the digest identifiers against a reference library's
// signer, and the modular exponentiation against plain arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "crypto/nimbo.h"
#include "crypto_test_support.h"
#include "reference.h"

namespace {

// The 15 bytes that go in front of a 20-byte SHA-1 digest to form the 35-byte DigestInfo the tests
// below encode.
const std::vector<uint8_t> kSha1Prefix = hexBytes("3021300906052b0e03021a05000414");

// a + b for big-endian byte strings.
std::vector<uint8_t> add(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // One byte longer than the longer input so that a final carry has room; for {0xFF} + {0x01} the
  // loop writes 0x00 at the end, then the carry 0x01 in front, giving {0x01, 0x00}.
  std::vector<uint8_t> sum(std::max(a.size(), b.size()) + 1);
  unsigned carry = 0;
  for (size_t i = 0; i < sum.size(); ++i) {
    const unsigned x = i < a.size() ? a[a.size() - 1 - i] : 0, y = i < b.size() ? b[b.size() - 1 - i] : 0;
    carry += x + y;
    sum[sum.size() - 1 - i] = static_cast<uint8_t>(carry);
    carry >>= 8;
  }
  return sum;
}

// A 1024-bit modulus whose public and signing exponents both use the full 1024 bits.
TEST(RsaVerify, DevelopmentKeyHasFullLengthExponents) {
  const TestKey key = developmentKey();
  const RsaPublicKey publicKey = key.publicKey();
  uint32_t bits = 0;
  ASSERT_EQ(nimbo_BigBitLength(publicKey.modulus, &bits), 0);
  EXPECT_EQ(bits, 1024u);
  ASSERT_EQ(nimbo_BigBitLength(publicKey.exponent, &bits), 0);
  EXPECT_EQ(bits, 1024u);
  BigNumber signExponent;
  ASSERT_EQ(nimbo_BigFromBytes(&signExponent, key.d.data(), key.d.size()), 0);
  ASSERT_EQ(nimbo_BigBitLength(signExponent, &bits), 0);
  EXPECT_EQ(bits, 1024u) << "a short signing exponent can be guessed";
}

// Whoever reads the modulus out of a released program may try the usual small
// signing exponents; none of them may produce a signature the key accepts.
TEST(RsaVerify, SignaturesWithAGuessedExponentAreRefused) {
  const TestKey key = developmentKey();
  const RsaPublicKey publicKey = key.publicKey();
  const auto digest = reference::sha1({'u', 'p', 'd', 'a', 't', 'e'});
  // 90 FF bytes plus two framing bytes plus the 35-byte DigestInfo make 127 bytes, one less than
  // the 128-byte modulus.
  const auto em = encoded(127 - 2 - 35, concat(kSha1Prefix, digest));
  ASSERT_EQ(verify(digest, key.signEncoded(em), publicKey, nimbo::kDigestSha1), 0) << "the real key signs";
  for (const char* guess : {"03", "11", "010001"}) {
    // Same modulus and public exponent; only the signing exponent is replaced, so any acceptance
    // would come from the guess.
    TestKey forger = key;
    forger.d = hexBytes(guess);
    EXPECT_EQ(verify(digest, forger.signEncoded(em), publicKey, nimbo::kDigestSha1), -1)
        << "signing exponent " << guess;
  }
}

// Encodings a forger could make without the key: with a small public exponent,
// room behind (or in front of) the DigestInfo lets one pick a root; a
// signature plus the modulus exponentiates to the same encoding.
TEST(RsaVerify, ForgeryShapesAreRefused) {
  const TestKey key = developmentKey();
  const RsaPublicKey publicKey = key.publicKey();
  const auto digest = reference::sha1({'f', 'o', 'r', 'g', 'e'});
  const auto digestInfo = concat(kSha1Prefix, digest);
  // The R part of an encoding of k - 1 = 127 bytes with at least eight FF bytes.
  auto encodedR = [](const std::vector<uint8_t>& r) { return encoded(127 - 2 - r.size(), r); };
  struct Case {
    const char* name;
    std::vector<uint8_t> em;
  };
  // Each case shrinks the run of FF bytes by as much as it adds, so every encoding stays at 127
  // bytes; the cut-short case has 91 FF bytes.
  const std::vector<Case> cases = {
      {"one byte after the digest", encodedR(concat(digestInfo, {0x00}))},
      {"garbage after the digest", encodedR(concat(digestInfo, std::vector<uint8_t>(40, 0xA5)))},
      {"garbage in front of the DigestInfo", encodedR(concat(std::vector<uint8_t>(12, 0x5A), digestInfo))},
      {"digest cut short by a byte", encodedR(std::vector<uint8_t>(digestInfo.begin(), digestInfo.end() - 1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.em.size(), 127u);
    EXPECT_EQ(verify(digest, key.signEncoded(c.em), publicKey, nimbo::kDigestSha1), -1);
  }

  // s + n is congruent to s: only the rule "below the modulus" refuses it.
  const auto signature = key.signEncoded(encodedR(digestInfo));
  ASSERT_EQ(verify(digest, signature, publicKey, nimbo::kDigestSha1), 0);
  // add gives a 129-byte value whose first byte may be zero; it still exceeds the modulus, so the
  // verifier must refuse it even though it exponentiates to the accepted encoding.
  EXPECT_EQ(verify(digest, add(signature, key.n), publicKey, nimbo::kDigestSha1), -1);
}

TEST(RsaVerify, EncodedMessageRules) {
  const TestKey key = smallKey();
  const RsaPublicKey publicKey = key.publicKey();
  const auto digest = reference::sha1({'p', 'a', 'y'});
  const auto digestInfo = concat(kSha1Prefix, digest);  // 35 bytes
  struct Case {
    const char* name;
    std::vector<uint8_t> em;
    int type;
    std::vector<uint8_t> data;
    int result;
  };
  // encoded(count, data) gives count FF bytes, two framing bytes and the data: 8 + 2 + 35 = 45,
  // which the loop asserts. Byte 0 is the block type.
  std::vector<uint8_t> wrongStart = encoded(8, digestInfo);
  wrongStart[0] = 0x02;
  std::vector<uint8_t> noZero = encoded(8, digestInfo);
  // Byte 9 sits right after the eight FF bytes at 1 to 8, where the zero separator belongs.
  noZero[9] = 0x01;
  // With kDigestNone the 64-byte buffer receives the decoded data, and the seven-FF case adds one
  // byte of data so that it also stays at 45 bytes.
  const std::vector<Case> cases = {
      {"eight FF bytes and a SHA-1 DigestInfo", encoded(8, digestInfo), nimbo::kDigestSha1, digest, 0},
      {"seven FF bytes", encoded(7, concat({0x55}, digestInfo)), nimbo::kDigestNone, std::vector<uint8_t>(64), -1},
      {"eight FF bytes hand the data back", encoded(8, digestInfo), nimbo::kDigestNone, std::vector<uint8_t>(64), 0},
      {"block type 02", wrongStart, nimbo::kDigestSha1, digest, -1},
      {"no zero after the FF bytes", noZero, nimbo::kDigestSha1, digest, -1},
      {"other digest", encoded(8, concat(kSha1Prefix, reference::sha1({'x'}))), nimbo::kDigestSha1, digest, -1},
      {"SHA-1 data with the MD5 type", encoded(8, digestInfo), nimbo::kDigestMd5, std::vector<uint8_t>(digest.begin(), digest.begin() + 16), -1},
      {"SHA-1 type with 16 bytes of the digest", encoded(8, digestInfo), nimbo::kDigestSha1, std::vector<uint8_t>(digest.begin(), digest.begin() + 16), -1},
      {"compare equal", encoded(8, digestInfo), nimbo::kDigestCompare, digestInfo, 0},
      {"compare shorter", encoded(8, digestInfo), nimbo::kDigestCompare, std::vector<uint8_t>(digestInfo.begin(), digestInfo.end() - 1), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.em.size(), 45u);
    EXPECT_EQ(verify(c.data, key.signEncoded(c.em), publicKey, c.type), c.result);
  }
}

TEST(RsaVerify, HandsBackTheDecodedData) {
  const TestKey key = developmentKey();
  const RsaPublicKey publicKey = key.publicKey();
  const std::vector<uint8_t> r = {1, 2, 3, 4, 5};
  const auto signature = key.signEncoded(encoded(127 - 2 - r.size(), r));
  uint32_t length = 0;
  // A null output buffer asks only for the length: the call succeeds and reports the 5 data bytes.
  ASSERT_EQ(nimbo_Verify(nullptr, &length, signature.data(), 128, publicKey, nimbo::kDigestNone), 0);
  EXPECT_EQ(length, 5u);
  std::vector<uint8_t> out(4);
  length = 4;
  // A buffer of 4 is too small for 5 bytes and is refused; a buffer of 8 succeeds and length comes
  // back as 5.
  EXPECT_EQ(nimbo_Verify(out.data(), &length, signature.data(), 128, publicKey, nimbo::kDigestNone), -1);
  out.resize(8);
  length = 8;
  ASSERT_EQ(nimbo_Verify(out.data(), &length, signature.data(), 128, publicKey, nimbo::kDigestNone), 0);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + length), r);
}

// The reference library's own PKCS #1 v1.5 signer builds the DigestInfo of each digest.
TEST(RsaVerify, DigestTypesAcceptReferenceSignatures) {
  const TestKey key = developmentKey();
  const RsaPublicKey publicKey = key.publicKey();
  struct Case {
    reference::Digest digest;
    int type;
    size_t digestLength;
  };
  for (const Case c : {Case{reference::Digest::Md5, nimbo::kDigestMd5, 16},
                       Case{reference::Digest::Sha1, nimbo::kDigestSha1, 20},
                       Case{reference::Digest::Ripemd160, nimbo::kDigestRipemd160, 20}}) {
    std::vector<uint8_t> digest(c.digestLength);
    // Byte values depend on the type, so the three digests differ even where two have the same
    // length.
    for (size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<uint8_t>(i * 11 + c.type);
    const auto signature = reference::pkcs1Signature(c.digest, digest, key.n, key.e, key.d);
    // A signature is as long as the 128-byte modulus of the 1024-bit key.
    ASSERT_EQ(signature.size(), 128u);
    EXPECT_EQ(verify(digest, signature, publicKey, c.type), 0) << c.type;
    // Every other type is refused, so the verifier does not accept a DigestInfo for one algorithm
    // under another algorithm's identifier.
    for (int other : {nimbo::kDigestMd2, nimbo::kDigestMd5, nimbo::kDigestSha1, nimbo::kDigestRipemd128,
                      nimbo::kDigestRipemd160})
      if (other != c.type) {
        EXPECT_EQ(verify(digest, signature, publicKey, other), -1) << c.type << " as " << other;
      }
  }
}

TEST(RsaVerify, SignatureOutsideTheModulusOrTooLong) {
  const TestKey key = developmentKey();
  const RsaPublicKey publicKey = key.publicKey();
  const auto digest = reference::sha1({1});
  std::vector<uint8_t> signature = key.signEncoded(encoded(127 - 2 - 35, concat(kSha1Prefix, digest)));
  ASSERT_EQ(verify(digest, signature, publicKey, nimbo::kDigestSha1), 0);
  // Leading zero bytes do not count against the 512-byte limit.
  EXPECT_EQ(verify(digest, concat(std::vector<uint8_t>(600, 0), signature), publicKey, nimbo::kDigestSha1), 0);
  // A signature equal to the modulus is not below it, so it is refused.
  EXPECT_EQ(verify(digest, key.n, publicKey, nimbo::kDigestSha1), -1) << "signature equal to the modulus";
  // The error code is cleared first so the check below sees only the code set by this call.
  nimbo_SetLastError(0);
  // 513 nonzero bytes, with no leading zeros to drop, exceed the 512-byte limit.
  EXPECT_EQ(verify(digest, std::vector<uint8_t>(513, 1), publicKey, nimbo::kDigestSha1), -1);
  EXPECT_EQ(nimbo_GetLastError(), nimbo::kCodeNumberTooLong);
}

TEST(BigNumber, ModExpEdgesAndCodes) {
  // A default-constructed BigNumber serves as zero here: it is a zero modulus, a zero exponent and
  // a number with no bit length.
  BigNumber zero, two, modulus, result;
  const uint8_t twoByte = 2, seven = 7;
  nimbo_BigFromBytes(&two, &twoByte, 1);
  nimbo_BigFromBytes(&modulus, &seven, 1);
  nimbo_SetLastError(0);
  EXPECT_EQ(nimbo_BigModExp(&result, two, two, zero), -1);
  EXPECT_EQ(nimbo_GetLastError(), nimbo::kCodeZeroModulus);
  // 2^0 mod 7 is 1.
  ASSERT_EQ(nimbo_BigModExp(&result, two, zero, modulus), 0);
  EXPECT_EQ(result.words[0], 1u);
  EXPECT_EQ(nimbo_BigBitLength(zero, nullptr), -1);
  EXPECT_EQ(nimbo_GetLastError(), nimbo::kCodeBitLengthOfZero);
  uint8_t out[1];
  const uint8_t big[2] = {1, 0};
  BigNumber twoFiftySix;
  nimbo_BigFromBytes(&twoFiftySix, big, 2);
  // 256 needs two bytes, so writing it into one is refused.
  EXPECT_EQ(nimbo_BigToBytes(twoFiftySix, out, 1), -1);
  EXPECT_EQ(nimbo_GetLastError(), nimbo::kCodeNumberDoesNotFit);
}

// EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning void.
BigNumber number(const std::vector<uint8_t>& bytes) {
  BigNumber n;
  EXPECT_EQ(nimbo_BigFromBytes(&n, bytes.data(), bytes.size()), 0);
  return n;
}

// Writes the number into exactly length big-endian bytes; the known-answer test sizes this from
// the expected hex, e.g. "0029" gives two bytes.
std::vector<uint8_t> bytes(const BigNumber& n, size_t length) {
  std::vector<uint8_t> out(length);
  EXPECT_EQ(nimbo_BigToBytes(n, out.data(), out.size()), 0);
  return out;
}

// Results worked out by hand, where the libraries take different paths: even
// moduli (no Montgomery form), a base above the modulus, zero and one.
TEST(BigNumber, ModExpKnownAnswers) {
  struct Case {
    const char* base;
    const char* exponent;
    const char* modulus;
    const char* result;
  };
  // Hand checks: 1000^3 mod 7 = 6^3 mod 7 = 216 mod 7 = 6; 2^10 mod 1000 = 1024 mod 1000 = 24 =
  // 0x18; 3 times 0xAAAAAAAAAAAAAAAB is 1 mod 2^64, so that value is 3's inverse, which 3^(2^64 -
  // 1) equals because 3^(2^64) is 1 mod 2^64.
  const Case cases[] = {
      {"0123456789", "05", "0100", "0029"},
      {"03", "ffffffffffffffff", "010000000000000000", "00aaaaaaaaaaaaaaab"},
      {"03e8", "03", "07", "06"},
      {"00", "07", "0d", "00"},
      {"05", "03", "01", "00"},
      {"02", "0a", "03e8", "0018"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.base << "^" << c.exponent << " mod " << c.modulus);
    BigNumber result;
    ASSERT_EQ(nimbo_BigModExp(&result, number(hexBytes(c.base)), number(hexBytes(c.exponent)),
                              number(hexBytes(c.modulus))),
              0);
    EXPECT_EQ(hexOf(bytes(result, std::string(c.result).size() / 2)), c.result);
  }
}

// Fermat: a^p = a modulo the prime p = 2^3217 - 1, whose exponent is as long as
// the modulus (403 bytes, near the 512-byte limit of a number).
TEST(BigNumber, ModExpFullLengthExponentOfAMersennePrime) {
  // 3217 bits = 402 full bytes plus one bit, hence 403 bytes with the top byte 0x01 and all others
  // 0xFF.
  std::vector<uint8_t> p(403, 0xFF);
  p[0] = 0x01;
  // A 400-byte base is below the 403-byte p, so Fermat returns it unchanged.
  std::vector<uint8_t> a(400);
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i * 73 + 5);
  BigNumber result;
  ASSERT_EQ(nimbo_BigModExp(&result, number(a), number(p), number(p)), 0);
  // The result is written into 403 bytes, so the expected value is the base with three leading
  // zero bytes.
  EXPECT_EQ(bytes(result, p.size()), concat(std::vector<uint8_t>(3, 0), a));
}

}  // namespace
