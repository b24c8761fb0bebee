// Environment variables as UTF-8 (the C library's getenv gives them in the
// ANSI code page, which cannot hold every file name).
#pragma once

#include <string>

namespace platform {

// The variable's value; empty when it is not set (or set empty).
std::string EnvironmentVariable(const char* name);

}  // namespace platform
