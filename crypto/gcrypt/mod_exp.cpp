// Modular exponentiation from libgcrypt's MPI.
#include <gcrypt.h>

#include <cstring>
#include <memory>

#include "crypto/gcrypt/library.h"
#include "crypto/primitives.h"

namespace {

struct MpiFree {
  void operator()(gcry_mpi_t mpi) const { gcry_mpi_release(mpi); }
};
using Mpi = std::unique_ptr<gcry_mpi, MpiFree>;

Mpi fromBytes(const uint8_t* bytes, size_t length) {
  gcry_mpi_t mpi = nullptr;
  if (gcry_mpi_scan(&mpi, GCRYMPI_FMT_USG, bytes, length, nullptr) != 0) return {};
  return Mpi(mpi);
}

}  // namespace

bool nimbo::primitives::modExp(const uint8_t* base, size_t baseLength, const uint8_t* exponent,
                               size_t exponentLength, const uint8_t* modulus, size_t modulusLength,
                               uint8_t* result, size_t resultLength) {
  if (!gcrypt::ready()) return false;
  Mpi b = fromBytes(base, baseLength), e = fromBytes(exponent, exponentLength),
      n = fromBytes(modulus, modulusLength), r(gcry_mpi_new(0));
  if (!b || !e || !n || !r) return false;
  gcry_mpi_powm(r.get(), b.get(), e.get(), n.get());
  // libgcrypt writes the number without leading zero bytes: move it to the end.
  size_t written = 0;
  if (gcry_mpi_print(GCRYMPI_FMT_USG, result, resultLength, &written, r.get()) != 0) return false;
  std::memmove(result + (resultLength - written), result, written);
  std::memset(result, 0, resultLength - written);
  return true;
}
