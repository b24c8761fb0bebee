// What the phone said about its software during the BFB session (the phone's
// and the file's descriptions handed to the information callback), kept for
// the run's record and the front ends' reports.
#pragma once

#include <optional>
#include <string>

#include "doralex/types.h"

struct SoftwareFacts {
  std::string productType;
  std::string version;      // "SVN: 52"
  std::string compileDate;  // "14.03.02"
};

struct PhoneSoftware {
  SoftwareFacts phone;
  SoftwareFacts file;
};

// Called on the worker thread by the information callback.
void recordPhoneSoftware(const dlx::ProductInfo& phone, const dlx::ProductInfo& file);
// Nothing until the information callback has been called in this run.
std::optional<PhoneSoftware> recordedPhoneSoftware();
// The carried software's description, whether or not a phone was read.
SoftwareFacts describeProductInfo(const dlx::ProductInfo& info);
