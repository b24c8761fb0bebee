/*
 * Builds the inputs the crypto tests share: hex text to bytes and back, byte concatenation, the 01
 * FF…FF 00 r encoded message, and RSA key pairs read from hex key files or written inline. TestKey
 * turns its big-endian n and e into nimbo numbers for verification. It signs an encoded message by
 * raw modular exponentiation in the reference library, so a test can sign any encoding, well
 * formed or not. verify hands nimbo_Verify a copy of the data together with its length as a
 * uint32_t.
 */
#include "crypto_test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "reference.h"

// Two passes: collect hex digits while skipping blanks and throwing on other characters, refuse an
// odd count, then parse pairs. "0a 1B" gives {0x0a, 0x1b}; empty text gives no bytes.
std::vector<uint8_t> hexBytes(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    else if (!std::isspace(static_cast<unsigned char>(c))) throw std::invalid_argument("bad hex in test: " + text);
  }
  if (digits.size() % 2 != 0) throw std::invalid_argument("odd hex in test: " + text);
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < digits.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::string hexOf(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t byte : bytes) {
    // High nibble first, so 0x5A becomes "5a".
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The result is 1 + ffCount + 1 + r.size() bytes long.
std::vector<uint8_t> encoded(size_t ffCount, const std::vector<uint8_t>& r) {
  const std::vector<uint8_t> head = {0x01}, ff(ffCount, 0xFF), zero = {0x00};
  std::vector<uint8_t> em;
  for (const auto* part : {&head, &ff, &zero, &r}) em.insert(em.end(), part->begin(), part->end());
  return em;
}

RsaPublicKey TestKey::publicKey() const {
  RsaPublicKey key;
  // Taken from n's byte count, including any leading zero bytes in it.
  key.modulusBytes = static_cast<uint32_t>(n.size());
  // A failed conversion is recorded by EXPECT_EQ, but the key is still returned.
  EXPECT_EQ(nimbo_BigFromBytes(&key.modulus, n.data(), n.size()), 0);
  EXPECT_EQ(nimbo_BigFromBytes(&key.exponent, e.data(), e.size()), 0);
  return key;
}

std::vector<uint8_t> TestKey::signEncoded(const std::vector<uint8_t>& em) const {
  // The leading zero is restored, so the base is as long as n; modExp right-aligns the result to
  // n.size() bytes.
  return reference::modExp(concat({0x00}, em), d, n);
}

namespace {

std::vector<uint8_t> keyFile(const char* name) {
  // The file is parsed as hex, so its line ends are skipped; a missing file throws.
  const std::string path = std::string(UPDATETOOL_TEST_KEY_DIR) + "/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return hexBytes(text.str());
}

}  // namespace

TestKey developmentKey() {
  // Braces follow TestKey's field order: n, e, d.
  return {keyFile("rsa-modulus.hex"), keyFile("rsa-verify-exponent.hex"), keyFile("rsa-sign-exponent.hex")};
}

TestKey smallKey() {
  return {hexBytes("cb5e14384d2c61d0e5caa4593209ca0fb4dcf4298a4f9281c533c8cee8a15dc6edef0e201c2b1810f0066032b72d"),
          hexBytes("010001"),
          hexBytes("2706469b07341d11190769c233f7ecee56a68fb3e8f69bae6598106e4ce1530d65e221bc7cfc4d76d98adbe93381")};
}

// data is a by-value copy, so nimbo_Verify's non-const pointer and length pointer never reach the
// caller's vector.
int verify(std::vector<uint8_t> data, const std::vector<uint8_t>& signature, const RsaPublicKey& key, int type) {
  uint32_t length = static_cast<uint32_t>(data.size());
  return nimbo_Verify(data.data(), &length, signature.data(), static_cast<uint32_t>(signature.size()), key, type);
}
