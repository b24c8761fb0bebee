// AES from libgcrypt: one CBC handle holds the expanded key for both directions
// and runs the blocks from the chaining block the mode routine hands in.
#include <gcrypt.h>

#include "crypto/cipher.h"
#include "crypto/gcrypt/library.h"
#include "crypto/primitives.h"

namespace nimbo {

struct KeyScheduleState {
  gcry_cipher_hd_t handle = nullptr;
  ~KeyScheduleState() { gcry_cipher_close(handle); }  // also wipes the schedule
};

void KeyScheduleFree::operator()(KeyScheduleState* state) const { delete state; }

KeySchedule primitives::aesSchedule(const uint8_t* key, uint32_t keyBits) {
  int algorithm = 0;
  switch (keyBits) {
    case 128: algorithm = GCRY_CIPHER_AES128; break;
    case 192: algorithm = GCRY_CIPHER_AES192; break;
    case 256: algorithm = GCRY_CIPHER_AES256; break;
    default: return {};
  }
  if (!gcrypt::ready()) return {};
  KeySchedule schedule(new KeyScheduleState);
  if (gcry_cipher_open(&schedule->handle, algorithm, GCRY_CIPHER_MODE_CBC, 0) != 0 ||
      gcry_cipher_setkey(schedule->handle, key, keyBits / 8) != 0)
    return {};
  return schedule;
}

}  // namespace nimbo

int AesBlocks(CipherContext& ctx, const uint8_t* in, uint8_t* out, size_t blocks, int direction,
              const uint8_t* chain) {
  if (!ctx.schedule) return -1;
  gcry_cipher_hd_t handle = ctx.schedule->handle;
  if (gcry_cipher_setiv(handle, chain, 16) != 0) return -1;
  const size_t length = blocks * 16;
  // libgcrypt works in place when it is given no input.
  const uint8_t* input = in == out ? nullptr : in;
  const size_t inputLength = in == out ? 0 : length;
  const gcry_error_t error = direction == nimbo::kDecrypt
                                 ? gcry_cipher_decrypt(handle, out, length, input, inputLength)
                                 : gcry_cipher_encrypt(handle, out, length, input, inputLength);
  return error == 0 ? 0 : -1;
}
