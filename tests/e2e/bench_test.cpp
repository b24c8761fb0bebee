// The service bench: several phones, one terminal run per port, at the same
// time on one machine; a run refused on a port another run holds; a port held
// by another program named; and the printing commands.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "phonesim/simulator.h"
#include "platform/port_lock.h"
#include "program_run.h"
#include "support/flash_image_check.h"
#include "xbi_builder.h"

namespace {

using namespace std::chrono_literals;
using e2e::kShortWaits;
using e2e::ProgramRun;
using e2e::ReadFile;
using e2e::TempDir;
using e2e::WriteFile;
using testing::HasSubstr;

constexpr auto kRunLimit = 180s;

class Bench : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(shared_.path().empty()); }

  phonesim::Simulator* AddPhone(const std::string& scenario) {
    std::string error;
    phones_.push_back(phonesim::Simulator::OnPty(scenario, &error));
    EXPECT_TRUE(phones_.back()) << error;
    return phones_.back().get();
  }

  // One table for the bench, COMn for the n-th phone; every run shares the
  // lock folder (the user's runtime directory).
  std::vector<std::string> Environment() {
    std::string table;
    for (size_t i = 0; i < phones_.size(); ++i) {
      table += "\\Device\\Serial" + std::to_string(i) + " COM" + std::to_string(i + 1) + " " +
               phones_[i]->slave_path() + "\n";
    }
    WriteFile(shared_.File("serialcomm"), table);
    return {"UPDATETOOL_SERIALCOMM=" + shared_.File("serialcomm"), "XDG_RUNTIME_DIR=" + shared_.path(),
            kShortWaits};
  }

  // A run in a working directory of its own, tracing there.
  std::unique_ptr<ProgramRun> StartOn(const std::string& port, const TempDir& workDir) {
    WriteFile(workDir.File("QuorTest.txt"), "");
    return std::make_unique<ProgramRun>(
        UPDATETOOL_PROGRAM, std::vector<std::string>{"--cli", "--accept-agreement", "--yes", "--port", port, "--manual"},
        workDir.path(), Environment());
  }

  static void ExpectFlashHoldsContainerImage(const phonesim::Simulator& phone) {
    EXPECT_TRUE(testsupport::FlashHoldsImageOf(phone, UPDATETOOL_CONTAINER_JSON));
  }

  TempDir shared_;
  std::vector<std::unique_ptr<phonesim::Simulator>> phones_;
};

TEST_F(Bench, TwoPhonesAreUpdatedAtOnceOneRunPerPort) {
  // Silent phones, switched on by hand: the manual start's connection step is
  // the one the runs take turns for.
  phonesim::Simulator* first = AddPhone(R"({"initial_mode": "silent"})");
  phonesim::Simulator* second = AddPhone(R"({"initial_mode": "silent"})");
  TempDir dir1, dir2;
  auto run1 = StartOn("COM1", dir1);
  auto run2 = StartOn("COM2", dir2);
  const int status1 = run1->Wait(kRunLimit);
  const int status2 = run2->Wait(kRunLimit);
  first->Stop();
  second->Stop();
  ASSERT_EQ(status1, 0) << run1->Output();
  ASSERT_EQ(status2, 0) << run2->Output();
  ExpectFlashHoldsContainerImage(*first);
  ExpectFlashHoldsContainerImage(*second);
  EXPECT_THAT(ReadFile(dir1.File("QuorTest.txt")), HasSubstr("Manuel Update Start Select = COM1!"));
  EXPECT_THAT(ReadFile(dir2.File("QuorTest.txt")), HasSubstr("Manuel Update Start Select = COM2!"));
  EXPECT_THAT(ReadFile(dir1.File("QuorTest.txt")), HasSubstr("ModemManager: not inhibited: "));
  // The connection steps went through the lock both runs share.
  EXPECT_TRUE(std::filesystem::exists(shared_.File("updatetool/dlx_mutex.lock")));
}

TEST_F(Bench, ASecondRunOnAPortInUseIsRefused) {
  phonesim::Simulator* phone = AddPhone(R"({"initial_mode": "silent"})");
  TempDir dir1, dir2;
  auto run1 = StartOn("COM1", dir1);
  ASSERT_TRUE(run1->WaitForOutput("\n", 60s)) << run1->Output();  // past its start: the port is held
  auto run2 = StartOn("COM1", dir2);
  EXPECT_EQ(run2->Wait(kRunLimit), 26) << run2->Output();
  EXPECT_THAT(run2->Output(), HasSubstr("COM1 (" + phone->slave_path() + ") is in use by another UpdateTool run"));
  EXPECT_THAT(run2->Output(), HasSubstr("(process "));
  EXPECT_EQ(run1->Wait(kRunLimit), 0) << run1->Output();
  phone->Stop();
  ExpectFlashHoldsContainerImage(*phone);
}

TEST_F(Bench, ASearchPassesOverAPortAnotherRunHolds) {
  phonesim::Simulator* held = AddPhone("{}");
  phonesim::Simulator* spare = AddPhone("{}");
  const std::vector<std::string> environment = Environment();
  // This test plays the other run: the same lock folder, the first phone's port.
  setenv("XDG_RUNTIME_DIR", shared_.path().c_str(), 1);
  std::unique_ptr<platform::PortLock> otherRun = platform::PortLock::tryAcquire(held->slave_path(), nullptr);
  ASSERT_TRUE(otherRun);
  TempDir dir;
  WriteFile(dir.File("QuorTest.txt"), "");
  ProgramRun run(UPDATETOOL_PROGRAM, {"--cli", "--accept-agreement", "--yes"}, dir.path(), environment);
  EXPECT_EQ(run.Wait(kRunLimit), 0) << run.Output();
  held->Stop();
  spare->Stop();
  const std::string trace = ReadFile(dir.File("QuorTest.txt"));
  EXPECT_THAT(trace, HasSubstr("COM1 is in use by \"e2e_tests\" (process "));
  EXPECT_EQ(trace.find("AT Request with 57600 at COM1"), std::string::npos) << "the held port was probed";
  EXPECT_THAT(trace, HasSubstr("Mobile found at COM2"));
  EXPECT_TRUE(held->Report()["blocks"].empty());
  ExpectFlashHoldsContainerImage(*spare);
}

TEST_F(Bench, APortHeldByAnotherProgramIsNamed) {
  phonesim::Simulator* phone = AddPhone("{}");
  const int held = open(phone->slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  TempDir dir;
  ProgramRun run(UPDATETOOL_PROGRAM, {"--cli", "--accept-agreement", "--yes"}, dir.path(), Environment());
  EXPECT_EQ(run.Wait(kRunLimit), 20) << run.Output();
  close(held);
  phone->Stop();
  std::string ownName;
  std::getline(std::ifstream("/proc/self/comm"), ownName);
  const std::string explanation = phone->slave_path() + ": Device or resource busy. The device is in use by \"" +
                                  ownName + "\" (process " + std::to_string(getpid()) + "); close it and try again.";
  const std::string output = run.Output();
  ASSERT_THAT(output, HasSubstr(explanation));
  EXPECT_EQ(output.find(explanation), output.rfind(explanation)) << "told once\n" << output;
}

// Where /run/lock cannot be written the private folder holds the locks; one
// that another user made first, or opened to others, would hold nothing: the
// run (terminal and window alike) ends with 29 before it touches a port. Run
// in a mount namespace of its own (root only), so that neither the machine's
// /tmp nor its /run/lock is touched.
TEST_F(Bench, AnUntrustedLockFolderEndsTheRunWith29) {
  if (geteuid() != 0 || access("/usr/bin/unshare", X_OK) != 0 || access("/mnt", F_OK) != 0) {
    GTEST_SKIP() << "needs root, unshare and /mnt";
  }
  const struct {
    const char* name;
    const char* prepare;  // shell commands on the private /tmp
    const char* said;
  } cases[] = {
      {"open to others", "mkdir -m 777 /tmp/updatetool-0 && chmod 777 /tmp/updatetool-0", "is open to other users"},
      {"another user's", "mkdir -m 700 /tmp/updatetool-0 && chown 65534 /tmp/updatetool-0", "belongs to another user"},
      {"a link", "mkdir -m 700 /tmp/mine && ln -s /tmp/mine /tmp/updatetool-0", "is not a folder"},
  };
  for (const auto& c : cases) {
    for (const std::string front : {"--cli --yes", "(window)"}) {
      SCOPED_TRACE(std::string(c.name) + " " + front);
      const std::string run =
          front == "(window)" ? "QT_QPA_PLATFORM=offscreen \"$program\"" : "\"$program\" " + front;
      // A fresh /tmp hides whatever lay below it, the program too when it was built there (a checkout
      // under /tmp): the old /tmp stays reachable under /mnt/tmp.
      const std::string script =
          "mount -t tmpfs none /mnt && mkdir /mnt/tmp && mount --bind /tmp /mnt/tmp && "
          "mount -t tmpfs none /tmp && mount -t tmpfs -o ro none /run/lock && " +
          std::string(c.prepare) +
          " && program=\"$0\" && case \"$program\" in /tmp/*) program=\"/mnt$program\" ;; esac"
          " && exec env -u XDG_RUNTIME_DIR " + run + " </dev/null";
      ProgramRun program("/usr/bin/unshare", {"-m", "/bin/sh", "-c", script, UPDATETOOL_PROGRAM}, shared_.path(),
                         {"UPDATETOOL_SERIALCOMM=/dev/null"});
      EXPECT_EQ(program.Wait(kRunLimit), 29) << program.Output();
      EXPECT_THAT(program.Output(), HasSubstr("the lock folder /tmp/updatetool-0 " + std::string(c.said)));
    }
  }
}

// A table line with escape sequences in its names: listed, never obeyed.
TEST_F(Bench, ListPortsShowsControlCharactersReplaced) {
  AddPhone("{}");
  const std::vector<std::string> environment = Environment();
  const std::string hostile = shared_.path() + "/\x1b]0;owned\x07tty\x1b[2J";
  WriteFile(shared_.File("serialcomm"),
            ReadFile(shared_.File("serialcomm")) + "\\Device\\Serial7 COM2 " + hostile + "\n");
  ProgramRun ports(UPDATETOOL_PROGRAM, {"--list-ports"}, shared_.path(), environment);
  ASSERT_EQ(ports.Wait(kRunLimit), 0) << ports.Output();
  const std::string output = ports.Output();
  EXPECT_THAT(output, HasSubstr("COM2"));
  EXPECT_THAT(output, HasSubstr("/?]0;owned?tty?[2J"));
  for (const char control : {'\x1b', '\x07'}) {
    EXPECT_EQ(output.find(control), std::string::npos) << "a control character reached the terminal";
  }
}

TEST_F(Bench, ListPortsAndInfoAsJson) {
  AddPhone("{}");
  std::vector<std::string> environment = Environment();
  WriteFile(shared_.File("serialcomm"), ReadFile(shared_.File("serialcomm")) + "/dev/ttyUSB9 COM2 /dev/ttyUSB9\n");
  ProgramRun ports(UPDATETOOL_PROGRAM, {"--list-ports", "--json"}, shared_.path(), environment);
  ASSERT_EQ(ports.Wait(kRunLimit), 0) << ports.Output();
  const nlohmann::json listed = nlohmann::json::parse(ports.Output());
  ASSERT_EQ(listed["ports"].size(), 2u);
  EXPECT_EQ(listed["ports"][0]["port"], "COM1");
  EXPECT_EQ(listed["ports"][0]["device"], phones_[0]->slave_path());
  EXPECT_EQ(listed["ports"][0]["state"], "present");
  EXPECT_EQ(listed["ports"][1]["state"], "ignored") << "a device name the port discovery refuses";

  ProgramRun info(UPDATETOOL_PROGRAM, {"--cli", "--info", "--json"}, shared_.path(), environment);
  ASSERT_EQ(info.Wait(kRunLimit), 0) << info.Output();
  const nlohmann::json software = nlohmann::json::parse(info.Output());
  std::ifstream in(UPDATETOOL_CONTAINER_JSON);
  const nlohmann::json described = nlohmann::json::parse(in);
  for (const auto& record : described["header"]["records"]) {
    if (record["type"] == 18) {
      EXPECT_EQ(software["compileDate"], record["date"]);
      EXPECT_EQ(software["compileTime"], record["time"]);
    }
    if (record["type"] == 40) {
      EXPECT_EQ(software["productType"], record["text"]);
    }
  }
  EXPECT_EQ(software["fileType"], "MobSw");
  EXPECT_EQ(software["developmentKeys"], true) << "the tests' program is built with keys/";

  ProgramRun version(UPDATETOOL_PROGRAM, {"--version"}, shared_.path(), environment);
  ASSERT_EQ(version.Wait(kRunLimit), 0) << version.Output();
  EXPECT_THAT(version.Output(), HasSubstr("UpdateTool 1.03 (R10)"));
  EXPECT_THAT(version.Output(), HasSubstr("development keys"));
  EXPECT_GT(software["payloadTimeStamp"].get<uint64_t>(), 1600000000u);
  EXPECT_THAT(software["payloadTime"].get<std::string>(), testing::MatchesRegex("20[0-9-]+T[0-9:]+Z"));
}

}  // namespace
