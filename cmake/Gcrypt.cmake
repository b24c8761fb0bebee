# Gcrypt::Gcrypt: libgcrypt with libgpg-error. On Windows both are linked from
# their static archives, so that the program file needs no DLL beside Windows'
# own (Debian's libgcrypt-mingw-w64-dev ships them); natively the shared
# libraries serve (libgcrypt20-dev).
include_guard(GLOBAL)

if(WIN32)
  set(gcrypt_names libgcrypt.a)
  set(gpg_error_names libgpg-error.a)
else()
  set(gcrypt_names gcrypt)
  set(gpg_error_names gpg-error)
endif()
find_path(GCRYPT_INCLUDE_DIR gcrypt.h)
find_library(GCRYPT_LIBRARY NAMES ${gcrypt_names})
find_library(GPG_ERROR_LIBRARY NAMES ${gpg_error_names})
if(NOT GCRYPT_INCLUDE_DIR OR NOT GCRYPT_LIBRARY OR NOT GPG_ERROR_LIBRARY)
  message(FATAL_ERROR "libgcrypt not found (Debian: libgcrypt-mingw-w64-dev for Windows, "
                      "libgcrypt20-dev natively)")
endif()

add_library(Gcrypt::GpgError UNKNOWN IMPORTED GLOBAL)
set_target_properties(Gcrypt::GpgError PROPERTIES IMPORTED_LOCATION "${GPG_ERROR_LIBRARY}")
if(WIN32)
  set_target_properties(Gcrypt::GpgError PROPERTIES INTERFACE_LINK_LIBRARIES ws2_32)
endif()
add_library(Gcrypt::Gcrypt UNKNOWN IMPORTED GLOBAL)
set_target_properties(Gcrypt::Gcrypt PROPERTIES
  IMPORTED_LOCATION "${GCRYPT_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${GCRYPT_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES Gcrypt::GpgError)
