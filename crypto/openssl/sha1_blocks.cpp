// SHA-1 compression from libcrypto (SHA extensions where the processor has
// them) on the chaining words the hash frame keeps. libcrypto 3 marks the
// low-level SHA-1 calls deprecated; they are its only way to run the
// compression on chaining words of our own.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include "crypto/hash.h"

void Sha1Blocks(HashContext& ctx, const uint8_t* data, size_t blocks) {
  if (blocks == 0) return;
  SHA_CTX sha{};
  sha.h0 = ctx.state.words[0];
  sha.h1 = ctx.state.words[1];
  sha.h2 = ctx.state.words[2];
  sha.h3 = ctx.state.words[3];
  sha.h4 = ctx.state.words[4];
  // With nothing buffered and whole blocks, SHA1_Update compresses them all in
  // one run straight from `data`.
  constexpr size_t kMaxRun = size_t{1} << 30;
  size_t bytes = blocks * 64;
  while (bytes > 0) {
    const size_t run = bytes < kMaxRun ? bytes : kMaxRun;
    SHA1_Update(&sha, data, run);
    data += run;
    bytes -= run;
  }
  ctx.state.words[0] = sha.h0;
  ctx.state.words[1] = sha.h1;
  ctx.state.words[2] = sha.h2;
  ctx.state.words[3] = sha.h3;
  ctx.state.words[4] = sha.h4;
  ctx.state.bitCount += uint64_t{512} * blocks;
}
