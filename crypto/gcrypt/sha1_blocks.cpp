// SHA-1 compression for the libgcrypt build, written out from FIPS 180-1.
// libgcrypt hashes only from its own initial words and never hands out its
// chaining words, while the hash frame keeps them itself and pads a final piece
// that ends inside a byte, which no byte-oriented interface can take. So the
// compression is ours: the standard's steps one by one, the 80-word schedule
// held as a rolling window of 16 words.
#include <cstdint>

#include "crypto/hash.h"

namespace {

uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

uint32_t bigEndianWord(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

void compress(uint32_t (&h)[5], const uint8_t* block) {
  uint32_t w[16];
  for (int t = 0; t < 16; ++t) w[t] = bigEndianWord(block + 4 * t);
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  for (int t = 0; t < 80; ++t) {
    if (t >= 16) w[t & 15] = rotl(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ w[t & 15], 1);
    uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const uint32_t temp = rotl(a, 5) + f + e + k + w[t & 15];
    e = d;
    d = c;
    c = rotl(b, 30);
    b = a;
    a = temp;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
}

}  // namespace

void Sha1Blocks(HashContext& ctx, const uint8_t* data, size_t blocks) {
  for (size_t i = 0; i < blocks; ++i) compress(ctx.state.words, data + 64 * i);
  ctx.state.bitCount += uint64_t{512} * blocks;
}
