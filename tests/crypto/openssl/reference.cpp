// The tests' reference primitives from libcrypto.
#define OPENSSL_SUPPRESS_DEPRECATED  // RSA_sign is the plain PKCS #1 v1.5 signer we compare with
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/rsa.h>

#include <memory>
#include <stdexcept>

#include "reference.h"

namespace {

// Deleter that lets Bn release its number through BN_free when the owning pointer goes out of
// scope.
struct BnFree {
  void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// BN_bin2bn reads the bytes as an unsigned big-endian number, so {0x01, 0x00} becomes 256.
Bn bnOf(const std::vector<uint8_t>& bytes) {
  return Bn(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
}

// Turns a libcrypto failure into an exception, so the calling test fails with the name of the step
// instead of comparing against a half-written buffer.
void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("libcrypto failed: ") + what);
}

}  // namespace

std::vector<uint8_t> reference::aesCbcPadded(const std::vector<uint8_t>& key, const std::vector<uint8_t>& iv,
                                             const std::vector<uint8_t>& plain) {
  // Only 16 and 24 bytes are tested for; any other key length selects AES-256.
  const EVP_CIPHER* cipher = key.size() == 16   ? EVP_aes_128_cbc()
                             : key.size() == 24 ? EVP_aes_192_cbc()
                                                : EVP_aes_256_cbc();
  std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // Room for the input plus one block, because PKCS #7 padding always adds 1 to 16 bytes: a
  // 32-byte input comes out as 48 bytes.
  std::vector<uint8_t> out(plain.size() + 16);
  int n = 0, tail = 0;
  check(EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data()) == 1 &&
            EVP_EncryptUpdate(ctx.get(), out.data(), &n, plain.data(), static_cast<int>(plain.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx.get(), out.data() + n, &tail) == 1,
        "AES-CBC");
  // Keeps only what Update and Final wrote, dropping the unused rest of the spare block.
  out.resize(static_cast<size_t>(n + tail));
  return out;
}

std::vector<uint8_t> reference::modExp(const std::vector<uint8_t>& base, const std::vector<uint8_t>& exponent,
                                       const std::vector<uint8_t>& modulus) {
  Bn b = bnOf(base), e = bnOf(exponent), n = bnOf(modulus), r(BN_new());
  std::unique_ptr<BN_CTX, void (*)(BN_CTX*)> ctx(BN_CTX_new(), BN_CTX_free);
  check(BN_mod_exp(r.get(), b.get(), e.get(), n.get(), ctx.get()) == 1, "BN_mod_exp");
  // BN_bn2binpad pads the result with leading zeros to the modulus length and returns that length
  // only if the number fits, e.g. 24 mod {0x03, 0xE8} becomes {0x00, 0x18}.
  std::vector<uint8_t> out(modulus.size());
  check(BN_bn2binpad(r.get(), out.data(), static_cast<int>(out.size())) == static_cast<int>(out.size()),
        "BN_bn2binpad");
  return out;
}

std::vector<uint8_t> reference::pkcs1Signature(Digest digest, const std::vector<uint8_t>& digestBytes,
                                               const std::vector<uint8_t>& n, const std::vector<uint8_t>& e,
                                               const std::vector<uint8_t>& d) {
  // Any digest other than Md5 or Sha1 selects RIPEMD-160.
  const int nid = digest == Digest::Md5 ? NID_md5 : digest == Digest::Sha1 ? NID_sha1 : NID_ripemd160;
  std::unique_ptr<RSA, void (*)(RSA*)> rsa(RSA_new(), RSA_free);
  // On success RSA_set0_key takes ownership of the three numbers, which is why they are released
  // from their Bn holders.
  check(RSA_set0_key(rsa.get(), bnOf(n).release(), bnOf(e).release(), bnOf(d).release()) == 1, "RSA key");
  std::vector<uint8_t> signature(n.size());
  unsigned int length = 0;
  check(RSA_sign(nid, digestBytes.data(), static_cast<unsigned>(digestBytes.size()), signature.data(), &length,
                 rsa.get()) == 1,
        "RSA_sign");
  // RSA_sign reports how many bytes it wrote; the buffer is cut to that count.
  signature.resize(length);
  return signature;
}
