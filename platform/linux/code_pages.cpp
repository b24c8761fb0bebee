#include "platform/code_pages.h"

#include <iconv.h>

#include <string>

namespace platform {

// One conversion descriptor per converter (descriptors are not shared
// between threads).
struct CodePageConverter::SystemHandle {
  iconv_t descriptor;
};

namespace {

// The iconv name of a code page ("CP1252").
std::string iconvName(int codePage) { return "CP" + std::to_string(codePage); }

}  // namespace

CodePageConverter::CodePageConverter(int codePage, Direction direction) {
  const iconv_t descriptor = direction == Direction::kUtf16ToCodePage
                                 ? iconv_open(iconvName(codePage).c_str(), "UTF-16LE")
                                 : iconv_open("UTF-8", iconvName(codePage).c_str());
  if (descriptor != reinterpret_cast<iconv_t>(-1)) handle_ = std::make_unique<SystemHandle>(SystemHandle{descriptor});
}

CodePageConverter::~CodePageConverter() {
  if (handle_) iconv_close(handle_->descriptor);
}

bool CodePageConverter::valid() const { return handle_ != nullptr; }

std::size_t CodePageConverter::convertOne(const char* in, std::size_t size, char* out, std::size_t outSize) {
  if (!handle_) return 0;
  const iconv_t descriptor = handle_->descriptor;
  char* input = const_cast<char*>(in);  // iconv's signature; it never writes there
  std::size_t inputLeft = size;
  char* output = out;
  std::size_t outputLeft = outSize;
  const std::size_t result = iconv(descriptor, &input, &inputLeft, &output, &outputLeft);
  // Some code pages (1255) hold a character back to combine it with the
  // next; flushing writes it out, so each character stands on its own.
  if (result == static_cast<std::size_t>(-1) || inputLeft != 0 ||
      iconv(descriptor, nullptr, nullptr, &output, &outputLeft) == static_cast<std::size_t>(-1)) {
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    return 0;
  }
  return outSize - outputLeft;
}

}  // namespace platform
