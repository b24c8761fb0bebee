// "addifast.ini" read with the system's profile reader.
#include "platform/profile_file.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace platform {
namespace {

TEST(ProfileFile, Lookups) {
  testsupport::TempFolder folder;
  const std::string path = folder.file("addifast.ini");
  ASSERT_TRUE(testsupport::WriteWhole(path,
                                      "; comment\r\n"
                                      "[General]\r\n"
                                      "ComPortType=wrong section\r\n"
                                      "[com2]\r\n"
                                      "  comporttype =  AddiData  \r\n"
                                      "[Com3]\r\n"
                                      "Other=1\r\n"
                                      "ComPortType=\"fastboot\"\r\n"
                                      "ComPortType=second\r\n"
                                      "[Com4]\r\n"
                                      "ComPortType=a-card-type-longer-than-nineteen\r\n"));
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
    EXPECT_EQ(ReadProfileString(path, c.section, c.key, "default", 19), c.expected);
  }
  EXPECT_EQ(ReadProfileString(folder.file("missing.ini"), "Com1", "ComPortType", "fastboot", 19), "fastboot");
  EXPECT_EQ(ReadProfileString(path, "Com1", "ComPortType", "a-long-default-value", 6), "a-long");
}

// A name without a folder is the working folder's file, not the Windows folder's.
TEST(ProfileFile, ANameWithoutAFolderIsTheWorkingFolders) {
  testsupport::TempFolder folder;
  ASSERT_TRUE(testsupport::WriteWhole(folder.file("here.ini"), "[Com1]\r\nComPortType=addidata\r\n"));
  wchar_t previous[MAX_PATH] = {};
  ::GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(::SetCurrentDirectoryW(Wide(folder.path()).c_str()));
  const std::string value = ReadProfileString("here.ini", "Com1", "ComPortType", "fastboot", 19);
  ::SetCurrentDirectoryW(previous);
  EXPECT_EQ(value, "addidata");
}

TEST(AddifastPath, TheWindowsFolderUnlessTheEnvironmentNamesAFile) {
  ::SetEnvironmentVariableW(L"UPDATETOOL_ADDIFAST", nullptr);
  wchar_t windows[MAX_PATH] = {};
  const UINT length = ::GetWindowsDirectoryW(windows, MAX_PATH);
  EXPECT_EQ(AddifastPath(), Utf8(windows, length) + "\\addifast.ini");
  ::SetEnvironmentVariableW(L"UPDATETOOL_ADDIFAST", L"C:\\Prüfung\\my-addifast.ini");
  EXPECT_EQ(AddifastPath(), "C:\\Pr\xC3\xBC" "fung\\my-addifast.ini");
  ::SetEnvironmentVariableW(L"UPDATETOOL_ADDIFAST", nullptr);
}

}  // namespace
}  // namespace platform
