// Modular exponentiation from libcrypto's BIGNUM (sliding windows over
// Montgomery products for odd moduli).
#include <openssl/bn.h>

#include <memory>

#include "crypto/primitives.h"

namespace {

struct BnFree {
  void operator()(BIGNUM* bn) const { BN_free(bn); }
};
struct BnCtxFree {
  void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

Bn fromBytes(const uint8_t* bytes, size_t length) {
  return Bn(BN_bin2bn(bytes, static_cast<int>(length), nullptr));
}

}  // namespace

bool nimbo::primitives::modExp(const uint8_t* base, size_t baseLength, const uint8_t* exponent,
                               size_t exponentLength, const uint8_t* modulus, size_t modulusLength,
                               uint8_t* result, size_t resultLength) {
  std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_new());
  Bn b = fromBytes(base, baseLength), e = fromBytes(exponent, exponentLength),
     n = fromBytes(modulus, modulusLength), r(BN_new());
  if (!ctx || !b || !e || !n || !r) return false;
  if (BN_mod_exp(r.get(), b.get(), e.get(), n.get(), ctx.get()) != 1) return false;
  return BN_bn2binpad(r.get(), result, static_cast<int>(resultLength)) == static_cast<int>(resultLength);
}
