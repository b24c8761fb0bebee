// Which COM ports the machine has: the plausibility of each table entry, the
// set-once flags, and the bounds of the walk through the serial device table.
#include "host/port_discovery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/shared_state.h"
#include "host_probe/trace_folder.h"
#include "platform/linux/sysfs_serial_table.h"
#include "platform/serial_device_table.h"

namespace {

namespace fs = std::filesystem;

// Clears all the flags. IdentifyComPort refuses a port that is already marked, so each check needs
// a clean start.
void clearPortFlags() {
  for (auto& present : portPresent) present.store(false);
}

// Turns the flags into COM numbers, flag i meaning COM(i+1), in ascending order.
std::vector<int> presentPorts() {
  std::vector<int> ports;
  for (int i = 0; i < 12; ++i) {
    if (portPresent[i].load()) ports.push_back(i + 1);
  }
  return ports;
}

// One table entry and whether IdentifyComPort should accept it.
struct Entry {
  const char* deviceName;
  const char* portName;
  bool identified;
};

// Each entry on its own, with no port present before it.
const Entry kEntries[] = {
    {"\\Device\\Serial0", "COM1", true},
    {"\\Device\\Serial01", "COM1", false},  // leading zero
    {"Serial12", "COM12", true},
    {"\\Device\\Serial3", "COM13", false},  // above COM12
    {"\\Device\\Serial3", "COM0", false},
    {"/dev/ttyUSB0", "COM5", false},  // another driver's name
    {"\\Device\\VCP0", "COM5", false},
    // COMn: 1 to 99999, at most 8 characters.
    {"COM1", "COM1", true},
    {"COM0", "COM1", false},
    {"COM01", "COM1", false},
    {"COM99999", "COM2", true},
    {"COM100000", "COM2", false},
    {"COM", "COM2", false},
    {"com7", "COM2", true},
    {"Com7", "COM2", true},
    {"COM7x", "COM2", false},
    {"COM+7", "COM2", false},
    {"COM 7", "COM2", false},
    // Serialn: 0 to 99999, at most 11 characters.
    {"Serial0", "COM3", true},
    {"SERIAL99999", "COM3", true},
    {"serial100000", "COM3", false},
    {"Serial", "COM3", false},
    {"Serial00", "COM3", false},
    {"Serial-1", "COM3", false},
    // \Device\Serialn: at most 19 characters.
    {"\\Device\\Serial99999", "COM4", true},
    {"\\Device\\Serial100000", "COM4", false},
    {"\\DEVICE\\SERIAL7", "COM4", true},
    {"\\device\\serial7", "COM4", true},
    // The form is looked for anywhere in the name; what comes before it is dropped.
    {"XCOM4", "COM6", true},
    {"\\Device\\FooSerial4", "COM6", true},
    // The port name: exactly COM1..COM12.
    {"\\Device\\Serial0", "com1", false},
    {"\\Device\\Serial0", "COM1 ", false},
    {"\\Device\\Serial0", "XCOM1", false},
    {"\\Device\\Serial0", "COM01", false},
    {"\\Device\\Serial0", "", false},
};

TEST(IdentifyComPort, DecidesEachEntryByItsDeviceAndPortName) {
  for (const Entry& entry : kEntries) {
    // Clearing before each entry keeps an earlier accepted entry from deciding a later one with
    // the same port name.
    clearPortFlags();
    EXPECT_EQ(IdentifyComPort(entry.deviceName, entry.portName), entry.identified)
        << "device name '" << entry.deviceName << "', port name '" << entry.portName << "'";
    // An accepted entry marks exactly one port; a refused one marks none.
    EXPECT_EQ(presentPorts().size(), entry.identified ? 1u : 0u) << entry.deviceName;
  }
}

TEST(IdentifyComPort, MarksAPortOnceAndTracesIt) {
  testsupport::TraceFolder trace;
  ASSERT_TRUE(trace.started());
  clearPortFlags();
  EXPECT_TRUE(IdentifyComPort("\\Device\\Serial0", "COM1"));
  // Once COM1 is marked, any entry naming it is refused, whatever its device name. Only the first
  // acceptance is traced.
  EXPECT_FALSE(IdentifyComPort("\\Device\\Serial0", "COM1"));
  EXPECT_FALSE(IdentifyComPort("\\Device\\Serial5", "COM1"));  // another device, same port
  EXPECT_TRUE(IdentifyComPort("Serial11", "COM12"));
  EXPECT_EQ(presentPorts(), (std::vector<int>{1, 12}));
  EXPECT_EQ(trace.text(), "COM1 identified\r\nCOM12 identified\r\n");
}

// A device table file for UPDATETOOL_SERIALCOMM with the given lines.
class TableFile {
 public:
  explicit TableFile(const std::vector<std::string>& lines) {
    // mkstemp fills in the XXXXXX and creates the file. The descriptor is closed because the lines
    // are written through ofstream.
    char name[] = "/tmp/serialcomm-XXXXXX";
    const int fd = mkstemp(name);
    close(fd);
    path_ = name;
    std::ofstream file(path_);
    for (const std::string& line : lines) file << line << "\n";
    // Points the enumeration at this file. The destructor unsets the variable before removing the
    // file, so later tests never read a deleted table.
    setenv("UPDATETOOL_SERIALCOMM", path_.c_str(), 1);
  }
  ~TableFile() {
    unsetenv("UPDATETOOL_SERIALCOMM");
    fs::remove(path_);
  }

 private:
  std::string path_;
};

TEST(EnumerateComPorts, GivesUpAfterFiftyEntriesWithoutAPort) {
  std::vector<std::string> lines;
  // Sixty entries whose device names are never accepted, so no port is found.
  for (int i = 0; i < 60; ++i) {
    lines.push_back("/dev/ttyUSB" + std::to_string(i) + " COM" + std::to_string(i % 12 + 1) +
                    " /dev/null");
  }
  TableFile table(lines);
  testsupport::TraceFolder trace;
  // Flag 3 is COM4. Finding no port present afterwards shows that the enumeration clears flags set
  // before it.
  portPresent[3].store(true);  // left from an earlier enumeration
  EXPECT_EQ(enumerateComPorts(), 0);
  EXPECT_TRUE(presentPorts().empty());
  const std::string text = trace.text();
  EXPECT_NE(text.find("1.RegName: /dev/ttyUSB0  Value:COM1\r\n"), std::string::npos);
  EXPECT_NE(text.find("50.RegName: /dev/ttyUSB49  Value:COM2\r\n"), std::string::npos);
  // Entries are traced numbered from 1. The walk stops after the 50th entry without a port, so no
  // 51st line appears.
  EXPECT_EQ(text.find("51.RegName"), std::string::npos);
}

TEST(EnumerateComPorts, StopsOnceTwelvePortsAreFound) {
  std::vector<std::string> lines;
  for (int i = 0; i < 6; ++i) {
    lines.push_back("\\Device\\Serial" + std::to_string(i) + " COM" + std::to_string(i + 1) +
                    " /dev/null");
  }
  lines.push_back("/dev/ttyACM0 COM7 /dev/null");  // not counted, but walked past
  for (int i = 6; i < 12; ++i) {
    lines.push_back("\\Device\\Serial" + std::to_string(i) + " COM" + std::to_string(i + 1) +
                    " /dev/null");
  }
  lines.push_back("\\Device\\Serial12 COM12 /dev/null");  // the 14th entry is never read
  TableFile table(lines);
  testsupport::TraceFolder trace;
  // Thirteen entries are read, twelve accepted. The ACM entry is read but not counted.
  EXPECT_EQ(enumerateComPorts(), 12);
  EXPECT_EQ(presentPorts().size(), 12u);
  const std::string text = trace.text();
  // The thirteenth entry read gives the twelfth port, and the walk ends right after tracing it.
  EXPECT_NE(text.find("13.RegName: \\Device\\Serial11  Value:COM12\r\nCOM12 identified\r\n"),
            std::string::npos);
  EXPECT_EQ(text.find("14.RegName"), std::string::npos);
}

TEST(EnumerateComPorts, CutsNamesToTheTableBuffers) {
  // The cut leaves five digits after \Device\Serial, which passes.
  TableFile table(
      {"\\Device\\Serial1234567 COM2 /dev/null", "Serial1 COM3ABCDEFGHIJKLMNOP /dev/null"});
  testsupport::TraceFolder trace;
  EXPECT_EQ(enumerateComPorts(), 1);
  EXPECT_EQ(presentPorts(), (std::vector<int>{2}));
  // Worked: the device name is cut to 19 characters, "\Device\Serial12345", which passes. The port
  // name is cut to 14, "COM3ABCDEFGHIJ", which is not one of COM1 to COM12, so only COM2 is found.
  EXPECT_EQ(trace.text(),
            "1.RegName: \\Device\\Serial12345  Value:COM2\r\n"
            "COM2 identified\r\n"
            "2.RegName: Serial1  Value:COM3ABCDEFGHIJ\r\n");
}

TEST(EnumerateComPorts, FindsEveryPortOfTheTableDerivedFromTheSystem) {
  // A scratch tree laid out as the table derivation reads it: one folder per tty, each with a
  // device folder. ttyS0 also gets a type file.
  char name[] = "/tmp/systty-XXXXXX";
  const fs::path root = mkdtemp(name);
  for (const char* tty : {"ttyS0", "ttyUSB0", "ttyUSB1", "ttyACM0"}) {
    fs::create_directories(root / tty / "device");
  }
  std::ofstream(root / "ttyS0" / "type") << "4\n";
  clearPortFlags();
  int found = 0;
  // Every derived entry passes IdentifyComPort, and the four ports come out as COM1 to COM4.
  for (const auto& entry : platform::DeriveSerialDeviceTable(root.string())) {
    found += IdentifyComPort(entry.deviceName.c_str(), entry.portName.c_str()) ? 1 : 0;
  }
  EXPECT_EQ(found, 4);
  EXPECT_EQ(presentPorts(), (std::vector<int>{1, 2, 3, 4}));
  fs::remove_all(root);
}

}  // namespace
