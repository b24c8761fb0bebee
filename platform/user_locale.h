// The locale the user's messages are in, as the system tells it.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct UserLocale {
  // Linux: the POSIX locale name of LC_ALL, else LC_MESSAGES, else LANG (the
  // first one set and not empty); empty when none is.
  std::string posixName;
  // Windows: the user's default locale identifier and the system's ANSI code
  // page; 0 where the system has none (the POSIX name is mapped instead).
  uint16_t localeId = 0;
  int ansiCodePage = 0;
};

UserLocale CurrentUserLocale();

}  // namespace platform
