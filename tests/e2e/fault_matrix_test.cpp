// Every fault the phone or the cable can deliver, at each stage of a whole
// update, through the real program file and its terminal front end: the run
// ends in its documented exit status with the error line the owner reads, the
// port free again and within the time the shortened waits allow.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include "outcome_lines.h"
#include "phonesim/simulator.h"
#include "program_run.h"
#include "texts/text_lines.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The host's and the library's waits, shortened so that a silent phone costs
// seconds, not minutes; their order (busy limit above the block answer, the
// rebooted loader call above the manual one) stays the product's.
constexpr const char* kHostWaits =
    "UPDATETOOL_HOST_TIMINGS=initNotifyDelayMs=0,probeAnswerWaitMs=300,probeOpenFailWaitMs=50,"
    "manualPreCheckWaitMs=100,searchResultWaitMs=50,updatePollMs=50,finalStepWaitMs=50";
constexpr const char* kLibraryWaits =
    "UPDATETOOL_LIBRARY_TIMINGS=commandAnswerMs=300,loaderCallRebootedMs=4000,loaderCallManualMs=1000,"
    "loaderAnswerMs=500,loaderLongAnswerMs=1000,endOfTransmissionMs=1000,blockAnswerMs=500,"
    "bgjAnswerMs=500,busyWaitLimitMs=2000,flushLimitMs=1000,eraseAreaAnswerMs=500,"
    "eraseBlockAnswerMs=1000,eraseNewConceptAnswerMs=3000,signatureBlockAnswerMs=1000,"
    "signatureAnswerMs=1000,hashListAnswerMs=1000,eesBusyAnswerMs=500";

// The demo container's 3000 bytes go out in 47 blocks of 64.
constexpr int kLastBlock = 46;

struct FaultRow {
  const char* name;
  std::string faults;  // phonesim's "faults" object
  int status;          // the documented exit status
  bool libraryError;   // the run names a library error the owner must read
  int limitSeconds;    // bound from the shortened waits, with room for a loaded machine

  friend void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }
};

std::string Block(int n) { return R"({"block": )" + std::to_string(n) + "}"; }

const FaultRow kRows[] = {
    {"ProbeSilent", R"({"silent_at": {"at_command": "AT+CGSN;I9"}})", 20, false, 60},
    {"ProbeCablePulled", R"({"close_at": {"at_command": "AT+CGSN;I9"}})", 20, false, 60},
    {"BfbSessionSilent", R"({"silent_at": {"mode": "bfb"}})", 22, false, 60},
    {"BfbSessionCablePulled", R"({"close_at": {"mode": "bfb"}})", 22, false, 60},
    {"LoaderCallSilent", R"({"silent_at": {"mode": "loader"}})", 24, true, 60},
    {"LoaderCallCablePulled", R"({"close_at": {"mode": "loader"}})", 24, true, 60},
    {"FirstBlockSilent", R"({"silent_at": )" + Block(0) + "}", 24, true, 60},
    {"MiddleBlockSilent", R"({"silent_at": )" + Block(23) + "}", 24, true, 60},
    {"LastBlockSilent", R"({"silent_at": )" + Block(kLastBlock) + "}", 24, true, 60},
    {"FirstBlockCablePulled", R"({"close_at": )" + Block(0) + "}", 24, true, 60},
    {"MiddleBlockCablePulled", R"({"close_at": )" + Block(23) + "}", 24, true, 60},
    {"LastBlockCablePulled", R"({"close_at": )" + Block(kLastBlock) + "}", 24, true, 60},
    {"FirstBlockNakForGood", R"({"nak_block": [{"block": 0, "count": 255}]})", 24, true, 60},
    {"LastBlockNakForGood", R"({"nak_block": [{"block": 46, "count": 255}]})", 24, true, 60},
    {"MiddleBlockBusyBeyondLimit", R"({"busy_block": [{"block": 23, "delay_ms": 600000, "count": 255}]})", 24, true,
     60},
    // An error frame in place of the answer to the flash query, and to the erase.
    {"FlashQueryErrorFrame",
     R"({"error_frame": [{"at": {"loader_command": "0x32"}, "data": "70 03 01 A2 F0"}]})", 24, true, 60},
    {"EraseErrorFrame",
     R"({"error_frame": [{"at": {"loader_command": "0x59"}, "data": "70 03 01 A2 F0"}]})", 24, true, 60},
    {"EraseSilent", R"({"silent_at": {"loader_command": "0x59"}})", 24, true, 60},
    {"EraseCablePulled", R"({"close_at": {"loader_command": "0x59"}})", 24, true, 60},
};

class FaultMatrix : public ::testing::TestWithParam<FaultRow> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    e2e::WriteFile(dir_.File("QuorTest.txt"), "");
    setCodePage(1252);
    ASSERT_TRUE(loadLanguageTable(139));
  }
  e2e::TempDir dir_;
};

TEST_P(FaultMatrix, EndsInItsErrorWithThePortFree) {
  const FaultRow& row = GetParam();
  std::string error;
  auto phone = phonesim::Simulator::OnPty(R"({"faults": )" + row.faults + "}", &error);
  ASSERT_TRUE(phone) << error;
  const std::string device = phone->slave_path();
  e2e::WriteFile(dir_.File("serialcomm"), "\\Device\\Serial0 COM1 " + device + "\n");

  const auto start = Clock::now();
  e2e::ProgramRun run(UPDATETOOL_PROGRAM, {"--cli", "--accept-agreement", "--yes"}, dir_.path(),
                      {"UPDATETOOL_SERIALCOMM=" + dir_.File("serialcomm"), kHostWaits, kLibraryWaits});
  const int status = run.Wait(std::chrono::seconds(row.limitSeconds));
  const auto took = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start);
  const std::string output = run.Output();
  const std::string trace = e2e::ReadFile(dir_.File("QuorTest.txt"));

  // -1 is a run killed at the limit or ended by a signal: a hang or a crash.
  EXPECT_EQ(status, row.status) << output;
  EXPECT_LE(took.count(), row.limitSeconds);
  EXPECT_EQ(output.find(e2e::English(38)), std::string::npos) << "a failure must not read as success";
  if (row.libraryError) {
    const std::string line = e2e::ErrorLineOfTracedError(trace);
    ASSERT_FALSE(line.empty()) << trace;
    EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
  }

  // The program let go of the device: it opens again at once, for exclusive use.
  if (row.faults.find("close_at") == std::string::npos) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(fd, 0) << device;
    if (fd >= 0) ::close(fd);
  }
  phone->Stop();
}

INSTANTIATE_TEST_SUITE_P(WholeUpdates, FaultMatrix, ::testing::ValuesIn(kRows),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
