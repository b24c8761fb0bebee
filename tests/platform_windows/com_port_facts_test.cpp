// What the system tells of its COM ports: the registry's table of serial
// devices, the device behind a COM name, and why a port cannot be opened.
// Wine lists the COM ports of its Ports key in the table (COM1 to COM12 here,
// and COM13 for the machine's own first serial port, which is never opened).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "peer_control.h"
#include "platform/device_identity.h"
#include "platform/device_open_diagnosis.h"
#include "platform/serial_device.h"
#include "platform/serial_device_details.h"
#include "platform/serial_device_table.h"
#include "platform/windows/wide_text.h"

namespace platform {
namespace {

using ::testing::HasSubstr;

TEST(SerialCommTable, ComesFromTheRegistryWithoutTheVariable) {
  ::SetEnvironmentVariableW(L"UPDATETOOL_SERIALCOMM", nullptr);
  const std::vector<SerialTableEntry> table = ReadSerialDeviceTable();
  for (int port = 1; port <= 2; ++port) {
    SCOPED_TRACE(port);
    const std::string name = "COM" + std::to_string(port);
    const auto entry = std::find_if(table.begin(), table.end(),
                                    [&](const SerialTableEntry& e) { return e.portName == name; });
    ASSERT_NE(entry, table.end());
    EXPECT_EQ(entry->deviceName, "\\Device\\Serial" + std::to_string(port - 1));
    EXPECT_EQ(entry->devicePath, "\\\\.\\" + name);
  }
}

TEST(DeviceIdentity, TheDeviceObjectBehindAComName) {
  const DeviceIdentity com1 = IdentifyDevicePath(testsupport::kDataPort);
  EXPECT_TRUE(com1.known);
  EXPECT_EQ(com1.node, "\\Device\\Serial0");
  EXPECT_EQ(com1.number, 0u);
  EXPECT_EQ(IdentifyDevicePath(testsupport::kDataPort), com1);  // the same device, looked at again
  EXPECT_NE(IdentifyDevicePath(testsupport::kControlPort), com1);
  EXPECT_FALSE(IdentifyDevicePath(testsupport::kNoSuchPort).known);
  // Wine's ports hang off no bus Plug and Play knows: nothing more to tell, and no failure.
  const SerialDeviceDetails details = DescribeSerialDevice(testsupport::kDataPort);
  EXPECT_EQ(details.usbVendor, "");
  EXPECT_EQ(details.usbSerial, "");
}

TEST(OpenDiagnosis, SaysWhyAPortCannotBeOpened) {
  testsupport::PeerControl peer;  // holds COM2 itself
  ASSERT_TRUE(peer.ok());
  EXPECT_EQ(describeOpenFailure(testsupport::kDataPort), "");  // it opens now
  {
    auto held = SerialDevice::open(testsupport::kDataPort, nullptr);
    ASSERT_NE(held, nullptr);
    EXPECT_THAT(describeOpenFailure(testsupport::kDataPort),
                ::testing::StartsWith("COM1: the port is in use by UpdateTool"));
  }
  const std::string missing = describeOpenFailure(testsupport::kNoSuchPort);
  EXPECT_THAT(missing, ::testing::StartsWith("COM40: "));
  EXPECT_THAT(missing, HasSubstr("There is no such port now"));
}

}  // namespace
}  // namespace platform
