// The primitives the crypto module takes from a library, one implementation per
// library: crypto/openssl/ (libcrypto) and crypto/gcrypt/ (libgcrypt), chosen by
// the build. Everything around them — length rules, padding, codes, the number
// layout, the encoded-message rules — is shared and the same on every build.
//
// Each implementation also defines the routines the contexts point to by
// default: AesBlocks and nimbo::KeyScheduleFree (cipher.h), Sha1Blocks (hash.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/cipher.h"

namespace nimbo::primitives {

// The encryption and decryption schedules of an AES key of 128, 192 or 256
// bits (the caller has checked the length); empty when the library fails.
KeySchedule aesSchedule(const uint8_t* key, uint32_t keyBits);

// result = base^exponent mod modulus over big-endian byte strings of at least
// one byte (leading zero bytes allowed); the exponent and the modulus are not
// zero. The result is written big-endian into exactly `resultLength` bytes,
// which hold any number below the modulus. False when the library fails.
bool modExp(const uint8_t* base, size_t baseLength, const uint8_t* exponent, size_t exponentLength,
            const uint8_t* modulus, size_t modulusLength, uint8_t* result, size_t resultLength);

}  // namespace nimbo::primitives
