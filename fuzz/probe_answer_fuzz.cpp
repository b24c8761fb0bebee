// The evaluation of the phone's identity answer: at most 200 bytes taken as a
// terminated text, as the probe hands them over (zero bytes included).
#include <cstdint>
#include <cstring>

#include "host/probe_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char answer[201] = {};
  std::memcpy(answer, data, size < 200 ? size : 200);
  answerRefused(answer);
  evaluateIdentityAnswer(answer);
  const ImeiText imei = imeiInAnswer(answer);
  if (imei.found && imei.digits.size() > 15) __builtin_trap();
  return 0;
}
