// The user's locale on Linux: the POSIX name from the environment.
#include "platform/user_locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

namespace platform {
namespace {

// A set but empty LC_ALL is skipped in favour of LC_MESSAGES; when all three are unset the name is
// the empty string.
TEST(UserLocale, EnvironmentOrderIsLcAllThenLcMessagesThenLang) {
  const struct {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* expected;
  } cases[] = {
      {"de_DE.UTF-8", "fr_FR.UTF-8", "it_IT.UTF-8", "de_DE.UTF-8"},
      {"", "fr_FR.UTF-8", "it_IT.UTF-8", "fr_FR.UTF-8"},
      {nullptr, nullptr, "it_IT.UTF-8", "it_IT.UTF-8"},
      {nullptr, nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    // Every case sets or unsets all three variables, so nothing from an earlier case carries over.
    for (auto [name, value] : {std::pair{"LC_ALL", c.lcAll}, {"LC_MESSAGES", c.lcMessages}, {"LANG", c.lang}}) {
      if (value != nullptr) {
        setenv(name, value, 1);
      } else {
        unsetenv(name);
      }
    }
    EXPECT_EQ(CurrentUserLocale().posixName, c.expected);
  }
}

}  // namespace
}  // namespace platform
