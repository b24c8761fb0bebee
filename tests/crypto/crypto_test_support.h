// Helpers shared by the crypto tests: byte strings, the key pairs the tests
// sign with, and the encoded message of a signature.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "crypto/nimbo.h"

// Hex digits (blanks and line ends ignored) into bytes; throws on anything else.
std::vector<uint8_t> hexBytes(const std::string& text);
// Lower-case hex digits, as the published vectors are written.
std::string hexOf(const std::vector<uint8_t>& bytes);

std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b);

// 01, ffCount FF bytes, 00, then r: an encoded message without its leading zero byte.
std::vector<uint8_t> encoded(size_t ffCount, const std::vector<uint8_t>& r);

// A key pair: n, the verification exponent e and the signing exponent d, big-endian.
struct TestKey {
  std::vector<uint8_t> n, e, d;

  RsaPublicKey publicKey() const;
  // The signature of an encoded message given without its leading zero byte.
  std::vector<uint8_t> signEncoded(const std::vector<uint8_t>& em) const;
};

// The key set the build compiles in (keys/ unless another is named).
TestKey developmentKey();
// A 46-byte modulus with e = 65537: room for 01, exactly eight FF bytes, 00 and
// a SHA-1 DigestInfo.
TestKey smallKey();

// nimbo_Verify over a copy of `data`.
int verify(std::vector<uint8_t> data, const std::vector<uint8_t>& signature, const RsaPublicKey& key, int type);
