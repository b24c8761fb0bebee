#include "crypto/gcrypt/library.h"

#include <gcrypt.h>

bool nimbo::gcrypt::ready() {
  // A function-local static: the first caller starts the library, any other
  // thread waits for it.
  static const bool started = [] {
    if (gcry_check_version(GCRYPT_VERSION) == nullptr) return false;
    // Nothing secret passes through: the keys are the program's constants,
    // and only a public key is used.
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  return started;
}
