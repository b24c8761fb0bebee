// The interfaces speak UTF-8; Windows' own calls speak UTF-16. These two
// conversions join them, and the system header comes in through here with the
// settings every file of this folder wants.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace platform {

// Invalid UTF-8 becomes U+FFFD, so that a name never turns into another name.
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
std::string Utf8(const wchar_t* wide, std::size_t length);

}  // namespace platform
