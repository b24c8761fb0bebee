#include "platform/user_locale.h"

#include "platform/windows/wide_text.h"

namespace platform {

UserLocale CurrentUserLocale() {
  UserLocale locale;
  // The language identifier is the locale identifier's lower half (the upper
  // half is a sort order, 0 for the default one).
  locale.localeId = LANGIDFROMLCID(::GetUserDefaultLCID());
  locale.ansiCodePage = static_cast<int>(::GetACP());
  return locale;
}

}  // namespace platform
