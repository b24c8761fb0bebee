// The step changes and numbers every front end shares.
#include <gtest/gtest.h>

#include <cstdio>

#include "cli/cli_options.h"
#include "host/run_status.h"
#include "host/front_end_steps.h"
#include "host/host_threads.h"
#include "host/host_timings.h"
#include "host/product_variant.h"
#include "host/screen_progress.h"
#include "host/shared_state.h"

namespace {

// One notice as posted to the view, with the step it should leave and the terminal's exit status
// under each program.
struct NoticeCase {
  uintptr_t wParam;
  intptr_t lParam;
  int step;     // the step afterwards, starting from StepLookingForMobile (the same in both programs)
  int r10Exit;  // the terminal's status for it in each program: R10 reports a failed
  int r05Exit;  // initialisation with code 0, R05 with code 1
};

// Each pair starts from StepLookingForMobile under both programs. The step is the same in both,
// and the statuses differ only for wParam 0 and 1. R10 turns (0,n) into 10+n for n from 1 to 6,
// and R05 turns (1,n) into 10+n; each reports 1 for the other's code. (8,0) is status 0 and leaves
// the step unchanged. (3,1) is the only pair that leads to StepNoMobileFound.
TEST(Notifications, ChangeTheStepAsTheViewDoes) {
  const NoticeCase cases[] = {
      {0, 0, StepReady, 1, 1},        {0, 1, StepReady, 11, 1},       {0, 2, StepReady, 12, 1},
      {0, 3, StepReady, 13, 1},       {0, 4, StepReady, 14, 1},       {0, 5, StepReady, 15, 1},
      {0, 6, StepReady, 16, 1},       {0, 7, StepLookingForMobile, 1, 1},
      {1, 0, StepLookingForMobile, 1, 1}, {1, 2, StepReady, 1, 12},   {1, 6, StepReady, 1, 16},
      {2, 0, StepLookingForMobile, 1, 1}, {2, 9, StepLookingForMobile, 1, 1},
      {3, 1, StepNoMobileFound, 20, 20}, {3, 2, StepReady, 21, 21},   {3, 3, StepReady, 22, 22},
      {4, 1, StepReady, 23, 23},      {6, 1, StepReady, 24, 24},      {7, 1, StepReady, 25, 25},
      {8, 0, StepLookingForMobile, 0, 0}, {9, 0, StepReady, 1, 1},
  };
  for (const ProductVariant* variant : {&kR10Variant, &kR05Variant}) {
    setProductVariant(*variant);
    for (const NoticeCase& c : cases) {
      SCOPED_TRACE(testing::Message() << variant->name << " " << c.wParam << "," << c.lParam);
      // Reset per case so the step set by the previous pair cannot decide this one.
      resetSharedState();
      UpdateStep = StepLookingForMobile;
      EXPECT_EQ(applyHostNotification(c.wParam, c.lParam), c.step);
      EXPECT_EQ(exitStatusForNotification(c.wParam, c.lParam), variant == &kR10Variant ? c.r10Exit : c.r05Exit);
    }
  }
  setProductVariant(kR10Variant);
  resetSharedState();
  // A wParam outside the table still sets an error line: the generic "Default Error".
  applyHostNotification(12, 0);
  EXPECT_EQ(errorLine1(), "Default Error");
}

// R10 shows the connection screen after the agreement; R05 initialises there.
TEST(Agreement, LeadsToTheVariantsNextStep) {
  // From the language step, R10 moves to the connection screen and R05 to initialisation. The
  // returned step and the stored step must agree.
  const std::pair<const ProductVariant*, int> cases[] = {{&kR10Variant, StepConnect},
                                                         {&kR05Variant, StepInitialisation}};
  for (const auto& [variant, next] : cases) {
    setProductVariant(*variant);
    resetSharedState();
    UpdateStep = StepLanguage;
    EXPECT_EQ(acceptAgreement(), next) << variant->name;
    EXPECT_EQ(UpdateStep.load(), next) << variant->name;
  }
  setProductVariant(kR10Variant);
}

// "COM10" selects index 9, its number minus one. "COM13" is still accepted but falls back to index
// 0. With no entry at all the start is refused and the step goes back to initialisation.
TEST(ManualStart, TakesThePortOfTheEntry) {
  resetSharedState();
  const std::string com10 = "COM10";
  ASSERT_TRUE(beginManualStart(&com10));
  EXPECT_EQ(portIndex.load(), 9);
  EXPECT_TRUE(manualMode.load());
  EXPECT_EQ(UpdateStep.load(), StepManualPreCheck);
  const std::string other = "COM13";
  ASSERT_TRUE(beginManualStart(&other));
  EXPECT_EQ(portIndex.load(), 0);
  resetSharedState();
  EXPECT_FALSE(beginManualStart(nullptr));
  EXPECT_EQ(UpdateStep.load(), StepInitialisation);
}

// Every step from 0 to 13 is checked. Only 0 and 4 to 7 count as critical.
TEST(CriticalSteps, AreInitialisationAndTheWriting) {
  for (int step = 0; step <= 13; ++step) {
    EXPECT_EQ(isCriticalStep(step), step == 0 || (step >= 4 && step <= 7)) << step;
  }
}

// Arguments are phase, reports done and run total. The end of one run (3, 4 of 4) and the start of
// the next (4, 0 of 4) both give 13, so the bar does not jump between runs. A total of 0 gives the
// phase's starting value, 2, instead of dividing by zero. tickProgressPercent truncates, but
// 49.995 shows 50 while 49.5 shows 49. StepReady forces and stores 100, and StepConnect returns
// -1.
TEST(ScreenProgress, FollowsTheEraseAndTransferFormulas) {
  EXPECT_FLOAT_EQ(eraseProgressPercent(2, 2, 4), 4.5f);
  EXPECT_FLOAT_EQ(eraseProgressPercent(3, 4, 4), 13.0f);
  EXPECT_FLOAT_EQ(eraseProgressPercent(4, 0, 4), 13.0f);
  EXPECT_FLOAT_EQ(eraseProgressPercent(5, 1, 4), 20.0f);
  EXPECT_FLOAT_EQ(eraseProgressPercent(2, 1, 0), 2.0f) << "a run of unknown size divides by nothing";
  EXPECT_FLOAT_EQ(transferProgressPercent(1, 32000, 62000), 1.0f);
  EXPECT_FLOAT_EQ(transferProgressPercent(7, 64000 + 31000, 62000), 59.0f);
  resetSharedState();
  progressPercent = 49.995f;
  EXPECT_EQ(tickProgressPercent(StepLookingForMobile), 50) << "a fraction of .99 shows the next number";
  progressPercent = 49.5f;
  EXPECT_EQ(tickProgressPercent(StepLookingForMobile), 49);
  EXPECT_EQ(tickProgressPercent(StepReady), 100);
  EXPECT_EQ(progressPercent.load(), 100.0f);
  EXPECT_EQ(tickProgressPercent(StepConnect), -1);
}

// Millivolts are shown as volts with exactly three decimals: 3612 gives "3.612 V" and 0 gives
// "0.000 V".
TEST(VoltageText, HasThreeDecimals) {
  EXPECT_EQ(voltageText(3612), "3.612 V");
  EXPECT_EQ(voltageText(3649), "3.649 V");
  EXPECT_EQ(voltageText(4005), "4.005 V");
  EXPECT_EQ(voltageText(0), "0.000 V");
}

// The text is comma-separated name=value pairs. Waits that are not named keep their current
// values, so updatePollMs stays at its default of 500. An unknown name, a negative number or a
// missing value is refused. A refused text leaves the earlier 300 in place.
TEST(HostTimings, ParseNamedWaitsAndRefuseOthers) {
  HostTimings timings;
  std::string error;
  ASSERT_TRUE(parseHostTimings("probeAnswerWaitMs=300,finalStepWaitMs=0", &timings, &error)) << error;
  EXPECT_EQ(timings.probeAnswerWaitMs, 300u);
  EXPECT_EQ(timings.finalStepWaitMs, 0u);
  EXPECT_EQ(timings.updatePollMs, 500u);
  EXPECT_FALSE(parseHostTimings("probeAnswerWait=3", &timings, &error));
  EXPECT_FALSE(parseHostTimings("updatePollMs=-1", &timings, &error));
  EXPECT_FALSE(parseHostTimings("updatePollMs", &timings, &error));
  EXPECT_EQ(timings.probeAnswerWaitMs, 300u) << "a refused text changes nothing";
}

// The test and diagnostic switch for the library's waits names them as the
// record does; every other wait keeps its product value.
TEST(HostTimings, LibraryWaitsParseByTheirNames) {
  // Library waits use their record names. A host wait's name is refused here, as is a value that
  // is not a number.
  dlx::LibraryTimings timings;
  std::string error;
  ASSERT_TRUE(parseLibraryTimings("blockAnswerMs=500,busyWaitLimitMs=2000", &timings, &error)) << error;
  EXPECT_EQ(timings.blockAnswerMs, 500u);
  EXPECT_EQ(timings.busyWaitLimitMs, 2000u);
  EXPECT_EQ(timings.loaderCallRebootedMs, dlx::LibraryTimings{}.loaderCallRebootedMs);
  EXPECT_FALSE(parseLibraryTimings("probeAnswerWaitMs=3", &timings, &error)) << "a host wait";
  EXPECT_FALSE(parseLibraryTimings("blockAnswerMs=x", &timings, &error));
  EXPECT_EQ(timings.blockAnswerMs, 500u) << "a refused text changes nothing";
}

TEST(HostTimings, DefaultsAreTheProducts) {
  const HostTimings defaults;
  EXPECT_EQ(defaults.initNotifyDelayMs, 750u);
  EXPECT_EQ(defaults.probeOpenFailWaitMs, 1000u);
  EXPECT_EQ(defaults.probeAnswerWaitMs, 2000u);
  EXPECT_EQ(defaults.manualPreCheckWaitMs, 2000u);
  EXPECT_EQ(defaults.searchResultWaitMs, 1000u);
  EXPECT_EQ(defaults.updatePollMs, 500u);
  EXPECT_EQ(defaults.finalStepWaitMs, 3333u);
}

// Port names ignore case: "com3" gives index 2. Accepted names run from COM1 to COM12 (index 11).
// COM13, COM01 with its leading zero, COM0 and other prefixes are all refused. A --port without a
// value and an unknown option are refused as well.
TEST(CliOptions, ParseTheTerminalsCommandLine) {
  CliOptions options;
  std::string error;
  ASSERT_TRUE(parseCliOptions({"--cli", "--language", "German", "--port", "com3", "--yes", "--accept-agreement"},
                              &options, &error));
  EXPECT_TRUE(options.cli && options.yes && options.acceptAgreement);
  EXPECT_EQ(*options.language, "German");
  EXPECT_EQ(portIndexFromName(*options.port), 2);
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"--port"}, {"--port", "COM13"}, {"--port", "COM01"}, {"--colour"}}) {
    EXPECT_FALSE(parseCliOptions(wrong, &options, &error)) << wrong.back();
  }
  EXPECT_EQ(portIndexFromName("COM12"), 11);
  EXPECT_EQ(portIndexFromName("COM0"), -1);
  EXPECT_EQ(portIndexFromName("LPT1"), -1);
}

TEST(CliOptions, AManualStartIsAskedForWithItsPort) {
  CliOptions options;
  std::string error;
  // A manual start needs a port. Without one the parse fails, and the error names --port.
  ASSERT_TRUE(parseCliOptions({"--cli", "--port", "COM2", "--manual"}, &options, &error)) << error;
  EXPECT_TRUE(options.manual);
  EXPECT_FALSE(parseCliOptions({"--cli", "--manual"}, &options, &error));
  EXPECT_NE(error.find("--port"), std::string::npos) << error;
}

TEST(CliOptions, TheHelpListsEveryExitStatus) {
  const std::string help = cliHelpText();
  for (const int status : std::initializer_list<int>{kExitSuccess, kExitUnexpectedNotice, kExitUsage, 11, 12, 13, 14, 15, 16, kExitNoPhone,
                           kExitBatteryLow, kExitPhoneCheckFailed, kExitStartRefused, kExitUpdateFailed,
                           kExitTestFailed, kExitPortInUse, kExitDeviceChanged, kExitSoftwareRefused, kExitLockFolder, kExitAgreementDeclined,
                           kExitInterrupted, kExitContinueDeclined}) {
    // The 8-byte buffer fits a newline, two spaces, a two-wide number, two spaces and the
    // terminator: status 0 becomes "   0  ". The search starts after the newline.
    char row[8];
    std::snprintf(row, sizeof row, "\n  %2d  ", status);
    EXPECT_NE(help.find(row + 1), std::string::npos) << "status " << status;
  }
}

TEST(CliOptions, ThePrintingCommandsAreTerminalCommandsAndJsonGoesWithThem) {
  CliOptions options;
  std::string error;
  // --list-ports alone is enough to make this a terminal run. --json is accepted only beside a
  // printing command, and two printing commands together are refused.
  ASSERT_TRUE(parseCliOptions({"--list-ports", "--json"}, &options, &error)) << error;
  EXPECT_TRUE(options.cli && options.listPorts && options.json && !options.info);
  ASSERT_TRUE(parseCliOptions({"--cli", "--info"}, &options, &error)) << error;
  EXPECT_TRUE(options.cli && options.info && !options.json);
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"--json"}, {"--cli", "--json"}, {"--list-ports", "--info"}}) {
    EXPECT_FALSE(parseCliOptions(wrong, &options, &error)) << wrong.back();
  }
}

}  // namespace
