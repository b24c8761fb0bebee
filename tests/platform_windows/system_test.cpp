// What the program asks of the system: its version, its words for an error,
// the calendar time, the program's own file, the priority of a thread, and
// the lines typed at standard input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "helper_process.h"
#include "platform/file_access.h"
#include "platform/program_file.h"
#include "platform/system_description.h"
#include "platform/system_error.h"
#include "platform/system_time.h"
#include "platform/terminal.h"
#include "platform/thread_priority.h"
#include "platform/windows/wide_text.h"

namespace platform {
namespace {

TEST(SystemDescription, TheVersionTheKernelTells) {
  const SystemDescription system = DescribeSystem();
  EXPECT_EQ(system.name, "Windows");
  EXPECT_GE(system.major, 6);
  EXPECT_EQ(system.release.rfind(std::to_string(system.major) + "." + std::to_string(system.minor) + ".", 0), 0u)
      << system.release;
  EXPECT_TRUE(std::regex_match(system.release, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << system.release;
}

TEST(SystemError, TheSystemsWordsWithoutLineEndOrFullStop) {
  const std::string text = SystemErrorText(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(text.empty());
  EXPECT_THAT(text, ::testing::Not(::testing::EndsWith(".")));
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(SystemErrorText(0x7FFFFFF0), "error 2147483632");  // a number without words
}

// The C library's time zone from TZ, standard and daylight time alike.
TEST(SystemTime, TheOffsetIncludesDaylightSaving) {
  ::_putenv("TZ=EST5EDT");
  ::_tzset();
  std::tm noon{};
  noon.tm_year = 2024 - 1900;
  noon.tm_mday = 15;
  noon.tm_hour = 12;
  const std::time_t january = ::_mkgmtime(&noon);
  noon.tm_mon = 6;
  const std::time_t july = ::_mkgmtime(&noon);
  EXPECT_EQ(UtcOffsetMinutes(january), -300);
  EXPECT_EQ(UtcOffsetMinutes(july), -240);
  std::tm local{};
  ASSERT_TRUE(LocalTime(july, &local));
  EXPECT_EQ(local.tm_hour, 8);
  EXPECT_EQ(local.tm_isdst, 1);
  std::tm utc{};
  ASSERT_TRUE(UtcTime(july, &utc));
  EXPECT_EQ(utc.tm_hour, 12);
  ::_putenv("TZ=");
  ::_tzset();
}

TEST(ProgramFile, ThisProgramsOwnFile) {
  const std::string path = OwnProgramFile();
  EXPECT_THAT(path, ::testing::EndsWith("\\platform_windows_tests.exe"));
  FileFacts facts;
  ASSERT_TRUE(LookAtFile(path, &facts));
  EXPECT_TRUE(facts.regular);
  EXPECT_GT(facts.size, 0u);
}

TEST(ThreadPriority, AsAsked) {
  const std::pair<ThreadPriority, int> levels[] = {{ThreadPriority::AboveNormal, THREAD_PRIORITY_ABOVE_NORMAL},
                                                   {ThreadPriority::Highest, THREAD_PRIORITY_HIGHEST},
                                                   {ThreadPriority::Normal, THREAD_PRIORITY_NORMAL}};
  for (const auto& [priority, level] : levels) {
    SetCurrentThreadPriority(priority);
    EXPECT_EQ(::GetThreadPriority(::GetCurrentThread()), level);
  }
}

UPDATETOOL_HELPER(ReadLines) {
  // Exit code: the number of lines, with a line "first" first and "Gr\xC3\xBC\xC3\x9F" second.
  std::string line;
  int count = 0;
  bool expected = !StandardInputIsTerminal();
  while (ReadStandardInputLine(&line)) {
    if (count == 0) expected = expected && line == "first";
    if (count == 1) expected = expected && line == "Gr\xC3\xBC\xC3\x9F";
    if (count == 2) expected = expected && line == "";
    if (count == 3) expected = expected && line == "last without end";
    ++count;
  }
  return expected ? count : 100 + count;
}

TEST(Terminal, LinesOfStandardInputWithoutTheirLineEnds) {
  // CR LF and LF line ends, an empty line, and a last line without an end.
  const std::string input = "first\r\nGr\xC3\xBC\xC3\x9F\n\r\nlast without end";
  testsupport::HelperProcess reader("ReadLines", {}, &input);
  ASSERT_TRUE(reader.started());
  EXPECT_EQ(reader.wait(10000), 4);
}

}  // namespace
}  // namespace platform
