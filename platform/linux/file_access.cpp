/*
 * File helpers that pass the UTF-8 path straight to the system's calls.
 */
#include "platform/file_access.h"

#include <sys/stat.h>

namespace platform {

bool LookAtFile(const std::string& path, FileFacts* facts) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  facts->regular = S_ISREG(info.st_mode);
  facts->size = static_cast<uint64_t>(info.st_size);
  return true;
}

// The "e" in the mode sets close-on-exec on the descriptor (a glibc extension).
std::FILE* OpenFileForReading(const std::string& path) { return std::fopen(path.c_str(), "rbe"); }

bool SeekFile(std::FILE* file, uint64_t offset) { return ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0; }

}  // namespace platform
