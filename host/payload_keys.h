// The constants a payload must match: cipher key, IV tail and verification key.
#pragma once

#include <cstdint>

#include "crypto/rsa_verify.h"

struct PayloadKeys {
  uint8_t cipherKey[16];
  uint8_t ivTail[12];
  RsaPublicKey verifyKey;
};

// Makes the keys from their byte strings (modulus and exponent big-endian).
PayloadKeys makePayloadKeys(const uint8_t cipherKey[16], const uint8_t ivTail[12],
                            const uint8_t* modulus, uint32_t modulusBytes,
                            const uint8_t* exponent, uint32_t exponentBytes);

// The key set the program was built with (the build's key directory).
const PayloadKeys& compiledPayloadKeys();

// True when that is the development set of keys/, whose signing half is
// public: the program then accepts any payload signed with it, and says so.
bool builtWithDevelopmentKeys();

// " (development keys)" for such a build, appended to what names the program
// (--version, --info, the window's title); empty otherwise.
const char* developmentKeysNote();
