#include "platform/code_pages.h"

#include <cstring>

#include "platform/windows/wide_text.h"

namespace platform {

struct CodePageConverter::SystemHandle {
  UINT codePage;
  Direction direction;
};

namespace {

// Code pages whose conversions take no flags (and cannot tell whether a
// character was missing): the stateful ones, the symbol page, GB18030, UTF-7.
bool takesNoFlags(UINT codePage) {
  return codePage == 42 || (codePage >= 50220 && codePage <= 50229) || codePage == 52936 || codePage == 54936 ||
         (codePage >= 57002 && codePage <= 57011) || codePage == 65000;
}

bool isSurrogatePair(const wchar_t* units) {
  return units[0] >= 0xD800 && units[0] <= 0xDBFF && units[1] >= 0xDC00 && units[1] <= 0xDFFF;
}

// One UTF-16 character (one unit, or a surrogate pair) into the code page.
// A character the code page lacks converts to nothing, never to a look-alike
// ("best fit": Ā as A) nor to the default character.
std::size_t fromUtf16(UINT codePage, const wchar_t* units, int count, char* out, std::size_t outSize) {
  if (outSize == 0) return 0;  // no room would ask the system for the length instead
  const int room = outSize > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(outSize);
  int written = 0;
  if (codePage == CP_UTF8) {
    written = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, units, count, out, room, nullptr, nullptr);
  } else if (takesNoFlags(codePage)) {
    written = ::WideCharToMultiByte(codePage, 0, units, count, out, room, nullptr, nullptr);
  } else {
    BOOL usedDefault = FALSE;
    written = ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, units, count, out, room, nullptr, &usedDefault);
    if (usedDefault) return 0;
  }
  return written > 0 ? static_cast<std::size_t>(written) : 0;
}

}  // namespace

CodePageConverter::CodePageConverter(int codePage, Direction direction) {
  if (codePage > 0 && ::IsValidCodePage(static_cast<UINT>(codePage))) {
    handle_ = std::make_unique<SystemHandle>(SystemHandle{static_cast<UINT>(codePage), direction});
  }
}

CodePageConverter::~CodePageConverter() = default;

bool CodePageConverter::valid() const { return handle_ != nullptr; }

std::size_t CodePageConverter::convertOne(const char* in, std::size_t size, char* out, std::size_t outSize) {
  if (!handle_ || size == 0) return 0;
  const UINT codePage = handle_->codePage;
  if (handle_->direction == Direction::kUtf16ToCodePage) {
    if (size != 2 && size != 4) return 0;
    wchar_t units[2] = {};
    std::memcpy(units, in, size);
    if (size == 4 && !isSurrogatePair(units)) return 0;
    return fromUtf16(codePage, units, static_cast<int>(size / 2), out, outSize);
  }
  // Bytes the code page does not define, or a lead byte without its trail
  // byte, are no character.
  if (size > 4) return 0;
  wchar_t units[4] = {};
  const int count = ::MultiByteToWideChar(codePage, takesNoFlags(codePage) ? 0 : MB_ERR_INVALID_CHARS, in,
                                          static_cast<int>(size), units, 4);
  if (count != 1 && !(count == 2 && isSurrogatePair(units))) return 0;
  // Windows maps the bytes a code page leaves undefined (0x81 in 1252, 0x80
  // in 932) to the C1 control of the same number instead of refusing them; no
  // code page defines a character there, so they are no character either.
  if (count == 1 && units[0] >= 0x80 && units[0] <= 0x9F) return 0;
  return fromUtf16(CP_UTF8, units, count, out, outSize);
}

}  // namespace platform
