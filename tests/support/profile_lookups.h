// What reading "addifast.ini" must give, the same on every system: the
// lookups of a file holding a wrong section, a section and key in another
// case with blanks around them, a quoted value before a second entry of the
// same key, and a value longer than the reader takes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/profile_file.h"

namespace testsupport {

// The file's lines, each to be ended as the system's files are.
inline constexpr const char* kProfileLines[] = {
    "; comment",
    "[General]",
    "ComPortType=wrong section",
    "[com2]",
    "  comporttype =  AddiData  ",
    "[Com3]",
    "Other=1",
    "ComPortType=\"fastboot\"",
    "ComPortType=second",
    "[Com4]",
    "ComPortType=a-card-type-longer-than-nineteen",
};

// The lookups in the file at `path` (holding kProfileLines), and a missing file at `missingPath`.
inline void ExpectProfileLookups(const std::string& path, const std::string& missingPath) {
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"Com2", "ComPortType", "AddiData"},             // section and key in any case, blanks trimmed
      {"COM3", "ComPortType", "fastboot"},             // quotes removed, first entry wins
      {"Com4", "ComPortType", "a-card-type-longer-"},  // cut to 19 characters
      {"Com1", "ComPortType", "default"},              // no such section
      {"Com3", "Missing", "default"},                  // no such key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    EXPECT_EQ(platform::ReadProfileString(path, c.section, c.key, "default", 19), c.expected);
  }
  EXPECT_EQ(platform::ReadProfileString(missingPath, "Com1", "ComPortType", "fastboot", 19), "fastboot");
  EXPECT_EQ(platform::ReadProfileString(path, "Com1", "ComPortType", "a-long-default-value", 6), "a-long");
}

}  // namespace testsupport
