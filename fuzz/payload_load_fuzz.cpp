// The payload loader on a program file whose appended bytes are the input,
// checked with the keys this build compiles in.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "host/payload_keys.h"
#include "host/payload_loader.h"

namespace {

// Stands in for the program image in front of the payload; the seeds were
// made by appending a payload to exactly these bytes.
constexpr uint8_t kProgramImage[64] = {0x7F, 'E', 'L', 'F'};

std::string TemporaryPath() {
  char name[] = "/tmp/payload-fuzz-XXXXXX";
  const int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = TemporaryPath();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(kProgramImage, 1, sizeof kProgramImage, file);
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);

  size_t length = 0;
  std::unique_ptr<uint8_t[]> buffer;
  std::string failure;
  loadPayloadFile(path, compiledPayloadKeys(), &length, &buffer, &failure);
  return 0;
}
