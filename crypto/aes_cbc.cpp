// The AES key setup's rules and the CBC mode routine. The key schedules and the
// block routine come from the primitives library (crypto/primitives.h).
#include <cstring>

#include "crypto/cipher.h"
#include "crypto/codes.h"
#include "crypto/last_error.h"
#include "crypto/primitives.h"

int AesKeySetup(CipherContext& ctx, const uint8_t* key, uint32_t keyBits, uint32_t blockSize) {
  const bool knownLength = keyBits == 128 || keyBits == 192 || keyBits == 256;
  if (blockSize != 16 || !knownLength || key == nullptr) {
    nimbo_SetLastError(nimbo::kCodeKeySetup);
    return -1;
  }
  nimbo::KeySchedule schedule = nimbo::primitives::aesSchedule(key, keyBits);
  if (!schedule) return -1;
  ctx.schedule = std::move(schedule);
  return 0;
}

int CbcMode(CipherContext& ctx, const uint8_t* in, uint8_t* out, size_t blocks, int direction) {
  if (blocks == 0) return 0;
  const uint32_t b = ctx.blockSize;
  constexpr uint32_t kMaxInPlaceBlock = 32;
  if (in == out && b > kMaxInPlaceBlock) {
    nimbo_SetLastError(nimbo::kCodeInPlaceBlockSize);
    return -1;
  }
  // The next chaining block is the last ciphertext block. When decrypting in
  // place it is about to be overwritten, so it is saved first: the only
  // temporary storage of the mode.
  uint8_t nextChain[kMaxInPlaceBlock];
  const size_t last = (blocks - 1) * b;
  const bool savePrevious = direction == nimbo::kDecrypt && in == out;
  if (savePrevious) std::memcpy(nextChain, in + last, b);
  if (ctx.block(ctx, in, out, blocks, direction, ctx.chain) != 0) return -1;
  if (direction == nimbo::kDecrypt) std::memcpy(ctx.chain, savePrevious ? nextChain : in + last, b);
  else std::memcpy(ctx.chain, out + last, b);
  return 0;
}
