// A scratch file for the fuzz targets whose parser reads a file by name: the
// input is written to it whole before each run.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzzfile {

// A file of this process's own in /tmp, named after `tag`.
inline const std::string& Path(const char* tag) {
  static const std::string path = "/tmp/updatetool-fuzz-" + std::string(tag) + "-" + std::to_string(getpid());
  return path;
}

// Writes the bytes to the file; false when it could not.
inline bool Write(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

}  // namespace fuzzfile
