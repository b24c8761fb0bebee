// The lock files that let several runs share a machine: the per-port run lock
// and the system-wide named mutex, each between two processes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/program_end.h"
#include "platform/named_mutex.h"
#include "platform/linux/lock_files.h"
#include "platform/port_lock.h"
#include "platform/linux/runtime_lock_dir.h"
#include "private_bus.h"

namespace platform {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

class LockFiles : public testing::Test {
 protected:
  void SetUp() override { setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1); }
  TempDir dir_;
};

TEST_F(LockFiles, TheFolderIsTheRuntimeDirectoryOrAPrivateOneInTmp) {
  EXPECT_EQ(RuntimeLockDirectory(), (dir_.path() / "updatetool").string());
  struct stat info {};
  ASSERT_EQ(stat((dir_.path() / "updatetool").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(RuntimeLockFolder().path, "/tmp/updatetool-" + std::to_string(geteuid()));
  EXPECT_EQ(LockFileName("/dev/pts/7"), "dev-pts-7");
}

// A private folder someone else prepared is not used, and the user is told.
TEST_F(LockFiles, APrivateFolderThatIsNotTheUsersOwnIsRefused) {
  struct Case {
    const char* name;
    const char* expected;  // part of the refusal; nullptr when the folder is fit
    bool (*prepare)(const std::string& path);
  };
  const Case cases[] = {
      {"made here", nullptr, [](const std::string&) { return true; }},
      {"ours and closed", nullptr, [](const std::string& p) { return mkdir(p.c_str(), 0700) == 0; }},
      {"open to others", "open to other users", [](const std::string& p) { return mkdir(p.c_str(), 0777) == 0 && chmod(p.c_str(), 0777) == 0; }},
      {"group may enter", "open to other users", [](const std::string& p) { return mkdir(p.c_str(), 0750) == 0; }},
      {"a plain file", "is not a folder", [](const std::string& p) { return std::ofstream(p).good(); }},
      {"a link to our own folder", "is not a folder",
       [](const std::string& p) { return mkdir((p + "-target").c_str(), 0700) == 0 && symlink((p + "-target").c_str(), p.c_str()) == 0; }},
      {"another user's (needs root)", "belongs to another user",
       [](const std::string& p) { return geteuid() == 0 && mkdir(p.c_str(), 0700) == 0 && chown(p.c_str(), 65534, 65534) == 0; }},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir_.path() / ("folder" + std::to_string(index++))).string();
    if (!c.prepare(path)) continue;
    const LockFolder folder = CheckedPrivateFolder(path);
    EXPECT_EQ(folder.path, path);
    if (c.expected == nullptr) {
      EXPECT_EQ(folder.refusal, "");
    } else {
      EXPECT_THAT(folder.refusal, HasSubstr(c.expected));
      EXPECT_THAT(folder.refusal, HasSubstr(path));
    }
  }
}

TEST_F(LockFiles, TheLockFileFollowsTheSerialPortConvention) {
  EXPECT_EQ(PortLockFileName("/dev/ttyUSB0"), "LCK..ttyUSB0");
  EXPECT_EQ(PortLockFileName("/dev/pts/7"), "LCK..pts-7");

  const std::string device = (dir_.path() / "ttyUSB0").string();
  std::unique_ptr<PortLock> lock = AcquirePortLockIn(dir_.path().string(), device, nullptr);
  ASSERT_TRUE(lock);
  EXPECT_EQ(lock->systemName(), (dir_.path() / PortLockFileName(device)).string());
  struct stat info {};
  ASSERT_EQ(lstat(lock->systemName().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  std::stringstream text;
  text << std::ifstream(lock->systemName()).rdbuf();
  char expected[16];
  std::snprintf(expected, sizeof expected, "%10d\n", static_cast<int>(getpid()));
  EXPECT_EQ(text.str(), expected);
  const std::string file = lock->systemName();
  lock.reset();
  EXPECT_FALSE(std::filesystem::exists(file)) << "the lock file stays after the run";
}

TEST_F(LockFiles, ASecondRunOnTheSamePortIsRefusedAndToldWhoHasIt) {
  const std::string folder = dir_.path().string();
  const std::string device = (dir_.path() / "ttyUSB0").string();
  std::ofstream(device) << "";
  std::filesystem::create_symlink(device, dir_.path() / "phone");

  std::unique_ptr<PortLock> first = AcquirePortLockIn(folder, device, nullptr);
  ASSERT_TRUE(first);
  PortHolder holder;
  // The same device under another name is the same port.
  EXPECT_FALSE(AcquirePortLockIn(folder, (dir_.path() / "phone").string(), &holder));
  std::string ownName;
  std::getline(std::ifstream("/proc/self/comm"), ownName);
  EXPECT_EQ(holder.processId, getpid());
  EXPECT_EQ(holder.processName, ownName);

  // Another device is free.
  EXPECT_TRUE(AcquirePortLockIn(folder, (dir_.path() / "ttyUSB1").string(), nullptr));

  first.reset();
  EXPECT_TRUE(AcquirePortLockIn(folder, device, &holder));
}

// A file left by a run that died names a process that is gone: it is stale
// and replaced. A file that is not a plain lock file is left alone.
TEST_F(LockFiles, StaleLockFilesAreReplacedAndOddOnesLeftAlone) {
  const std::string folder = dir_.path().string();
  const std::string device = (dir_.path() / "ttyUSB0").string();
  const std::string file = folder + "/" + PortLockFileName(device);
  const pid_t child = fork();
  if (child == 0) {
    // Ends without releasing anything, as a killed run would.
    std::unique_ptr<PortLock> lock = AcquirePortLockIn(folder, device, nullptr);
    _exit(lock ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_TRUE(AcquirePortLockIn(folder, device, nullptr)) << "the dead run's lock was not replaced";

  // A link planted under the lock's name is neither followed nor replaced.
  const std::string victim = folder + "/victim";
  std::ofstream(victim) << "keep";
  ASSERT_EQ(symlink(victim.c_str(), file.c_str()), 0);
  EXPECT_FALSE(AcquirePortLockIn(folder, device, nullptr));
  std::stringstream kept;
  kept << std::ifstream(victim).rdbuf();
  EXPECT_EQ(kept.str(), "keep");
  EXPECT_TRUE(std::filesystem::is_symlink(file));
}

// Lock files other programs left or hold: the first number is the process
// id, whatever follows it; a file without one is being written, unless old.
TEST_F(LockFiles, AFileIsJudgedByTheProcessItsFirstNumberNames) {
  const std::string folder = dir_.path().string();
  const std::string device = (dir_.path() / "ttyS4").string();
  const std::string file = folder + "/" + PortLockFileName(device);
  const pid_t gone = [] {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
  }();
  char live[64], liveNamed[64], deadNamed[64];
  std::snprintf(live, sizeof live, "%10d\n", static_cast<int>(getpid()));
  std::snprintf(liveNamed, sizeof liveNamed, "%10d minicom root\n", static_cast<int>(getpid()));
  std::snprintf(deadNamed, sizeof deadNamed, "%10d minicom root\n", static_cast<int>(gone));
  struct Row {
    const char* name;
    std::string text;
    bool old;   // written long ago
    bool held;  // the port stays another's; the file is kept
  };
  const Row rows[] = {
      {"a live process", live, false, true},
      {"a live terminal program's \"PID name user\"", liveNamed, false, true},
      {"a dead terminal program's \"PID name user\"", deadNamed, false, false},
      {"no number, being written", "", false, true},
      {"no number, left long ago", "", true, false},
      {"a number run into a word", "4711minicom\n", true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::ofstream(file) << row.text;
    if (row.old) {
      const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
      std::filesystem::last_write_time(file, longAgo);
    }
    PortHolder holder;
    std::unique_ptr<PortLock> lock = AcquirePortLockIn(folder, device, &holder);
    EXPECT_EQ(lock == nullptr, row.held);
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    if (row.held) {
      EXPECT_EQ(text.str(), row.text) << "another's file was touched";
      if (!row.text.empty()) {
        EXPECT_EQ(holder.processId, getpid());
      }
    } else {
      char ours[16];
      std::snprintf(ours, sizeof ours, "%10d\n", static_cast<int>(getpid()));
      EXPECT_EQ(text.str(), ours);
    }
    lock.reset();
    std::filesystem::remove(file);
  }
}

// Runs that find the same stale file at the same moment: one takes the port,
// the others find it held, and no run's fresh file is removed under it.
TEST_F(LockFiles, ManyRunsTakingOverOneStaleFileLeaveOneHolder) {
  const std::string folder = dir_.path().string();
  const std::string device = (dir_.path() / "ttyACM0").string();
  const std::string file = folder + "/" + PortLockFileName(device);
  constexpr int kRuns = 8;
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  for (int round = 0; round < 5; ++round) {
    std::ofstream(file) << gone << " gone root\n";
    int go[2], done[2], release[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(done), 0);
    ASSERT_EQ(pipe(release), 0);
    std::vector<pid_t> runs;
    for (int i = 0; i < kRuns; ++i) {
      const pid_t child = fork();
      if (child == 0) {
        char c;
        (void)!read(go[0], &c, 1);
        std::unique_ptr<PortLock> lock = AcquirePortLockIn(folder, device, nullptr);
        const char answer = lock ? 'y' : 'n';
        (void)!write(done[1], &answer, 1);
        // Held until the parent has counted every answer.
        (void)!read(release[0], &c, 1);
        _exit(0);
      }
      runs.push_back(child);
    }
    const std::string start(kRuns, 'g');
    ASSERT_EQ(write(go[1], start.data(), start.size()), kRuns);
    int holders = 0;
    for (int i = 0; i < kRuns; ++i) {
      char answer = 0;
      ASSERT_EQ(read(done[0], &answer, 1), 1);
      holders += answer == 'y';
    }
    EXPECT_EQ(holders, 1) << "round " << round;
    ASSERT_EQ(write(release[1], start.data(), start.size()), kRuns);
    for (pid_t child : runs) waitpid(child, nullptr, 0);
    for (int fd : {go[0], go[1], done[0], done[1], release[0], release[1]}) close(fd);
    std::filesystem::remove(file);
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().filename().string().find(".new."), std::string::npos) << entry.path() << " left behind";
  }
}

TEST_F(LockFiles, AProgramEndingAtOnceLeavesNoLockFile) {
  const std::string folder = dir_.path().string();
  const std::string device = (dir_.path() / "ttyUSB0").string();
  const pid_t child = fork();
  if (child == 0) {
    static std::unique_ptr<PortLock> lock = AcquirePortLockIn(folder, device, nullptr);
    EndProgramNow(lock ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(std::filesystem::exists(folder + "/" + PortLockFileName(device)));

  // Nor a program that returns from main() without letting go of its lock.
  const pid_t returning = fork();
  if (returning == 0) {
    static std::unique_ptr<PortLock>* leaked = new std::unique_ptr<PortLock>(AcquirePortLockIn(folder, device, nullptr));
    std::exit(*leaked ? 0 : 1);
  }
  waitpid(returning, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(std::filesystem::exists(folder + "/" + PortLockFileName(device)));
}

// A program ending (an ending signal's path) while another of its threads is
// taking the lock: whatever moment the end comes at, no file is left, neither
// the lock nor the half-made one.
TEST_F(LockFiles, AnEndWhileAnotherThreadTakesTheLockLeavesNoFile) {
  const std::string folder = dir_.path().string();
  const std::string device = (dir_.path() / "ttyUSB0").string();
  for (int round = 0; round < 200; ++round) {
    const pid_t child = fork();
    if (child == 0) {
      std::thread taker([&] {
        for (;;) AcquirePortLockIn(folder, device, nullptr);
      });
      taker.detach();
      std::this_thread::sleep_for(std::chrono::microseconds(round * 7 % 500));
      EndProgramNow(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      ASSERT_EQ(entry.path().filename().string().find("LCK.."), std::string::npos)
          << entry.path() << " left behind in round " << round;
    }
  }
}

// True while some process waits for an flock on `path` (the kernel lists
// waiters as "n: -> FLOCK ..." with the file's inode).
bool someoneWaitsFor(const std::string& path) {
  struct stat file {};
  if (stat(path.c_str(), &file) != 0) return false;
  const std::string inode = ':' + std::to_string(file.st_ino) + ' ';
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    if (line.find("-> FLOCK") != std::string::npos && line.find(inode) != std::string::npos) return true;
  }
  return false;
}

TEST_F(LockFiles, TheNamedMutexOrdersTwoProcesses) {
  ASSERT_TRUE(CreateNamedMutex("dlx_mutex"));
  NamedMutex* mutex = OpenNamedMutex("dlx_mutex");
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(mutex->systemName(), (dir_.path() / "updatetool/dlx_mutex.lock").string());
  const std::string log = (dir_.path() / "order").string();

  int held[2], release[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  if (child == 0) {
    // Another run: its own process, the same name.
    NamedMutex other(mutex->systemName());
    other.lock();
    (void)!write(held[1], "h", 1);
    char go;
    (void)!read(release[0], &go, 1);
    std::ofstream(log, std::ios::app) << "other run out\n";
    other.unlock();
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(held[0], &c, 1), 1);

  std::thread ours([&] {
    std::lock_guard<NamedMutex> step(*mutex);
    std::ofstream(log, std::ios::app) << "this run in\n";
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!someoneWaitsFor(mutex->systemName()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_TRUE(someoneWaitsFor(mutex->systemName())) << "this run did not wait for the other";
  (void)!write(release[1], "r", 1);
  ours.join();
  waitpid(child, nullptr, 0);

  std::stringstream order;
  order << std::ifstream(log).rdbuf();
  EXPECT_EQ(order.str(), "other run out\nthis run in\n");
}

TEST_F(LockFiles, WithoutALockFolderTheMutexStillOrdersThisProcess) {
  setenv("XDG_RUNTIME_DIR", "/proc/no-such-place", 1);
  ASSERT_TRUE(CreateNamedMutex("dlx_mutex"));
  NamedMutex* mutex = OpenNamedMutex("dlx_mutex");
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(mutex->systemName(), "");
  mutex->lock();
  mutex->unlock();
  EXPECT_EQ(OpenNamedMutex("no such mutex"), nullptr);
}

}  // namespace
}  // namespace platform
