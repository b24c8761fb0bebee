// SHA-1 routines of the hash frame: the initial chaining words, the count and
// padding of a bit-exact final piece, and the digest. The compression of whole
// blocks (Sha1Blocks) comes from the primitives library (crypto/primitives.h).
#include <cstring>

#include "crypto/hash.h"

void Sha1Init(HashContext& ctx, int /*argument*/) {
  static constexpr uint32_t kInitial[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
                                           0xC3D2E1F0};
  std::memcpy(ctx.state.words, kInitial, sizeof kInitial);
  ctx.state.bitCount = 0;
}

void Sha1Final(HashContext& ctx, uint32_t bytes, unsigned strayBits, uint8_t* digest) {
  uint8_t* buf = ctx.blockBuffer;
  const uint64_t messageBits = ctx.state.bitCount + uint64_t{8} * bytes -
                               (strayBits != 0 ? 8 - strayBits : 0);
  // The 1 bit goes right behind the last message bit.
  if (strayBits != 0) {
    const uint8_t keep = static_cast<uint8_t>(0xFF << (8 - strayBits));
    buf[bytes - 1] = static_cast<uint8_t>((buf[bytes - 1] & keep) | (0x80 >> strayBits));
  } else {
    buf[bytes++] = 0x80;
  }
  if (bytes > 56) {
    std::memset(buf + bytes, 0, 64 - bytes);
    Sha1Blocks(ctx, buf, 1);
    bytes = 0;
  }
  std::memset(buf + bytes, 0, 56 - bytes);
  for (int i = 0; i < 8; ++i) buf[56 + i] = static_cast<uint8_t>(messageBits >> (56 - 8 * i));
  Sha1Blocks(ctx, buf, 1);
  for (int w = 0; w < 5; ++w)
    for (int i = 0; i < 4; ++i)
      digest[4 * w + i] = static_cast<uint8_t>(ctx.state.words[w] >> (24 - 8 * i));
  std::memset(buf, 0, sizeof ctx.blockBuffer);
}
