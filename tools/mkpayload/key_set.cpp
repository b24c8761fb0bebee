/*
 * Reads, writes and generates the tool's key set: the cipher key, the IV tail and an RSA modulus
 * with its verifying and signing exponents, each kept as a hex file in one directory. readKeySet
 * fills a local KeySet and hands it over only after every file has parsed and passed its length
 * checks, so a failure leaves the caller's keys untouched. generateKeySet does the same with fresh
 * values. parseHex and toHex are the text form used in both directions. Primes come from OpenSSL,
 * and drawExponentPair chooses the exponents.
 */
#include "tools/mkpayload/key_set.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/rand.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>

#include "tools/mkpayload/file_bytes.h"

namespace mkpayload {
namespace {

constexpr const char* kCipherKeyFile = "aes128.hex";
constexpr const char* kIvTailFile = "ivtail.hex";
constexpr const char* kModulusFile = "rsa-modulus.hex";
constexpr const char* kVerifyExponentFile = "rsa-verify-exponent.hex";
constexpr const char* kSignExponentFile = "rsa-sign-exponent.hex";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An expectedBytes of 0 accepts any length; the empty check below still rejects a file without
// digits.
bool readHexFile(const std::filesystem::path& path, size_t expectedBytes, std::vector<uint8_t>& bytes,
                 std::string& error) {
  std::vector<uint8_t> raw;
  if (!readWholeFile(path.string(), raw, error)) return false;
  // Whitespace is skipped, so the line end that writeHexFile appends reads back.
  if (!parseHex(std::string(raw.begin(), raw.end()), bytes)) {
    error = path.string() + " is not hexadecimal";
    return false;
  }
  if (expectedBytes != 0 && bytes.size() != expectedBytes) {
    error = path.string() + " must hold " + std::to_string(expectedBytes * 2) + " hexadecimal digits";
    return false;
  }
  if (bytes.empty()) {
    error = path.string() + " is empty";
    return false;
  }
  return true;
}

bool writeHexFile(const std::filesystem::path& path, const uint8_t* bytes, size_t length,
                  std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << toHex(bytes, length) << '\n';
  // A failed open leaves the stream bad, so the write does nothing and this check reports it.
  if (!out) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

struct BnFree {
  // BN_clear_free overwrites the number before freeing it, since primes and the signing exponent
  // pass through these.
  void operator()(BIGNUM* bn) const { BN_clear_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
struct BnCtxFree {
  void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};

std::vector<uint8_t> bnBytes(const BIGNUM* bn, size_t length) {
  std::vector<uint8_t> bytes(length);
  // Left-pads with zero bytes, so a number whose top byte is zero still fills exactly length
  // bytes.
  BN_bn2binpad(bn, bytes.data(), static_cast<int>(length));
  return bytes;
}

}  // namespace

bool parseHex(const std::string& text, std::vector<uint8_t>& bytes) {
  bytes.clear();
  // high holds the first digit of a pair, or -1 when none is pending.
  int high = -1;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    const int v = hexValue(c);
    if (v < 0) return false;
    if (high < 0) {
      high = v;
    } else {
      // E.g. '4' then 'f' gives 4 << 4 | 15 = 0x4f.
      bytes.push_back(static_cast<uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  // An odd digit count leaves half a byte pending and fails, e.g. "abc".
  return high < 0;
}

std::string toHex(const uint8_t* bytes, size_t length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * length);
  for (size_t i = 0; i < length; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 15]);
  }
  return text;
}

bool readKeySet(const std::string& dir, KeySet& keys, std::string& error) {
  const std::filesystem::path base(dir);
  std::vector<uint8_t> cipherKey, ivTail;
  KeySet read;
  // The cipher key and IV tail must match their fixed array sizes, and the modulus and verifying
  // exponent must match the modulus length. The signing exponent is checked below with its own
  // message.
  if (!readHexFile(base / kCipherKeyFile, read.cipherKey.size(), cipherKey, error) ||
      !readHexFile(base / kIvTailFile, read.ivTail.size(), ivTail, error) ||
      !readHexFile(base / kModulusFile, kModulusBytes, read.modulus, error) ||
      !readHexFile(base / kVerifyExponentFile, kModulusBytes, read.verifyExponent, error) ||
      !readHexFile(base / kSignExponentFile, 0, read.signExponent, error))
    return false;
  // The top bit of the first byte must be set, so the modulus uses its full width.
  if ((read.modulus[0] & 0x80) == 0) {
    error = "the modulus in " + (base / kModulusFile).string() + " is not 1024 bits long";
    return false;
  }
  // A short signing exponent (such as 65537) is a guess away: whoever reads
  // the modulus out of a released program could sign payloads it accepts.
  if (read.signExponent.size() != kModulusBytes || read.signExponent[0] == 0) {
    error = "the signing exponent in " + (base / kSignExponentFile).string() +
            " must be as long as the modulus (256 hexadecimal digits, not starting with 00): a short"
            " one such as 65537 lets anyone sign payloads; make a new key set with generate-keys";
    return false;
  }
  std::copy(cipherKey.begin(), cipherKey.end(), read.cipherKey.begin());
  std::copy(ivTail.begin(), ivTail.end(), read.ivTail.begin());
  // Assigned only after every check, so a failed read leaves keys as they were.
  keys = std::move(read);
  return true;
}

bool writeKeySet(const std::string& dir, const KeySet& keys, std::string& error) {
  const std::filesystem::path base(dir);
  std::error_code ec;
  // An existing directory is no error; ec is set only on failure.
  std::filesystem::create_directories(base, ec);
  if (ec) {
    error = "cannot create " + dir + ": " + ec.message();
    return false;
  }
  // Writing stops at the first failure, and files written before it stay.
  return writeHexFile(base / kCipherKeyFile, keys.cipherKey.data(), keys.cipherKey.size(), error) &&
         writeHexFile(base / kIvTailFile, keys.ivTail.data(), keys.ivTail.size(), error) &&
         writeHexFile(base / kModulusFile, keys.modulus.data(), keys.modulus.size(), error) &&
         writeHexFile(base / kVerifyExponentFile, keys.verifyExponent.data(),
                      keys.verifyExponent.size(), error) &&
         writeHexFile(base / kSignExponentFile, keys.signExponent.data(), keys.signExponent.size(),
                      error);
}

namespace {

// An exponent pair as long as the modulus: a random signing exponent d in
// [2^1023, phi) coprime to phi, and its inverse e modulo phi, drawn until e is
// as long too. Nothing about d follows from the published e and n, as it
// would from a well-known d such as 65537. False when `attempts` draws give
// no pair (phi barely above 2^1023 makes that likely; new primes then help).
bool drawExponentPair(const BIGNUM* phi, BN_CTX* ctx, int attempts, BIGNUM* d, BIGNUM* e) {
  const int bits = static_cast<int>(kModulusBytes * 8);
  // The constant-time flag keeps the inverse computation from branching on d.
  BN_set_flags(d, BN_FLG_CONSTTIME);
  for (int i = 0; i < attempts; ++i) {
    // Draws uniformly from [0, phi).
    if (!BN_priv_rand_range(d, phi)) return false;
    // Rejecting any d below the full width gives the lower bound 2^(bits-1).
    if (BN_num_bits(d) != bits) continue;
    ERR_set_mark();
    const bool coprime = BN_mod_inverse(e, d, phi, ctx) != nullptr;
    ERR_pop_to_mark();  // "no inverse" is an expected outcome, not an error to keep
    // e is held to full width too, so its file carries no leading zero byte.
    if (coprime && BN_num_bits(e) == bits) return true;
  }
  return false;
}

}  // namespace

bool generateKeySet(KeySet& keys, std::string& error) {
  KeySet fresh;
  // RAND_bytes succeeds only when it returns 1, and any other value ends generation before fresh
  // is used.
  if (RAND_bytes(fresh.cipherKey.data(), static_cast<int>(fresh.cipherKey.size())) != 1 ||
      RAND_bytes(fresh.ivTail.data(), static_cast<int>(fresh.ivTail.size())) != 1) {
    error = "no random bytes";
    return false;
  }
  // The primes, phi and d live on the secure heap; n and e are public and use the ordinary heap.
  std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_secure_new());
  Bn p(BN_secure_new()), q(BN_secure_new()), n(BN_new()), phi(BN_secure_new()), p1(BN_secure_new()),
      q1(BN_secure_new()), d(BN_secure_new()), e(BN_new());
  if (!ctx || !p || !q || !n || !phi || !p1 || !q1 || !d || !e) {
    error = "out of memory";
    return false;
  }
  // Each prime is half the modulus width, so their product has the full width or one bit less.
  const int primeBits = static_cast<int>(kModulusBytes * 4);
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!BN_generate_prime_ex(p.get(), primeBits, 0, nullptr, nullptr, nullptr) ||
        !BN_generate_prime_ex(q.get(), primeBits, 0, nullptr, nullptr, nullptr) ||
        !BN_mul(n.get(), p.get(), q.get(), ctx.get()) || !BN_sub(p1.get(), p.get(), BN_value_one()) ||
        !BN_sub(q1.get(), q.get(), BN_value_one()) || !BN_mul(phi.get(), p1.get(), q1.get(), ctx.get())) {
      error = "prime generation failed";
      return false;
    }
    // Equal primes or a product one bit short lead to a new draw, for at most 100 rounds.
    if (BN_cmp(p.get(), q.get()) == 0 || BN_num_bits(n.get()) != primeBits * 2) continue;
    // If no exponent pair is found in 4000 draws for this phi, new primes are drawn, as the pair
    // comment advises.
    if (!drawExponentPair(phi.get(), ctx.get(), 4000, d.get(), e.get())) continue;
    // All three are padded to the modulus length, as readKeySet requires.
    fresh.modulus = bnBytes(n.get(), kModulusBytes);
    fresh.verifyExponent = bnBytes(e.get(), kModulusBytes);
    fresh.signExponent = bnBytes(d.get(), kModulusBytes);
    keys = std::move(fresh);
    return true;
  }
  // All 100 rounds were discarded.
  error = "no suitable key found";
  return false;
}

}  // namespace mkpayload
