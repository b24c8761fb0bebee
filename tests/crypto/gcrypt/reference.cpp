// The tests' reference primitives from libgcrypt.
#include <gcrypt.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "reference.h"

namespace {

// Any nonzero libgcrypt error becomes an exception that names the call.
void check(gcry_error_t error, const char* what) {
  if (error != 0) throw std::runtime_error(std::string("libgcrypt failed: ") + what + ": " + gcry_strerror(error));
}

// Deleters let Mpi and Sexp release their handles on every path, including when check throws.
struct MpiFree {
  void operator()(gcry_mpi_t mpi) const { gcry_mpi_release(mpi); }
};
using Mpi = std::unique_ptr<gcry_mpi, MpiFree>;
struct SexpFree {
  void operator()(gcry_sexp_t sexp) const { gcry_sexp_release(sexp); }
};
using Sexp = std::unique_ptr<gcry_sexp, SexpFree>;

// Read as an unsigned big-endian number.
Mpi mpiOf(const std::vector<uint8_t>& bytes) {
  gcry_mpi_t mpi = nullptr;
  check(gcry_mpi_scan(&mpi, GCRYMPI_FMT_USG, bytes.data(), bytes.size(), nullptr), "gcry_mpi_scan");
  return Mpi(mpi);
}

// Big-endian, right-aligned in `length` bytes.
std::vector<uint8_t> bytesOf(gcry_mpi_t mpi, size_t length) {
  // gcry_mpi_print writes the shortest form at the front. Zeros inserted at the front, then the
  // cut back to length, right-align it. For length 4 and value 0x0102: {01,02,00,00} becomes
  // {00,00,01,02,00,00}, then {00,00,01,02}.
  std::vector<uint8_t> out(length);
  size_t written = 0;
  check(gcry_mpi_print(GCRYMPI_FMT_USG, out.data(), out.size(), &written, mpi), "gcry_mpi_print");
  out.insert(out.begin(), length - written, 0);
  out.resize(length);
  return out;
}

void initialise() {
  // A function-local static runs this setup once, even across threads. A failed version check is
  // cached, so every later call throws.
  static const bool ready = [] {
    if (gcry_check_version(GCRYPT_VERSION) == nullptr) return false;
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  if (!ready) throw std::runtime_error("libgcrypt is older than its header");
}

}  // namespace

std::vector<uint8_t> reference::aesCbcPadded(const std::vector<uint8_t>& key, const std::vector<uint8_t>& iv,
                                             const std::vector<uint8_t>& plain) {
  initialise();
  // A key size other than 16 or 24 picks AES-256, and gcry_cipher_setkey then judges the size.
  const int algorithm = key.size() == 16   ? GCRY_CIPHER_AES128
                        : key.size() == 24 ? GCRY_CIPHER_AES192
                                           : GCRY_CIPHER_AES256;
  // libgcrypt's CBC does not pad: the padding is PKCS #7's, written out here.
  std::vector<uint8_t> data = plain;
  // pad is always 1 to 16: 20 bytes get 12, 0 bytes get 16, and 16 bytes get a whole block of 16s.
  const size_t pad = 16 - plain.size() % 16;
  data.insert(data.end(), pad, static_cast<uint8_t>(pad));
  gcry_cipher_hd_t handle = nullptr;
  check(gcry_cipher_open(&handle, algorithm, GCRY_CIPHER_MODE_CBC, 0), "gcry_cipher_open");
  // Closes the handle even when a later check throws.
  std::unique_ptr<gcry_cipher_handle, void (*)(gcry_cipher_hd_t)> owner(handle, gcry_cipher_close);
  check(gcry_cipher_setkey(handle, key.data(), key.size()), "gcry_cipher_setkey");
  check(gcry_cipher_setiv(handle, iv.data(), iv.size()), "gcry_cipher_setiv");
  // A null input with length 0 makes libgcrypt encrypt data in place.
  check(gcry_cipher_encrypt(handle, data.data(), data.size(), nullptr, 0), "gcry_cipher_encrypt");
  return data;
}

std::vector<uint8_t> reference::modExp(const std::vector<uint8_t>& base, const std::vector<uint8_t>& exponent,
                                       const std::vector<uint8_t>& modulus) {
  initialise();
  Mpi b = mpiOf(base), e = mpiOf(exponent), n = mpiOf(modulus), r(gcry_mpi_new(0));
  // r = b^e mod n, returned at the modulus's full length with leading zeros kept.
  gcry_mpi_powm(r.get(), b.get(), e.get(), n.get());
  return bytesOf(r.get(), modulus.size());
}

std::vector<uint8_t> reference::pkcs1Signature(Digest digest, const std::vector<uint8_t>& digestBytes,
                                               const std::vector<uint8_t>& n, const std::vector<uint8_t>& e,
                                               const std::vector<uint8_t>& d) {
  initialise();
  // Any digest other than Md5 or Sha1 is named rmd160.
  const char* name = digest == Digest::Md5 ? "md5" : digest == Digest::Sha1 ? "sha1" : "rmd160";
  Mpi nm = mpiOf(n), em = mpiOf(e), dm = mpiOf(d);
  gcry_sexp_t key = nullptr, data = nullptr, signature = nullptr;
  check(gcry_sexp_build(&key, nullptr, "(private-key (rsa (n %m) (e %m) (d %m)))", nm.get(), em.get(), dm.get()),
        "key");
  Sexp keyOwner(key);
  // Without blinding the signer needs no random numbers.
  check(gcry_sexp_build(&data, nullptr, "(data (flags pkcs1 no-blinding) (hash %s %b))", name,
                        static_cast<int>(digestBytes.size()), digestBytes.data()),
        "data");
  Sexp dataOwner(data);
  check(gcry_pk_sign(&signature, data, key), "gcry_pk_sign");
  Sexp signatureOwner(signature);
  // The s list holds the signature value at index 1; it is right-aligned to n's length.
  Sexp s(gcry_sexp_find_token(signature, "s", 0));
  if (!s) throw std::runtime_error("libgcrypt signature without s");
  Mpi value(gcry_sexp_nth_mpi(s.get(), 1, GCRYMPI_FMT_USG));
  return bytesOf(value.get(), n.size());
}
