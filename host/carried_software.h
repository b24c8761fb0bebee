// The software this program file carries, for --info: read, decrypted and
// verified as at start-up, then described by the update library.
#pragma once

#include <cstdint>
#include <string>

struct CarriedSoftware {
  std::string productType, projectName, version, compileDate, compileTime, fileType;
  uint32_t payloadTimeStamp = 0;  // seconds since 1970, from the payload header
};

enum class CarriedSoftwareResult {
  kRead,
  kLibraryRefused,      // the update library could not be started
  kPayloadUnreadable,   // missing, damaged, or not signed with our key
  kContainerRefused,    // the library did not accept the container
};

// From the program file (programPath). `failure` receives the loader's or the
// library's reason when the result is not kRead.
CarriedSoftwareResult readCarriedSoftware(CarriedSoftware* software, std::string* failure);
