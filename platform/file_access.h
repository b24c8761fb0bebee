// Reading files by their UTF-8 names (the program's own file above all), with
// 64-bit sizes and offsets on every system.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

struct FileFacts {
  bool regular = false;  // a regular file (not a folder, device or FIFO)
  uint64_t size = 0;
};

// What stands at `path` (links followed); false when nothing can be looked at there.
bool LookAtFile(const std::string& path, FileFacts* facts);

// `path` opened for reading in binary; nullptr when it cannot be.
std::FILE* OpenFileForReading(const std::string& path);

// Moves to `offset` from the start; false when it cannot.
bool SeekFile(std::FILE* file, uint64_t offset);

}  // namespace platform
