// Profile file lookups as "addifast.ini" needs them.
#include "platform/profile_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "support/profile_lookups.h"

namespace platform {
namespace {

class ProfileFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/profile-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    path = name;
    // Both line ends: files written on Windows reach Linux machines too.
    std::ofstream file(path);
    int line = 0;
    for (const char* text : testsupport::kProfileLines) file << text << (line++ % 2 == 0 ? "\n" : "\r\n");
  }
  void TearDown() override { unlink(path.c_str()); }
  std::string path;
};

TEST_F(ProfileFileTest, Lookups) { testsupport::ExpectProfileLookups(path, "/tmp/no-such-profile.ini"); }

TEST(AddifastPath, EnvironmentOverridesTheSystemFile) {
  unsetenv("UPDATETOOL_ADDIFAST");
  EXPECT_EQ(AddifastPath(), "/etc/addifast.ini");
  setenv("UPDATETOOL_ADDIFAST", "/tmp/my-addifast.ini", 1);
  EXPECT_EQ(AddifastPath(), "/tmp/my-addifast.ini");
}

}  // namespace
}  // namespace platform
