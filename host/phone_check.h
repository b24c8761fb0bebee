// The read-only pre-flight check: the phone is found as the update finds it,
// the BFB session reads its voltage and software and is then refused by the
// information callback, so nothing is written to the phone (no status record,
// no restart into the loader). The verdict is what the update would decide
// at that point.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/phone_software.h"

enum class CheckVerdict { kUpdate, kBattery, kProduct, kVersion, kNoPhone };

struct PhoneCheckResult {
  CheckVerdict verdict = CheckVerdict::kNoPhone;
  int status = 0;      // the run's exit status for this verdict
  int port = -1;       // the port a phone answered on, else -1
  std::string device;  // its device path
  uint16_t voltageMv = 0;
  std::optional<PhoneSoftware> software;  // what the session read, when it got that far
  SoftwareFacts file;                     // the carried software
};

// Runs on the host's worker thread (the BFB callbacks do), after the
// initialisation; searchOnlyPort limits the search as for the update.
PhoneCheckResult checkPhone();

// "update", "battery", "product", "version", "no_phone".
const char* checkVerdictName(CheckVerdict verdict);
