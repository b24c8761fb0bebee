/*
 * Takes the user's locale name from the environment.
 */
#include "platform/user_locale.h"

#include <cstdlib>

namespace platform {

UserLocale CurrentUserLocale() {
  UserLocale locale;
  // The first variable that is set and not empty wins, in this order of precedence.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      locale.posixName = value;
      break;
    }
  }
  return locale;
}

}  // namespace platform
