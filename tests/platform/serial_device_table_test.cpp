// The serial device table: the UPDATETOOL_SERIALCOMM file and the derivation
// from the system's tty class.
#include "platform/linux/sysfs_serial_table.h"
#include "platform/serial_device_table.h"

#include "platform/serial_device.h"
#include "support/pty_peer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace platform {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/devtable-XXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

TEST(SerialDeviceTable, FileEntriesResolvePorts) {
  TempDir dir;
  fs::path table = dir.path() / "serialcomm";
  writeFile(table,
            "# device table\n"
            "\n"
            "\\Device\\Serial0 COM1 /dev/pts/7\r\n"
            "   # an indented comment\n"
            "\\Device\\Serial1 com3 /tmp/a path with blanks  \n"
            "incomplete COM4\n"
            "\\Device\\Serial9 COM1 /dev/ignored-second-com1\n");
  setenv("UPDATETOOL_SERIALCOMM", table.c_str(), 1);

  auto entries = ReadSerialDeviceTable();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].deviceName, "\\Device\\Serial0");
  EXPECT_EQ(entries[0].portName, "COM1");
  EXPECT_EQ(entries[0].devicePath, "/dev/pts/7");

  EXPECT_EQ(SerialDevicePath(0), "/dev/pts/7");
  EXPECT_EQ(SerialDevicePath(2), "/tmp/a path with blanks");
  EXPECT_EQ(SerialDevicePath(1), std::nullopt);
  EXPECT_EQ(SerialDevicePath(3), std::nullopt);
  EXPECT_EQ(SerialDevicePath(-1), std::nullopt);
  EXPECT_EQ(SerialDevicePath(12), std::nullopt);
}

TEST(SerialDeviceTable, MissingFileGivesAnEmptyTable) {
  setenv("UPDATETOOL_SERIALCOMM", "/tmp/no-such-serialcomm-file", 1);
  EXPECT_TRUE(ReadSerialDeviceTable().empty());
  EXPECT_EQ(SerialDevicePath(0), std::nullopt);
}

void addTty(const fs::path& root, const std::string& name, bool device, const char* type) {
  fs::create_directories(root / name);
  if (device) fs::create_directories(root / name / "device");
  if (type) writeFile(root / name / "type", std::string(type) + "\n");
}

TEST(SerialDeviceTable, DerivedFromPresentSerialDevicesInAStableOrder) {
  TempDir dir;
  const fs::path root = dir.path();
  addTty(root, "tty0", false, nullptr);       // virtual console
  addTty(root, "ptmx", false, nullptr);
  addTty(root, "ttyS0", true, "4");           // UART present
  addTty(root, "ttyS1", true, "0");           // no UART behind it
  addTty(root, "ttyS10", true, "4");
  addTty(root, "ttyS2", true, "4");
  addTty(root, "ttyACM0", true, nullptr);
  addTty(root, "ttyUSB1", true, nullptr);
  addTty(root, "ttyUSB0", true, nullptr);
  addTty(root, "ttyAMA0", true, nullptr);

  auto entries = DeriveSerialDeviceTable(root.string());
  std::vector<std::vector<std::string>> got;
  for (const auto& e : entries) got.push_back({e.deviceName, e.portName, e.devicePath});
  // Device names in the serial form the port discovery accepts, numbered in
  // COM order; the path stays the device's own.
  std::vector<std::vector<std::string>> expected = {
      {"\\Device\\Serial0", "COM1", "/dev/ttyS0"},
      {"\\Device\\Serial1", "COM2", "/dev/ttyS2"},
      {"\\Device\\Serial2", "COM3", "/dev/ttyS10"},
      {"\\Device\\Serial3", "COM4", "/dev/ttyUSB0"},
      {"\\Device\\Serial4", "COM5", "/dev/ttyUSB1"},
      {"\\Device\\Serial5", "COM6", "/dev/ttyACM0"},
      {"\\Device\\Serial6", "COM7", "/dev/ttyAMA0"},
  };
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(DeriveSerialDeviceTable((root / "missing").string()).empty());
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// The run's ports over pseudo-terminals: a table file whose entries name
// links, so that a test can make a name stand for another device.
class RunPortsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(first_.ok() && second_.ok());
    setenv("UPDATETOOL_SERIALCOMM", table_.c_str(), 1);
  }
  void TearDown() override { unsetenv("UPDATETOOL_SERIALCOMM"); }

  std::string Link(const std::string& name, const std::string& target) {
    const fs::path link = dir_.path() / name;
    fs::remove(link);
    fs::create_symlink(target, link);
    return link.string();
  }
  void Table(const std::string& text) { writeFile(table_, text); }

  TempDir dir_;
  fs::path table_ = dir_.path() / "serialcomm";
  testsupport::PtyPeer first_;
  testsupport::PtyPeer second_;
};

TEST_F(RunPortsTest, DevicesKeepTheirNamesAndANewOneTakesAFreeName) {
  Table("\\Device\\Serial0 COM1 " + first_.slavePath() + "\n");
  StartRunPorts();
  EXPECT_EQ(SerialDevicePath(0), first_.slavePath());

  // An adapter plugged in: it comes with the name the table gives it.
  Table("\\Device\\Serial0 COM1 " + first_.slavePath() + "\n\\Device\\Serial1 COM2 " + second_.slavePath() + "\n");
  std::vector<PortTableChange> changes = RefreshRunPorts();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].portName, "COM2");
  EXPECT_TRUE(changes[0].came);

  // The first one pulled, and the table now calls the second one COM1 (as
  // the system's order would): the second keeps COM2, COM1 stays reserved.
  Table("\\Device\\Serial0 COM1 " + second_.slavePath() + "\n");
  changes = RefreshRunPorts();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].portName, "COM1");
  EXPECT_FALSE(changes[0].came);
  EXPECT_EQ(SerialDevicePath(0), std::nullopt);
  EXPECT_EQ(SerialDevicePath(1), second_.slavePath());

  // Plugged in again, the first one has its name back.
  Table("\\Device\\Serial0 COM1 " + first_.slavePath() + "\n\\Device\\Serial1 COM2 " + second_.slavePath() + "\n");
  changes = RefreshRunPorts();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_TRUE(changes[0].came);
  EXPECT_EQ(SerialDevicePath(0), first_.slavePath());
}

TEST_F(RunPortsTest, AnOpenRefusesAnotherDeviceBehindTheName) {
  const std::string link = Link("com1", first_.slavePath());
  Table("\\Device\\Serial0 COM1 " + link + "\n");
  StartRunPorts();
  OpenError error = OpenError::None;
  EXPECT_NE(SerialDevice::open(link, &error), nullptr) << "the device the run identified";

  Link("com1", second_.slavePath());
  EXPECT_EQ(SerialDevice::open(link, &error), nullptr);
  EXPECT_EQ(error, OpenError::DeviceChanged);
  EXPECT_TRUE(second_.drain(50).empty()) << "nothing reached the other device";
  const std::vector<std::string> changed = ChangedDevices();
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_NE(changed[0].find("COM1 (" + link + ") stands for another device now: " + second_.slavePath()),
            std::string::npos)
      << changed[0];
  EXPECT_EQ(ChangedDevice(0), changed[0]);
  EXPECT_EQ(ChangedDevice(1), std::nullopt) << "only the port whose device changed";

  // Read again, the table shows it as what it is: another device, under a free name.
  const std::vector<PortTableChange> changes = RefreshRunPorts();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(SerialDevicePath(0), std::nullopt);
  EXPECT_EQ(SerialDevicePath(1), link);
}

TEST_F(RunPortsTest, ADeviceMissingAtTheStartIsIdentifiedWhenItAppears) {
  const std::string link = (dir_.path() / "late").string();
  Table("\\Device\\Serial0 COM1 " + link + "\n");
  StartRunPorts();
  Link("late", first_.slavePath());
  EXPECT_TRUE(RefreshRunPorts().empty()) << "the same entry, not a new device";
  EXPECT_NE(SerialDevice::open(link, nullptr), nullptr);
  Link("late", second_.slavePath());
  EXPECT_EQ(SerialDevice::open(link, nullptr), nullptr) << "identified by the first open";
}

}  // namespace
}  // namespace platform
