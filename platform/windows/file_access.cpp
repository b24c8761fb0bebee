#include "platform/file_access.h"

#include <fcntl.h>
#include <io.h>

#include "platform/windows/wide_text.h"

namespace platform {

bool LookAtFile(const std::string& path, FileFacts* facts) {
  // Links are followed; a folder opens only with backup semantics.
  const HANDLE file = ::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(file, &info) != 0;
  const bool disk = ::GetFileType(file) == FILE_TYPE_DISK;
  ::CloseHandle(file);
  facts->regular = known && disk && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  facts->size = known ? (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow : 0;
  return true;
}

std::FILE* OpenFileForReading(const std::string& path) {
  // Opened by the system with a wide name (the C library's narrow names are
  // in the ANSI code page) and handed to the C library as a stream; the
  // handle is not inherited by programs started meanwhile.
  const HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (descriptor < 0) {
    ::CloseHandle(file);
    return nullptr;
  }
  std::FILE* stream = ::_fdopen(descriptor, "rb");
  if (stream == nullptr) ::_close(descriptor);
  return stream;
}

bool SeekFile(std::FILE* file, uint64_t offset) {
  if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
  return ::_fseeki64(file, static_cast<int64_t>(offset), SEEK_SET) == 0;
}

}  // namespace platform
