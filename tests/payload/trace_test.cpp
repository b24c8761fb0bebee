// The trace file: only when it already exists, overwritten per run, texts
// written exactly as given.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cctype>
#include <string_view>

#include "host/trace.h"
#include "payload_test_support.h"

namespace {

// '#' stands for a digit and '@' for one or more letters; all else is literal.
bool likePattern(std::string_view text, std::string_view pattern) {
  size_t t = 0;
  for (char p : pattern) {
    if (p == '@') {
      const size_t start = t;
      while (t < text.size() && std::isalpha(static_cast<unsigned char>(text[t]))) ++t;
      if (t == start) return false;
    } else if (t >= text.size() || (p == '#' ? !std::isdigit(static_cast<unsigned char>(text[t])) : text[t] != p)) {
      return false;
    } else {
      ++t;
    }
  }
  return t == text.size();
}

constexpr const char* kVersionLine = "R10/R11/R12/R12X UpdateTool Version Nr. 1.03\r\n";

TEST(Trace, StaysOffWithoutTheFile) {
  ScratchDirectory dir;
  EXPECT_FALSE(startTrace());
  EXPECT_FALSE(traceEnabled());
  traceLine("nothing");
  traceTimedLine("nothing");
  EXPECT_FALSE(std::filesystem::exists("QuorTest.txt"));
}

TEST(Trace, OverwritesTheOldTraceWithTheHeaderOfThisRun) {
  ScratchDirectory dir;
  writeBytes("QuorTest.txt", std::vector<uint8_t>(5000, 'x'));
  ASSERT_TRUE(startTrace());
  EXPECT_TRUE(traceEnabled());
  const std::string text = readText("QuorTest.txt");
  EXPECT_TRUE(likePattern(text, "@, @ ##,  ####   ##:##\r\n" + std::string(kVersionLine))) << text;
  EXPECT_EQ(std::string(kVersionLine).size(), 46u);
}

TEST(Trace, WritersAppendTheirTextsAsGiven) {
  ScratchDirectory dir;
  writeBytes("QuorTest.txt", {});
  ASSERT_TRUE(startTrace());
  const size_t header = readText("QuorTest.txt").size();
  traceAppend("decryption failed!");
  traceAppend("Binary File Length: %d Bytes\r\n", 1234);
  traceLine("Language: English");
  traceTimedLine("OnClose");
  const std::string written = readText("QuorTest.txt").substr(header);
  EXPECT_TRUE(likePattern(written,
                          "decryption failed!Binary File Length: 1234 Bytes\r\n"
                          "Language: English\r\n"
                          "\r\n##:##:## OnClose\r\n"))
      << written;
}

// A file of the trace's name that is not a regular file of ours: the run goes
// on untraced, and whatever stands there is neither followed, written nor
// waited on.
struct PlantedTrace {
  const char* name;
  // Plants "QuorTest.txt" next to "victim" (5 bytes "keep!"); false to skip.
  bool (*plant)();
};

bool plantLink() { return symlink("victim", "QuorTest.txt") == 0; }
bool plantFifo() { return mkfifo("QuorTest.txt", 0600) == 0; }
bool plantOtherUsersFile() {
  writeBytes("QuorTest.txt", std::vector<uint8_t>(3, 'o'));
  return geteuid() == 0 ? chown("QuorTest.txt", 65534, 65534) == 0 : false;
}

TEST(Trace, PlantedFilesAreLeftAloneAndTheRunIsNotTraced) {
  const PlantedTrace cases[] = {
      {"symbolic link to another file", plantLink},
      {"FIFO (would hang a blocking open)", plantFifo},
      {"another user's file (needs root to plant)", plantOtherUsersFile},
  };
  for (const PlantedTrace& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    writeBytes("victim", {'k', 'e', 'e', 'p', '!'});
    if (!c.plant()) continue;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(startTrace());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("QuorTest.txt"), std::string::npos) << said;
    EXPECT_NE(said.find("not traced"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    traceLine("must go nowhere");
    traceAppend("nor this");
    EXPECT_EQ(readText("victim"), "keep!");
    struct stat info {};
    ASSERT_EQ(lstat("QuorTest.txt", &info), 0);
    if (S_ISREG(info.st_mode)) {
      EXPECT_EQ(readText("QuorTest.txt"), "ooo");
    }
  }
}

}  // namespace
