// SHA-1 written out from FIPS 180 for messages of any bit length, as an
// independent check of the hash frame and its padding of a partial byte.
#include <cstddef>

#include "reference.h"

std::vector<uint8_t> reference::sha1(const std::vector<uint8_t>& data, uint64_t bits) {
  // The whole bytes, then the byte that holds the 1 bit: the stray bits, if
  // any, with the 1 right behind them.
  const size_t wholeBytes = bits / 8;
  const unsigned strayBits = bits % 8;
  std::vector<uint8_t> m(data.begin(), data.begin() + static_cast<long>(wholeBytes));
  const uint8_t stray = strayBits != 0 ? data[wholeBytes] & static_cast<uint8_t>(0xFF << (8 - strayBits)) : 0;
  m.push_back(static_cast<uint8_t>(stray | (0x80 >> strayBits)));
  while (m.size() % 64 != 56) m.push_back(0);
  for (int i = 7; i >= 0; --i) m.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  auto rotl = [](uint32_t x, int n) { return (x << n) | (x >> (32 - n)); };
  for (size_t block = 0; block < m.size(); block += 64) {
    uint32_t w[80];
    for (int t = 0; t < 16; ++t)
      w[t] = uint32_t{m[block + 4 * t]} << 24 | uint32_t{m[block + 4 * t + 1]} << 16 |
             uint32_t{m[block + 4 * t + 2]} << 8 | m[block + 4 * t + 3];
    for (int t = 16; t < 80; ++t) w[t] = rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int t = 0; t < 80; ++t) {
      uint32_t f, k;
      if (t < 20) f = (b & c) | (~b & d), k = 0x5A827999;
      else if (t < 40) f = b ^ c ^ d, k = 0x6ED9EBA1;
      else if (t < 60) f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
      else f = b ^ c ^ d, k = 0xCA62C1D6;
      const uint32_t temp = rotl(a, 5) + f + e + k + w[t];
      e = d, d = c, c = rotl(b, 30), b = a, a = temp;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
  }
  std::vector<uint8_t> digest;
  for (uint32_t word : h)
    for (int i = 3; i >= 0; --i) digest.push_back(static_cast<uint8_t>(word >> (8 * i)));
  return digest;
}
