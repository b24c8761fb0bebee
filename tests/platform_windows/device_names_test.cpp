// How ports, their kernel objects and the USB devices behind them are named.
#include <gtest/gtest.h>

#include "platform/device_identity.h"
#include "platform/windows/port_names.h"
#include "platform/windows/usb_instance_id.h"

namespace platform {
namespace {

// Each case gives the expected fields of ReadUsbInstanceId. The cases show that hex digits come
// back lowercased ("067B" gives "067b", "ABCD" gives "abcd") while the serial keeps its case, and
// that the "USB\\VID_..&PID_" prefix is matched in any case. An instance part holding '&' gives an
// empty serial, and "&MI_01" marks an interface. A non-USB id, a vendor of fewer than four digits,
// or a missing VID/PID leaves every field empty.
TEST(UsbInstanceId, VendorProductAndSerialNumber) {
  struct Case {
    const char* id;
    bool usb;
    bool interface;
    const char* vendor;
    const char* product;
    const char* serial;
  };
  const Case cases[] = {
      {"USB\\VID_0403&PID_6001\\A1B2C3D4", true, false, "0403", "6001", "A1B2C3D4"},
      {"USB\\VID_067B&PID_2303\\5&2C1F3B7&0&2", true, false, "067b", "2303", ""},  // no serial: made up
      {"USB\\VID_1234&PID_ABCD&MI_01\\6&1A2B&0&0001", true, true, "1234", "abcd", ""},
      {"usb\\vid_22b8&pid_2d66\\ZY22", true, false, "22b8", "2d66", "ZY22"},
      {"FTDIBUS\\VID_0403+PID_6001+A1B2C3D4A\\0000", false, false, "", "", ""},  // the port, not the device
      {"ACPI\\PNP0501\\1", false, false, "", "", ""},
      {"USB\\VID_04&PID_6001\\X", false, false, "", "", ""},  // not four digits
      {"USB\\ROOT_HUB30\\4&1", false, false, "", "", ""},
      {"", false, false, "", "", ""},
  };
  for (const Case& c : cases) {
    // All the cases share one test, so each mismatch is reported with the id that caused it.
    SCOPED_TRACE(c.id);
    const UsbInstanceId id = ReadUsbInstanceId(c.id);
    EXPECT_EQ(id.usb, c.usb);
    EXPECT_EQ(id.interface, c.interface);
    EXPECT_EQ(id.vendor, c.vendor);
    EXPECT_EQ(id.product, c.product);
    EXPECT_EQ(id.serial, c.serial);
  }
}

// DosDeviceName drops a leading "\\\\.\\" or "\\\\?\\" and gives "" for a path through a folder.
// PortObjectName upper-cases the port, puts it after "Global\\UpdateTool." and adds an optional
// suffix after a dot. The port lock uses the ".Run" suffix.
TEST(PortNames, OneNamePerPortHoweverThePathIsWritten) {
  EXPECT_EQ(DosDeviceName("\\\\.\\COM12"), "COM12");
  EXPECT_EQ(DosDeviceName("\\\\?\\COM3"), "COM3");
  EXPECT_EQ(DosDeviceName("COM4"), "COM4");
  EXPECT_EQ(DosDeviceName("C:\\ports\\COM4"), "");
  EXPECT_EQ(PortObjectName("\\\\.\\com12"), L"Global\\UpdateTool.COM12");
  EXPECT_EQ(PortObjectName("COM12", "Run"), L"Global\\UpdateTool.COM12.Run");
  // A kernel object's name holds no backslash after its namespace.
  EXPECT_EQ(PortObjectName("\\\\.\\GLOBALROOT\\Device\\VCP0"), L"Global\\UpdateTool.GLOBALROOT/DEVICE/VCP0");
}

// DescribeIdentity gives "no device" while known is false, and the node alone while physicalDevice
// is empty. When both are set it gives "node (physicalDevice)".
TEST(DeviceIdentity, DescribedForTheOwner) {
  DeviceIdentity identity;
  EXPECT_EQ(DescribeIdentity(identity), "no device");
  identity.known = true;
  identity.node = "\\Device\\Serial0";
  EXPECT_EQ(DescribeIdentity(identity), "\\Device\\Serial0");
  identity.node = "\\Device\\VCP0";
  identity.physicalDevice = "USB\\VID_0403&PID_6001\\A1B2";
  EXPECT_EQ(DescribeIdentity(identity), "\\Device\\VCP0 (USB\\VID_0403&PID_6001\\A1B2)");
}

}  // namespace
}  // namespace platform
