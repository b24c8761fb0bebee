// The payload loader on a program file whose appended bytes are the input,
// checked with the keys this build compiles in.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/payload_keys.h"
#include "host/payload_loader.h"

namespace {

// Stands in for the program image in front of the payload; the seeds were
// made by appending a payload to exactly these bytes.
constexpr uint8_t kProgramImage[64] = {0x7F, 'E', 'L', 'F'};

// The program file lives in memory: rewriting a file on disk for every input
// (truncate, write, close) made the file system flush it each time, which cost
// far more than the loader itself. The loader opens it by path as usual.
int MemoryFile() { return memfd_create("payload-fuzz", 0); }

bool WriteAll(int fd, const uint8_t* data, size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = pwrite(fd, data, size, at);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
    at += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = MemoryFile();
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
  if (!WriteAll(fd, kProgramImage, sizeof kProgramImage, 0) ||
      !WriteAll(fd, data, size, sizeof kProgramImage)) {
    return 0;
  }

  size_t length = 0;
  std::unique_ptr<uint8_t[]> buffer;
  std::string failure;
  loadPayloadFile(path, compiledPayloadKeys(), &length, &buffer, &failure);
  return 0;
}
