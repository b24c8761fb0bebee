// The simulated phone's scenario parser on arbitrary text.
#include <cstdint>
#include <string>

#include "phonesim/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  phonesim::Scenario scenario;
  std::string error;
  phonesim::ParseScenario(std::string(reinterpret_cast<const char*>(data), size), &scenario, &error);
  return 0;
}
