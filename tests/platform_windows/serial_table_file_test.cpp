// The table file UPDATETOOL_SERIALCOMM names stands in for the registry,
// wherever it lies.
#include <gtest/gtest.h>

#include "platform/serial_device_table.h"
#include "temp_folder.h"

namespace platform {
namespace {

TEST(SerialTableFile, TakesThePlaceOfTheRegistry) {
  testsupport::TempFolder folder;
  const std::string path = folder.file("Ger\xC3\xA4te.txt");  // Geräte: a name beyond the ANSI code page
  ASSERT_TRUE(testsupport::WriteWhole(path,
                                      "# test table\r\n"
                                      "\\Device\\Serial0 COM1 \\\\.\\COM5\r\n"
                                      "\r\n"
                                      "\\Device\\VCP0 COM2 \\\\.\\COM9\r\n"));
  ::SetEnvironmentVariableW(L"UPDATETOOL_SERIALCOMM", Wide(path).c_str());
  const std::vector<SerialTableEntry> table = ReadSerialDeviceTable();
  ::SetEnvironmentVariableW(L"UPDATETOOL_SERIALCOMM", nullptr);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].deviceName, "\\Device\\Serial0");
  EXPECT_EQ(table[0].portName, "COM1");
  EXPECT_EQ(table[0].devicePath, "\\\\.\\COM5");
  EXPECT_EQ(table[1].deviceName, "\\Device\\VCP0");
  EXPECT_EQ(table[1].devicePath, "\\\\.\\COM9");
}

}  // namespace
}  // namespace platform
