// "addifast.ini" read with the system's profile reader.
#include "platform/profile_file.h"

#include <gtest/gtest.h>

#include "support/profile_lookups.h"
#include "temp_folder.h"

namespace platform {
namespace {

// Joins the shared profile lines with CRLF into a file. It then runs the shared lookups against
// that file and against a path where no file exists.
TEST(ProfileFile, Lookups) {
  testsupport::TempFolder folder;
  const std::string path = folder.file("addifast.ini");
  std::string text;
  for (const char* line : testsupport::kProfileLines) text.append(line).append("\r\n");
  ASSERT_TRUE(testsupport::WriteWhole(path, text));
  testsupport::ExpectProfileLookups(path, folder.file("missing.ini"));
}

// A name without a folder is the working folder's file, not the Windows folder's.
TEST(ProfileFile, ANameWithoutAFolderIsTheWorkingFolders) {
  testsupport::TempFolder folder;
  ASSERT_TRUE(testsupport::WriteWhole(folder.file("here.ini"), "[Com1]\r\nComPortType=addidata\r\n"));
  // The previous working folder is restored straight after the read, before any check, so later
  // tests see the same working folder.
  wchar_t previous[MAX_PATH] = {};
  ::GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(::SetCurrentDirectoryW(Wide(folder.path()).c_str()));
  const std::string value = ReadProfileString("here.ini", "Com1", "ComPortType", "fastboot", 19);
  ::SetCurrentDirectoryW(previous);
  EXPECT_EQ(value, "addidata");
}

// The variable is cleared first so that the Windows folder is expected, and cleared again at the
// end so that no other test sees it.
TEST(AddifastPath, TheWindowsFolderUnlessTheEnvironmentNamesAFile) {
  ::SetEnvironmentVariableW(L"UPDATETOOL_ADDIFAST", nullptr);
  wchar_t windows[MAX_PATH] = {};
  const UINT length = ::GetWindowsDirectoryW(windows, MAX_PATH);
  EXPECT_EQ(AddifastPath(), Utf8(windows, length) + "\\addifast.ini");
  ::SetEnvironmentVariableW(L"UPDATETOOL_ADDIFAST", L"C:\\Prüfung\\my-addifast.ini");
  // The non-ASCII character of the wide variable comes back as its UTF-8 bytes.
  EXPECT_EQ(AddifastPath(), "C:\\Pr\xC3\xBC" "fung\\my-addifast.ini");
  ::SetEnvironmentVariableW(L"UPDATETOOL_ADDIFAST", nullptr);
}

}  // namespace
}  // namespace platform
