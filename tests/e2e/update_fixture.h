// Whole updates through the real program file: simulated phones on
// pseudo-terminals as the COM ports of a table, a working directory with a
// trace, and the run's outcome.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "outcome_lines.h"
#include "phonesim/simulator.h"
#include "platform/linux/lock_files.h"
#include "platform/port_lock.h"
#include "program_run.h"
#include "support/flash_image_check.h"
#include "texts/text_lines.h"

namespace e2e {

using namespace std::chrono_literals;

constexpr auto kRunLimit = 120s;

class UpdateProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    // Tracing is on when the file exists in the working directory.
    WriteFile(dir_.File("QuorTest.txt"), "old trace\r\n");
    setCodePage(1252);
    ASSERT_TRUE(loadLanguageTable(139));
  }

  // A phone on its own pseudo-terminal, as the next COM port, or as COM`comNumber`.
  phonesim::Simulator* AddPhone(const std::string& scenario, int comNumber = 0) {
    comNumbers_.push_back(comNumber > 0 ? comNumber : static_cast<int>(comNumbers_.size()) + 1);
    std::string error;
    phones_.push_back(phonesim::Simulator::OnPty(scenario, &error));
    EXPECT_TRUE(phones_.back()) << error;
    devicePaths_.push_back(phones_.back() ? phones_.back()->slave_path() : std::string());
    return phones_.back().get();
  }

  // COMn for the n-th phone (or the number it was added as), at its device path (which a test may change).
  void WriteTable() {
    std::string table;
    for (size_t i = 0; i < devicePaths_.size(); ++i) {
      const int com = i < comNumbers_.size() ? comNumbers_[i] : static_cast<int>(i) + 1;
      table += "\\Device\\Serial" + std::to_string(com - 1) + " COM" + std::to_string(com) + " " + devicePaths_[i] + "\n";
    }
    WriteFile(dir_.File("serialcomm"), table);
  }

  // `environment` ("NAME=value") goes before the table and the shortened waits, and so wins over them.
  std::unique_ptr<ProgramRun> Start(std::vector<std::string> arguments, Input input = Input::kNone,
                                    std::vector<std::string> environment = {}) {
    WriteTable();
    arguments.insert(arguments.begin(), "--cli");
    // The first of two settings of a variable is the one a program reads: the test's own go first.
    environment.insert(environment.end(), {"UPDATETOOL_SERIALCOMM=" + dir_.File("serialcomm"), kShortWaits});
    return std::make_unique<ProgramRun>(program_, arguments, dir_.path(), environment, input,
                                        stderrApart_ ? dir_.File("stderr") : std::string());
  }

  // Waits for the run (at most `limit`), then stops the phones. A run that
  // ended by itself, whatever its end, leaves no lock file on any port.
  Outcome Finish(ProgramRun& run, std::chrono::milliseconds limit = kRunLimit, bool stopPhones = true) {
    Outcome outcome;
    outcome.status = run.Wait(limit);
    outcome.output = run.Output();
    if (stderrApart_) outcome.errors = ReadFile(dir_.File("stderr"));
    outcome.trace = ReadFile(dir_.File("QuorTest.txt"));
    if (outcome.status >= 0) ExpectNoLockFilesLeftBy(run.pid());
    if (stopPhones) {
      for (auto& phone : phones_) phone->Stop();
    }
    return outcome;
  }

  // Where the program keeps the run lock of a device (the lock folder it
  // would choose is this process's choice too: the same user, the same environment).
  static std::string LockFileOf(const std::string& devicePath) {
    return platform::PortLockFolder().path + "/" + platform::PortLockFileName(devicePath);
  }

  // The run's own lock files: the lock under the device's name holding its
  // process id, or a candidate it made ("LCK..x.new.PID"). Keyed on the run,
  // not on the name alone: once a pulled cable has freed a pseudo-terminal,
  // another test's phone may get its number at once and another run its lock.
  void ExpectNoLockFilesLeftBy(pid_t run) const {
    const std::string pid = std::to_string(run);
    for (const std::string& path : devicePaths_) {
      if (path.empty()) continue;
      const std::string lockFile = LockFileOf(path);
      EXPECT_FALSE(std::filesystem::exists(lockFile + ".new." + pid)) << lockFile << ".new." << pid << " was left behind";
      std::string holder;
      std::istringstream(ReadFile(lockFile)) >> holder;
      EXPECT_NE(holder, pid) << lockFile << " was left behind";
    }
  }

  Outcome Run(std::vector<std::string> arguments) {
    auto run = Start(std::move(arguments));
    return Finish(*run);
  }

  // A run after which the phones stay on for the next one.
  Outcome RunKeepingPhones(std::vector<std::string> arguments) {
    auto run = Start(std::move(arguments));
    return Finish(*run, kRunLimit, false);
  }

  // The container's image, where the update must have written it.
  void ExpectFlashHoldsContainerImage(const phonesim::Simulator& phone) const {
    EXPECT_TRUE(testsupport::FlashHoldsImageOf(phone, containerJson_));
  }

  TempDir dir_;
  std::vector<std::unique_ptr<phonesim::Simulator>> phones_;
  std::vector<std::string> devicePaths_;
  std::vector<int> comNumbers_;
  bool stderrApart_ = false;  // standard error to a file of its own (Outcome::errors)
  // The program file under test and the description of the container it carries.
  std::string program_ = UPDATETOOL_PROGRAM;
  std::string containerJson_ = UPDATETOOL_CONTAINER_JSON;
};

// The R05 program: the same update, with its own order and trace lines.
class R05Program : public UpdateProgram {
 protected:
  void SetUp() override {
    UpdateProgram::SetUp();
    program_ = UPDATETOOL_R05_PROGRAM;
    containerJson_ = UPDATETOOL_R05_CONTAINER_JSON;
  }
};

}  // namespace e2e
