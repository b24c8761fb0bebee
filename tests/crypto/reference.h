// The primitives once more, for the crypto tests to compare with: SHA-1 written
// out here from FIPS 180, the rest from a library the tests trust — libcrypto
// where the build has OpenSSL (openssl/reference.cpp), libgcrypt where it has
// not (gcrypt/reference.cpp). Numbers are big-endian byte strings.
#pragma once

#include <cstdint>
#include <vector>

namespace reference {

// SHA-1 of the first `bits` bits of `data`, any bit length.
std::vector<uint8_t> sha1(const std::vector<uint8_t>& data, uint64_t bits);
inline std::vector<uint8_t> sha1(const std::vector<uint8_t>& data) { return sha1(data, data.size() * 8); }

// AES-CBC encryption with PKCS #7 padding; the key length picks AES-128, -192 or -256.
std::vector<uint8_t> aesCbcPadded(const std::vector<uint8_t>& key, const std::vector<uint8_t>& iv,
                                  const std::vector<uint8_t>& plain);

// base^exponent mod modulus, as long as the modulus.
std::vector<uint8_t> modExp(const std::vector<uint8_t>& base, const std::vector<uint8_t>& exponent,
                            const std::vector<uint8_t>& modulus);

// The library's own PKCS #1 v1.5 signature of a digest: it builds the DigestInfo itself.
enum class Digest { Md5, Sha1, Ripemd160 };
std::vector<uint8_t> pkcs1Signature(Digest digest, const std::vector<uint8_t>& digestBytes,
                                    const std::vector<uint8_t>& n, const std::vector<uint8_t>& e,
                                    const std::vector<uint8_t>& d);

}  // namespace reference
