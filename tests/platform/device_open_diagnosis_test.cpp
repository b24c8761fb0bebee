// Why a serial device cannot be opened: the reason the user reads, with the
// remedy, and the open error the device layer reports for it.
#include "platform/device_open_diagnosis.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/child_process.h"
#include "platform/serial_device.h"
#include "support/pty_peer.h"

namespace platform {
namespace {

using testing::HasSubstr;

// A temporary regular file exists but is not a tty; its descriptor is closed because only the path
// is needed.
TEST(DeviceOpenDiagnosis, TellsTheSystemsReasonAndNothingForAUsableDevice) {
  char name[] = "/tmp/not-a-tty-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  testsupport::PtyPeer peer;
  ASSERT_TRUE(peer.ok());

  EXPECT_EQ(describeOpenFailure("/tmp/no-such-device-here"),
            "/tmp/no-such-device-here: No such file or directory.");
  EXPECT_EQ(describeOpenFailure(name), std::string(name) + ": not a serial device.");
  // An empty text means nothing stops the device from being opened.
  EXPECT_EQ(describeOpenFailure(peer.slavePath()), "");
  unlink(name);
}

TEST(DeviceOpenDiagnosis, NamesTheProgramHoldingTheDevice) {
  testsupport::PtyPeer peer;
  ASSERT_TRUE(peer.ok());
  {
    // The child opens and locks the slave under the name checked below; the block ends it before
    // the second part.
    testsupport::DeviceHolder holder(peer.slavePath(), "term-holder");
    ASSERT_TRUE(holder.locked());
    OpenError error = OpenError::None;
    EXPECT_EQ(SerialDevice::open(peer.slavePath(), &error), nullptr);
    EXPECT_EQ(error, OpenError::Busy);
    EXPECT_EQ(describeOpenFailure(peer.slavePath()),
              peer.slavePath() +
                  ": Device or resource busy. The device is in use by \"term-holder\" (process " +
                  std::to_string(holder.pid()) + "); close it and try again.");
  }
  // Held by a layer of this program itself.
  auto mine = SerialDevice::open(peer.slavePath(), nullptr);
  // Kept open so this process holds the device while the text is checked.
  ASSERT_TRUE(mine);
  EXPECT_THAT(describeOpenFailure(peer.slavePath()),
              HasSubstr("in use by this program (process " + std::to_string(getpid()) + ")"));
}

// Root opens any device, so the unprivileged side runs in a child as nobody.
class DeviceWithoutPermission : public testing::Test {
 protected:
  void SetUp() override {
    // Without root the test cannot switch users, so it is skipped rather than failed.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ASSERT_TRUE(peer_.ok());
  }
  // Gives the pty slave to `group` with `mode`; returns what nobody sees.
  std::pair<OpenError, std::string> asNobody(gid_t group, mode_t mode) {
    // Owner root, group and mode as given, so only the group bits decide whether nobody gets in.
    EXPECT_EQ(chown(peer_.slavePath().c_str(), 0, group), 0);
    EXPECT_EQ(chmod(peer_.slavePath().c_str(), mode), 0);
    const std::string path = peer_.slavePath();
    // Only text crosses the pipe, so the child puts the error in front as a prefix ending in a
    // bar.
    const std::string text = testsupport::runAsNobody([path] {
      OpenError error = OpenError::None;
      auto device = SerialDevice::open(path, &error);
      return std::string(error == OpenError::PermissionDenied ? "denied|" : "other|") +
             describeOpenFailure(path);
    });
    const std::size_t bar = text.find('|');
    // Any other error becomes Failed; text without a bar, such as a failure to drop privileges, is
    // returned whole.
    return {text.substr(0, bar) == "denied" ? OpenError::PermissionDenied : OpenError::Failed,
            bar == std::string::npos ? text : text.substr(bar + 1)};
  }
  testsupport::PtyPeer peer_;
};

TEST_F(DeviceWithoutPermission, NamesTheGroupToJoinAndTheCommand) {
  const auto [error, text] = asNobody(20, 0660);  // the group dialout has on Debian
  EXPECT_EQ(error, OpenError::PermissionDenied);
  // Looks up the name of group 20, keeping the number if no line matches; the last matching line
  // wins.
  std::ifstream groups("/etc/group");
  std::string line, group = "20";
  while (std::getline(groups, line)) {
    if (line.find(":20:") != std::string::npos) group = line.substr(0, line.find(':'));
  }
  EXPECT_EQ(text, peer_.slavePath() + ": Permission denied. The device belongs to the group \"" +
                      group + "\": add your user to it with \"sudo usermod -aG " + group +
                      " nobody\", then log in again.");
}

TEST_F(DeviceWithoutPermission, ADeviceItsGroupMayNotUseNeedsTheAdministrator) {
  // With mode 0600 the group gets no access either, so joining it would not help and no usermod
  // command may be suggested.
  const auto [error, text] = asNobody(20, 0600);
  EXPECT_EQ(error, OpenError::PermissionDenied);
  EXPECT_THAT(text, HasSubstr(": Permission denied. Not even its group"));
  EXPECT_THAT(text, HasSubstr("the administrator has to grant access"));
  EXPECT_THAT(text, testing::Not(HasSubstr("usermod")));
}

}  // namespace
}  // namespace platform
