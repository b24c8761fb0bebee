// The crypto module against files made by the openssl command-line tool: a
// SHA-1 signature of the development key and AES-128-CBC files with padding.
#define OPENSSL_SUPPRESS_DEPRECATED  // the key files hold n, e and d; the PEM writer wants an RSA
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "crypto/nimbo.h"
#include "crypto_test_support.h"
#include "reference.h"

namespace {

// Bn frees its BIGNUM unless release() hands it on first.
struct BnFree {
  void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
// Big-endian bytes into a fresh BIGNUM.
Bn bnOf(const std::vector<uint8_t>& bytes) {
  return Bn(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
}

class TempDir {
 public:
  // mkdtemp creates a new directory from the XXXXXX template; the destructor removes it and
  // everything in it.
  TempDir() {
    char name[] = "/tmp/nimbo-test-XXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string file(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The temporary stream writes raw bytes and closes at the end of the statement.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The key files hold n, e and d only; the command-line tool wants the primes.
// They follow from e·d = 1 modulo lambda(n) by the usual square-root search.
void writePrivateKeyPem(const TestKey& key, const std::string& path) {
  // k = e·d − 1 is a multiple of lambda(n). For each base g from 2 to 99, t starts at k and is
  // halved while it is even. When x = g^t mod n squares to 1 but is neither 1 nor n − 1, x is a
  // nontrivial square root of 1. Then gcd(x − 1, n) is the factor p, and q = n / p.
  BN_CTX* ctx = BN_CTX_new();
  Bn n = bnOf(key.n), e = bnOf(key.e), d = bnOf(key.d), k(BN_new()), t(BN_new()), g(BN_new()),
     x(BN_new()), y(BN_new()), nMinus1(BN_new()), p(BN_new()), q(BN_new());
  BN_mul(k.get(), e.get(), d.get(), ctx);
  BN_sub_word(k.get(), 1);
  BN_copy(nMinus1.get(), n.get());
  BN_sub_word(nMinus1.get(), 1);
  bool found = false;
  for (unsigned long base = 2; !found && base < 100; ++base) {
    BN_copy(t.get(), k.get());
    BN_set_word(g.get(), base);
    while (!found && !BN_is_odd(t.get())) {
      BN_rshift1(t.get(), t.get());
      BN_mod_exp(x.get(), g.get(), t.get(), n.get(), ctx);
      BN_mod_sqr(y.get(), x.get(), n.get(), ctx);
      if (BN_is_one(y.get()) && !BN_is_one(x.get()) && BN_cmp(x.get(), nMinus1.get()) != 0) {
        BN_sub_word(x.get(), 1);
        BN_gcd(p.get(), x.get(), n.get(), ctx);
        BN_div(q.get(), nullptr, n.get(), p.get(), ctx);
        found = true;
      }
    }
  }
  ASSERT_TRUE(found);
  // The CRT values the PEM key holds: d mod (p − 1), d mod (q − 1), and q⁻¹ mod p.
  Bn p1(BN_dup(p.get())), q1(BN_dup(q.get())), dmp1(BN_new()), dmq1(BN_new()), iqmp(BN_new());
  BN_sub_word(p1.get(), 1);
  BN_sub_word(q1.get(), 1);
  BN_mod(dmp1.get(), d.get(), p1.get(), ctx);
  BN_mod(dmq1.get(), d.get(), q1.get(), ctx);
  BN_mod_inverse(iqmp.get(), q.get(), p.get(), ctx);
  BN_CTX_free(ctx);
  RSA* rsa = RSA_new();
  // set0 gives each number to rsa, so each Bn releases it and RSA_free frees it once.
  RSA_set0_key(rsa, n.release(), e.release(), d.release());
  RSA_set0_factors(rsa, p.release(), q.release());
  RSA_set0_crt_params(rsa, dmp1.release(), dmq1.release(), iqmp.release());
  std::FILE* out = std::fopen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  // Written as PEM with no cipher and no passphrase.
  EXPECT_EQ(PEM_write_RSAPrivateKey(out, rsa, nullptr, nullptr, 0, nullptr, nullptr), 1);
  std::fclose(out);
  RSA_free(rsa);
}

// stderr is discarded; 0 from std::system means the command exited with status 0.
int run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()); }

TEST(OpensslTool, Sha1SignatureVerifies) {
  TempDir dir;
  const TestKey key = developmentKey();
  writePrivateKeyPem(key, dir.file("key.pem"));
  std::vector<uint8_t> data(3000);
  // i ^ (i >> 8) keeps 256-byte runs from repeating.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i ^ (i >> 8));
  writeFile(dir.file("data"), data);
  ASSERT_EQ(run("openssl dgst -sha1 -sign " + dir.file("key.pem") + " -out " + dir.file("sig") + " " +
                dir.file("data")),
            0);
  const auto signature = readFile(dir.file("sig"));
  // 128 bytes, the modulus length of the development key as this test expects it.
  ASSERT_EQ(signature.size(), 128u);
  const RsaPublicKey publicKey = key.publicKey();
  // verify gets the SHA-1 digest of the data, not the data. Flipping one bit at byte 1234 changes
  // that digest, so the same signature must then fail.
  EXPECT_EQ(verify(reference::sha1(data), signature, publicKey, nimbo::kDigestSha1), 0);
  data[1234] ^= 1;
  EXPECT_EQ(verify(reference::sha1(data), signature, publicKey, nimbo::kDigestSha1), -1) << "signature over other data";
}

TEST(OpensslTool, EncryptedFileDecryptsInPlace) {
  TempDir dir;
  for (size_t length : {0, 1, 16, 4099}) {
    std::vector<uint8_t> plain(length);
    for (size_t i = 0; i < length; ++i) plain[i] = static_cast<uint8_t>(i * 31);
    writeFile(dir.file("plain"), plain);
    const std::string key = "2b7e151628aed2a6abf7158809cf4f3c", iv = "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";
    // -K and -iv pass key and IV as hex with no password derivation; enc pads by default, so 0, 1,
    // 16 and 4099 bytes become 16, 16, 32 and 4112.
    ASSERT_EQ(run("openssl enc -aes-128-cbc -K " + key + " -iv " + iv + " -in " + dir.file("plain") +
                  " -out " + dir.file("cipher")),
              0);
    auto data = readFile(dir.file("cipher"));
    ASSERT_EQ(data.size(), (length / 16 + 1) * 16);
    CipherContext ctx;
    // The hexBytes temporaries live until the end of the full expression, so their pointers stay
    // valid during the call.
    ASSERT_EQ(nimbo_CryptStart(hexBytes(key).data(), 128, hexBytes(iv).data(), &ctx, 16), 0);
    size_t out = data.size();
    // As the payload loader does it: the whole file in place as one final padded piece.
    ASSERT_EQ(nimbo_Crypt(data.data(), data.size() * 8, data.data(), &out, nimbo::kDecrypt, &ctx, 1), 0);
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + static_cast<long>(out)), plain) << length;
  }
}

}  // namespace
