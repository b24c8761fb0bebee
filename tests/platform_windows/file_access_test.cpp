// Files read by UTF-8 names, with offsets beyond 4 GiB.
#include "platform/file_access.h"

#include <gtest/gtest.h>

#include "temp_folder.h"
// After <windows.h>.
#include <winioctl.h>

namespace platform {
namespace {

// The UTF-8 name holds characters that a single-byte code page such as 1252 cannot hold.
// LookAtFile and OpenFileForReading must therefore take the path as UTF-8 for the file to be
// found.
TEST(FileAccess, NamesBeyondTheAnsiCodePage) {
  testsupport::TempFolder folder;
  const std::string path = folder.file("Pr\xC3\xBC" "fung-\xE6\x97\xA5\xE6\x9C\xAC.bin");  // Prüfung-日本
  ASSERT_TRUE(testsupport::WriteWhole(path, "content"));
  FileFacts facts;
  ASSERT_TRUE(LookAtFile(path, &facts));
  EXPECT_TRUE(facts.regular);
  EXPECT_EQ(facts.size, 7u);
  std::FILE* file = OpenFileForReading(path);
  ASSERT_NE(file, nullptr);
  // A read of up to eight bytes gets seven. The zero left in the last byte ends the text that
  // EXPECT_STREQ compares.
  char read[8] = {};
  EXPECT_EQ(std::fread(read, 1, sizeof read, file), 7u);
  std::fclose(file);
  EXPECT_STREQ(read, "content");

  // A folder is found but is not regular. A missing path makes LookAtFile return false and
  // OpenFileForReading return null.
  EXPECT_TRUE(LookAtFile(folder.path(), &facts));
  EXPECT_FALSE(facts.regular);
  EXPECT_FALSE(LookAtFile(folder.file("missing"), &facts));
  EXPECT_EQ(OpenFileForReading(folder.file("missing")), nullptr);
}

TEST(FileAccess, OffsetsBeyondFourGigabytes) {
  testsupport::TempFolder folder;
  const std::string path = folder.file("large.bin");
  // (5 << 30) + 17 = 5368709137. This lies past what a 32-bit offset can reach, so only 64-bit
  // seeking and size reporting can pass the checks below.
  constexpr uint64_t kFar = (uint64_t{5} << 30) + 17;
  {
    // Sparse where the system allows: only the last bytes take room.
    const HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD ignored = 0;
    ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER offset{};
    offset.QuadPart = static_cast<LONGLONG>(kFar);
    ASSERT_TRUE(::SetFilePointerEx(file, offset, nullptr, FILE_BEGIN));
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(file, "END", 3, &written, nullptr));
    ::CloseHandle(file);
  }
  FileFacts facts;
  ASSERT_TRUE(LookAtFile(path, &facts));
  // Writing the three bytes of "END" at kFar makes the size kFar + 3.
  EXPECT_EQ(facts.size, kFar + 3);
  std::FILE* file = OpenFileForReading(path);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(SeekFile(file, kFar));
  char tail[4] = {};
  EXPECT_EQ(std::fread(tail, 1, 3, file), 3u);
  EXPECT_STREQ(tail, "END");
  // UINT64_MAX lies beyond any signed 64-bit file position, so SeekFile is expected to report
  // failure.
  EXPECT_FALSE(SeekFile(file, UINT64_MAX));
  std::fclose(file);
}

}  // namespace
}  // namespace platform
