// Whole runs of the Windows program files under Wine: simulated phones on
// pseudo-terminals behind the prefix's COM ports, a fresh working directory
// with a trace for each run, and the run's outcome. The Linux tests'
// fixture (tests/e2e/update_fixture.h) does the same with a table file.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "outcome_lines.h"
#include "phonesim/simulator.h"
#include "program_run.h"
#include "support/flash_image_check.h"
#include "texts/text_lines.h"
#include "wine_prefix.h"

namespace winetest {

using namespace std::chrono_literals;
using e2e::English;
using e2e::ExpectInOrder;
using e2e::Input;
using e2e::kShortWaits;
using e2e::Outcome;
using e2e::ProgramRun;

// Wine starts a program in a few hundred milliseconds, and the shipped
// program waits out the product's pauses.
constexpr auto kRunLimit = 180s;

// The non-empty lines of a program's output, without the CR of a Windows line end.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

class WindowsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    ClearPorts();
    std::string error;
    ASSERT_TRUE(StartWineServer(&error)) << error;
    // Tracing is on when the file exists in the working directory.
    e2e::WriteFile(dir_.File("QuorTest.txt"), "old trace\r\n");
    setCodePage(1252);
    ASSERT_TRUE(loadLanguageTable(139));
  }

  void TearDown() override {
    for (auto& phone : phones_) phone->Stop();
    ClearPorts();
  }

  // A phone on its own pseudo-terminal, as Wine's COM`comNumber`.
  phonesim::Simulator* AddPhone(const std::string& scenario, int comNumber) {
    std::string error;
    phones_.push_back(phonesim::Simulator::OnPty(scenario, &error));
    EXPECT_TRUE(phones_.back()) << error;
    if (!phones_.back()) return nullptr;
    EXPECT_TRUE(PlaceDevice(comNumber, phones_.back()->slave_path()));
    return phones_.back().get();
  }

  // `program` runs in the prefix with `arguments`; `environment` ("NAME=value") on top.
  std::unique_ptr<ProgramRun> Start(const std::string& program, std::vector<std::string> arguments,
                                    Input input = Input::kNone, std::vector<std::string> environment = {}) {
    std::vector<std::string> command{program};
    for (std::string& argument : arguments) command.push_back(std::move(argument));
    for (const std::string& variable : WineEnvironment()) environment.push_back(variable);
    return std::make_unique<ProgramRun>(TheSettings().wine, command, dir_.path(), environment, input,
                                        stderrApart_ ? dir_.File("stderr") : std::string());
  }

  // The R10 program with the test waits.
  std::unique_ptr<ProgramRun> StartQuick(std::vector<std::string> arguments, Input input = Input::kNone) {
    return Start(TheSettings().testProgram, std::move(arguments), input, {kShortWaits});
  }

  Outcome Finish(ProgramRun& run, std::chrono::milliseconds limit = kRunLimit) {
    Outcome outcome;
    outcome.status = run.Wait(limit);
    outcome.output = run.Output();
    if (stderrApart_) outcome.errors = e2e::ReadFile(dir_.File("stderr"));
    outcome.trace = e2e::ReadFile(dir_.File("QuorTest.txt"));
    for (auto& phone : phones_) phone->Stop();
    return outcome;
  }

  // Wine difference: once, as the first run after a window test had restarted
  // Wine's server, Wine ended with 1 within 20 ms, before the program ran:
  // nothing printed, the trace untouched. Windows starts a program or says why
  // it cannot; such a start is made again, once, and said in the test's output.
  Outcome RunQuick(std::vector<std::string> arguments) {
    auto run = StartQuick(arguments);
    if (run->Wait(kRunLimit) == 1 && run->Output().empty() &&
        e2e::ReadFile(dir_.File("QuorTest.txt")) == "old trace\r\n") {
      std::fprintf(stderr, "Wine ended with 1 before the program ran; started again.\n");
      run = StartQuick(std::move(arguments));
    }
    return Finish(*run);
  }

  void ExpectFlashHoldsImageOf(const phonesim::Simulator& phone, const std::string& containerJson) const {
    EXPECT_TRUE(testsupport::FlashHoldsImageOf(phone, containerJson));
  }

  e2e::TempDir dir_;
  std::vector<std::unique_ptr<phonesim::Simulator>> phones_;
  bool stderrApart_ = false;
};

}  // namespace winetest
