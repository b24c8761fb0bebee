// AES from libcrypto: the EVP interface (AES-NI where the processor has it) runs
// the blocks as CBC from the chaining block the mode routine hands in.
#include <openssl/evp.h>

#include <climits>
#include <memory>

#include "crypto/cipher.h"
#include "crypto/primitives.h"

namespace nimbo {

namespace {
struct EvpCipherFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using EvpCipher = std::unique_ptr<EVP_CIPHER_CTX, EvpCipherFree>;
}  // namespace

struct KeyScheduleState {
  EvpCipher encrypt;
  EvpCipher decrypt;
};

void KeyScheduleFree::operator()(KeyScheduleState* state) const { delete state; }

namespace {

const EVP_CIPHER* aesCbcFor(uint32_t keyBits) {
  switch (keyBits) {
    case 128: return EVP_aes_128_cbc();
    case 192: return EVP_aes_192_cbc();
    case 256: return EVP_aes_256_cbc();
    default: return nullptr;
  }
}

EvpCipher makeSchedule(const EVP_CIPHER* cipher, const uint8_t* key, int encrypt) {
  EvpCipher ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, nullptr, encrypt) != 1) return {};
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);  // padding is the frame's business
  return ctx;
}

}  // namespace

KeySchedule primitives::aesSchedule(const uint8_t* key, uint32_t keyBits) {
  const EVP_CIPHER* cipher = aesCbcFor(keyBits);
  if (cipher == nullptr) return {};
  KeySchedule schedule(new KeyScheduleState{makeSchedule(cipher, key, 1), makeSchedule(cipher, key, 0)});
  if (!schedule->encrypt || !schedule->decrypt) return {};
  return schedule;
}

}  // namespace nimbo

int AesBlocks(CipherContext& ctx, const uint8_t* in, uint8_t* out, size_t blocks, int direction,
              const uint8_t* chain) {
  if (!ctx.schedule) return -1;
  EVP_CIPHER_CTX* evp =
      (direction == nimbo::kDecrypt ? ctx.schedule->decrypt : ctx.schedule->encrypt).get();
  // Restarting with only an IV keeps the expanded key.
  if (EVP_CipherInit_ex(evp, nullptr, nullptr, nullptr, chain, -1) != 1) return -1;
  constexpr size_t kMaxRun = (INT_MAX / 16) * 16;  // EVP counts in int
  size_t remaining = blocks * 16;
  while (remaining > 0) {
    const size_t run = remaining < kMaxRun ? remaining : kMaxRun;
    int written = 0;
    if (EVP_CipherUpdate(evp, out, &written, in, static_cast<int>(run)) != 1 ||
        static_cast<size_t>(written) != run)
      return -1;
    in += run;
    out += run;
    remaining -= run;
  }
  return 0;
}
