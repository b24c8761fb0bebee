// Character conversion between the language tables' UTF-16 and the 8-bit
// (and double-byte) code pages the screens draw with, one character at a
// time: iconv on Linux, the system's own tables on Windows.
#pragma once

#include <cstddef>
#include <memory>

namespace platform {

class CodePageConverter {
 public:
  enum class Direction {
    kUtf16ToCodePage,  // UTF-16LE units into the code page's bytes
    kCodePageToUtf8,   // the code page's bytes into UTF-8
  };

  CodePageConverter(int codePage, Direction direction);
  ~CodePageConverter();
  CodePageConverter(const CodePageConverter&) = delete;
  CodePageConverter& operator=(const CodePageConverter&) = delete;

  // False when the system cannot convert with this code page.
  bool valid() const;

  // Converts exactly one character of `size` input bytes into `out` (at most
  // `outSize` bytes); the number of bytes written, or 0 when the other side
  // cannot carry it or the input is no complete character.
  std::size_t convertOne(const char* in, std::size_t size, char* out, std::size_t outSize);

  struct SystemHandle;

 private:
  std::unique_ptr<SystemHandle> handle_;
};

}  // namespace platform
