/*
 * Builds the key set that a payload is checked against: the AES key and IV tail are copied as raw
 * bytes, and the RSA modulus and exponent are converted to big numbers. It also supplies the note
 * appended to the program's name in a development-key build.
 */
#include "host/payload_keys.h"

#include <cstring>

PayloadKeys makePayloadKeys(const uint8_t cipherKey[16], const uint8_t ivTail[12],
                            const uint8_t* modulus, uint32_t modulusBytes,
                            const uint8_t* exponent, uint32_t exponentBytes) {
  // Zero-initialised, so anything the big-number conversion leaves untouched starts at zero.
  PayloadKeys keys{};
  std::memcpy(keys.cipherKey, cipherKey, sizeof keys.cipherKey);
  std::memcpy(keys.ivTail, ivTail, sizeof keys.ivTail);
  // Keeps the modulus length in bytes alongside the converted number.
  keys.verifyKey.modulusBytes = modulusBytes;
  // Both fit: the build checks their lengths.
  nimbo_BigFromBytes(&keys.verifyKey.modulus, modulus, modulusBytes);
  nimbo_BigFromBytes(&keys.verifyKey.exponent, exponent, exponentBytes);
  return keys;
}

// Returns an empty string rather than null, so callers can always append the result.
const char* developmentKeysNote() { return builtWithDevelopmentKeys() ? " (development keys)" : ""; }
