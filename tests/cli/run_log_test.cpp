// The --log file's one-write append: whole lines from many writers, never
// through a link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/run_log.h"

namespace {

class RunLog : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("run-log-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

TEST_F(RunLog, FoldersAndLinksAreRefusedAPlainOrNewFileIsNot) {
  std::filesystem::create_directory(path("folder"));
  std::filesystem::create_symlink(path("target"), path("link"));
  std::ofstream(path("plain")) << "earlier line\n";
  EXPECT_NE(runLogRefusal(path("folder")).find("is a folder"), std::string::npos);
  EXPECT_NE(runLogRefusal(path("link")).find("symbolic link"), std::string::npos);
  EXPECT_EQ(runLogRefusal(path("plain")), "");
  EXPECT_EQ(runLogRefusal(path("new")), "");
}

// A link put in the file's place after the start is not followed either.
TEST_F(RunLog, AppendNeverFollowsALink) {
  std::filesystem::create_symlink(path("target"), path("link"));
  std::string error;
  EXPECT_FALSE(appendRunLogLine(path("link"), "{}", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(path("target")));
}

// A FIFO put at the path during the run: refused at once, as a folder is,
// instead of holding the end of the run until someone reads it.
TEST_F(RunLog, AFifoPutThereDuringTheRunIsRefusedWithoutWaiting) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
  std::string error;
  EXPECT_FALSE(appendRunLogLine(path("fifo"), "{}", &error));
  EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;
  EXPECT_NE(runLogRefusal(path("fifo")).find("is not a regular file"), std::string::npos);
}

TEST_F(RunLog, CreatedReadableByAllWritableByItsOwner) {
  const mode_t old = umask(022);
  std::string error;
  ASSERT_TRUE(appendRunLogLine(path("new.log"), "{\"a\":1}", &error)) << error;
  umask(old);
  struct stat info {};
  ASSERT_EQ(stat(path("new.log").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

// Processes writing long lines at the same moment: every line arrives whole.
TEST_F(RunLog, LinesOfWritersAtTheSameMomentStayWhole) {
  constexpr int kWriters = 8;
  constexpr int kLinesEach = 50;
  const std::string log = path("bench.log");
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const std::string line = std::string(3000, static_cast<char>('a' + w));
      std::string error;
      for (int i = 0; i < kLinesEach; ++i) {
        if (!appendRunLogLine(log, line, &error)) _exit(1);
      }
      _exit(0);
    }
    writers.push_back(pid);
  }
  for (pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::ifstream in(log);
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    ASSERT_EQ(line.size(), 3000u) << "line " << lines;
    EXPECT_EQ(line.find_first_not_of(line[0]), std::string::npos) << "line " << lines << " is torn";
  }
  EXPECT_EQ(lines, kWriters * kLinesEach);
}

}  // namespace
