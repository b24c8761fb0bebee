/*
 * Exercises the per-channel log: the level and category filters of a debug sink on standard error
 * and of a file sink, a time stamp at the start of every written line, and the 199-character cut.
 * It also covers configuration from the DORALEX_LOG and DORALEX_LOG_FILE environment variables and
 * the places where the log file may be created. ChannelStream gives channel 0 a temporary file, so
 * a test can read back what the file sink wrote.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <cctype>
#include <string>

#include "doralex/frame/log.h"

namespace dlx {
namespace {

// Replaces every "hh:mm:ss:mmm :" time stamp by "<t>".
std::string markTimeStamps(const std::string& text) {
  // Digit positions in the shape are marked '0' and every other character must match exactly, so
  // "12:34:56:789 :abc" becomes "<t>abc".
  static const char kShape[] = "00:00:00:000 :";
  // Excludes the array's terminating null, giving 14.
  const std::size_t n = sizeof kShape - 1;
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool stamp = i + n <= text.size();
    for (std::size_t k = 0; stamp && k < n; ++k) {
      char c = text[i + k];
      // isdigit gets an unsigned char because passing it a negative char value is undefined.
      stamp = kShape[k] == '0' ? std::isdigit(static_cast<unsigned char>(c)) != 0 : c == kShape[k];
    }
    if (stamp) {
      out += "<t>";
      i += n;
    } else {
      out += text[i++];
    }
  }
  return out;
}

class ChannelStream : public testing::Test {
 protected:
  void SetUp() override {
    // tmpfile opens an anonymous read-write file, so written() can rewind and read it back.
    stream_ = std::tmpfile();
    ASSERT_NE(stream_, nullptr);
    SetChannelStream(0, stream_);
  }
  void TearDown() override {
    // Detaches the stream before closing it, so the library keeps no closed FILE for channel 0.
    SetChannelStream(0, nullptr);
    std::fclose(stream_);
  }
  std::string written() {
    // Flushes what the library wrote and rereads from the start, so each call returns everything
    // written so far.
    std::fflush(stream_);
    std::rewind(stream_);
    std::string text;
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream_)) > 0) text.append(buffer, n);
    return text;
  }
  static void fileSink(int32_t level, uint16_t categories) {
    // Turns only the file sink on, with the given level limit and category mask.
    SetLogSettings({0, 0, 0, 1, level, categories});
  }
  std::FILE* stream_ = nullptr;
};

TEST(Log, OffByDefaultAndFormatsNothing) {
  EXPECT_EQ(GetLogSettings().debugOn, 0);
  EXPECT_EQ(GetLogSettings().fileOn, 0);
  testing::internal::CaptureStderr();
  // Formatting this would read through an invalid pointer: with both sinks off
  // the call must return before it formats anything.
  LogMessage(0, 1, kLogUpdate, "%s", reinterpret_cast<const char*>(8));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ChannelStream, LevelAndCategoryFilters) {
  fileSink(2, kLogUpdate | kLogSerial);
  struct Case {
    int32_t level;
    uint16_t category;
    bool written;
  } cases[] = {
      {3, kLogUpdate, false}, {2, kLogUpdate, true}, {1, kLogSerial, true},
      {1, kLogBfb, false},    {1, kLogContainer, false},
  };
  std::string expected;
  // With level limit 2 and mask Update|Serial, the level-3 message is dropped, and so are Bfb and
  // Container at level 1.
  for (const Case& c : cases) {
    std::string text = 'L' + std::to_string(c.level) + 'C' + std::to_string(c.category) + '\n';
    LogMessage(0, c.level, c.category, "%s", text.c_str());
    if (c.written) expected += text;
  }
  std::string out = markTimeStamps(written());
  std::string stamped;
  for (std::size_t start = 0; start < expected.size();) {
    // Every expected piece ends in '\n', so find never returns npos here.
    std::size_t end = expected.find('\n', start) + 1;
    stamped += "<t>" + expected.substr(start, end - start);
    start = end;
  }
  EXPECT_EQ(out, stamped);
}

TEST_F(ChannelStream, TimeStampStartsEveryLine) {
  fileSink(3, 0xF);
  LogMessage(0, 1, kLogUpdate, "abc");
  // "abc" ended without a newline, so "def\n" continues that line and gets no stamp of its own.
  LogMessage(0, 1, kLogUpdate, "def\n");
  LogMessage(0, 1, kLogUpdate, "next\n");
  EXPECT_EQ(markTimeStamps(written()), "<t>abcdef\n<t>next\n");
}

TEST_F(ChannelStream, MessagesAreCutAt199Characters) {
  fileSink(3, 0xF);
  std::string longText(500, 'z');
  LogMessage(0, 1, kLogUpdate, "%s", longText.c_str());
  EXPECT_EQ(markTimeStamps(written()), "<t>" + std::string(199, 'z'));
}

TEST_F(ChannelStream, ChannelWithoutStreamWritesNothing) {
  fileSink(3, 0xF);
  // Channel 1 has no stream, and channel 0's file stays empty.
  LogMessage(1, 1, kLogUpdate, "elsewhere\n");
  EXPECT_EQ(written(), "");
}

TEST(Log, DebugSinkGoesToStandardErrorWithoutTimeStamp) {
  SetLogSettings({1, 1, kLogBfb, 0, 0, 0});
  testing::internal::CaptureStderr();
  LogMessage(0, 1, kLogBfb, "BFB : opening comport\n");
  // Level 2 exceeds the debug level of 1 and Serial is outside the mask, so only the first line
  // reaches stderr.
  LogMessage(0, 2, kLogBfb, "too detailed\n");
  LogMessage(0, 1, kLogSerial, "other category\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "BFB : opening comport\n");
}

TEST(Log, EnvironmentSwitchTurnsTheSinksOn) {
  // Here "2:0x5" gives debug level 2 and categories 0x5, and leaves the file sink off.
  setenv("DORALEX_LOG", "2:0x5", 1);
  ConfigureLogFromEnvironment();
  unsetenv("DORALEX_LOG");
  LogSettings s = GetLogSettings();
  EXPECT_EQ(s.debugOn, 1);
  EXPECT_EQ(s.debugLevel, 2);
  EXPECT_EQ(s.debugCategories, 0x5);
  EXPECT_EQ(s.fileOn, 0);
}

// The log file may be asked for by a root run: it is written only into a
// folder no other user may write to, never through a link.
TEST(Log, TheLogFileIsWrittenOnlyWhereNobodyElseCanPlantIt) {
  char base[] = "/tmp/logfile-XXXXXX";
  ASSERT_NE(mkdtemp(base), nullptr);
  const std::string root = base;
  const struct {
    const char* name;
    mode_t folderMode;
    bool plantLink;
    bool written;
  } cases[] = {
      {"private folder", 0700, false, true},
      {"folder others may write to", 0777, false, false},
      {"folder the group may write to", 0770, false, false},
      {"link planted at the file's name", 0700, true, false},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = root + "/" + std::to_string(index++);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // chmod sets the exact mode, which mkdir would have narrowed by the umask.
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    const std::string victim = root + "/victim" + std::to_string(index);
    std::FILE* original = std::fopen(victim.c_str(), "w");
    ASSERT_NE(original, nullptr);
    std::fputs("keep", original);
    std::fclose(original);
    if (c.plantLink) {
      // Plants a link under the log file's name that points at a file which must keep its
      // contents.
      ASSERT_EQ(symlink(victim.c_str(), (folder + "/update.ch0.log").c_str()), 0);
    }

    // Each case starts with no stream on channel 0, so whatever is found afterwards comes from
    // this case's configuration.
    SetChannelStream(0, nullptr);
    setenv("DORALEX_LOG", "1", 1);
    setenv("DORALEX_LOG_FILE", (folder + "/update").c_str(), 1);
    ConfigureLogFromEnvironment();
    unsetenv("DORALEX_LOG");
    unsetenv("DORALEX_LOG_FILE");
    LogMessage(0, 1, kLogUpdate, "step\n");
    struct stat info {};
    // lstat does not follow links, so a planted link counts as not written even though it still
    // exists.
    EXPECT_EQ(lstat((folder + "/update.ch0.log").c_str(), &info) == 0 && S_ISREG(info.st_mode), c.written);
    std::FILE* kept = std::fopen(victim.c_str(), "r");
    ASSERT_NE(kept, nullptr);
    char text[16] = {};
    // Exactly the four bytes of "keep" must come back, meaning nothing was written through the
    // link.
    EXPECT_EQ(std::fread(text, 1, sizeof text - 1, kept), 4u);
    std::fclose(kept);
    EXPECT_STREQ(text, "keep");
  }
  SetChannelStream(0, nullptr);
  // Restores default settings, so later tests see both sinks off.
  SetLogSettings({});
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace dlx
