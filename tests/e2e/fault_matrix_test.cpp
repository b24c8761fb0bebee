// Every fault the phone or the cable can deliver, at each stage of a whole
// update, through the real program file and its terminal front end: the run
// ends in its documented exit status with the error line the owner reads, the
// port free again and within the time the shortened waits allow.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "update_fixture.h"
#include "tools/mkpayload/key_set.h"
#include "tools/mkpayload/payload_writer.h"
#include "xbi_builder.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The library's waits, shortened like the host's so that a silent phone costs
// seconds, not minutes; their order (busy limit above the block answer, the
// rebooted loader call above the manual one) stays the product's.
constexpr const char* kLibraryWaits =
    "UPDATETOOL_LIBRARY_TIMINGS=commandAnswerMs=300,loaderCallRebootedMs=4000,loaderCallManualMs=1000,"
    "loaderAnswerMs=500,loaderLongAnswerMs=1000,endOfTransmissionMs=1000,blockAnswerMs=500,"
    "bgjAnswerMs=500,busyWaitLimitMs=2000,flushLimitMs=1000,eraseAreaAnswerMs=500,"
    "eraseBlockAnswerMs=1000,eraseNewConceptAnswerMs=3000,signatureBlockAnswerMs=1000,"
    "signatureAnswerMs=1000,hashListAnswerMs=1000,eesBusyAnswerMs=500";

// The demo container's 8192 bytes go out in 128 blocks of 64 (checked in SetUp).
constexpr int kBlockBytes = 64;
constexpr int kMiddleBlock = 64;
constexpr int kLastBlock = 127;

// What the phone sends once its software has gone astray: none of the
// loader's answer bytes (ACK, NAK, busy) and no frame start, so every stage
// meets it as noise.
constexpr const char* kGarbage = R"("bytes": "5A A5 13 37 C3 3C 00 7E 81")";

struct FaultRow {
  const char* name;
  std::string faults;  // phonesim's "faults" object
  int status;          // the documented exit status
  unsigned latestError;  // the latest library error the trace names (0: none), whose line the owner reads
  int limitSeconds;    // bound from the shortened waits, with room for a loaded machine
  std::string phone = {};       // further scenario fields, e.g. the EEPROM's
  bool signedSoftware = false;  // the program carries a container with a hash list

  friend void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }
};

std::string Block(int n) { return R"({"block": )" + std::to_string(n) + "}"; }
std::string Garbage(const std::string& point) { return R"({"garbage_at": {"at": )" + point + ", " + kGarbage + "}}"; }

// Points of the BFB session's EEPROM record and of the customer reboot; the
// loader's end of transmission and signature init; the phone's return in AT
// mode after the update (the first AT mode is the one it starts in).
constexpr const char* kRecordInfo = R"({"bfb": "0x14", "sub": "0x15"})";
constexpr const char* kRecordOpen = R"({"bfb": "0x14", "sub": "0x11"})";
constexpr const char* kCustomerReboot = R"({"bfb": "0x0E", "sub": "0x20"})";
constexpr const char* kVoltage = R"({"bfb": "0x0E", "sub": "0x02"})";
constexpr const char* kEndOfTransmission = R"({"loader_command": "0x04"})";
constexpr const char* kSignatureInit = R"({"loader_command": "0x60"})";
constexpr const char* kNewSoftware = R"({"mode": "at", "occurrence": 2})";
std::string At(const char* point) { return std::string(R"({"silent_at": )") + point + "}"; }
std::string Closed(const char* point) { return std::string(R"({"close_at": )") + point + "}"; }
std::string ErrorFrameAt(const char* point) {
  return std::string(R"({"error_frame": [{"at": )") + point + R"(, "data": "70 03 01 A2 F0"}]})";
}

const FaultRow kRows[] = {
    {"ProbeSilent", R"({"silent_at": {"at_command": "AT+CGSN;I9"}})", 20, 0, 60},
    {"ProbeCablePulled", R"({"close_at": {"at_command": "AT+CGSN;I9"}})", 20, 0, 60},
    {"BfbSessionSilent", R"({"silent_at": {"mode": "bfb"}})", 22, 0x503, 60},
    {"BfbSessionCablePulled", R"({"close_at": {"mode": "bfb"}})", 22, 0x503, 60},
    {"LoaderCallSilent", R"({"silent_at": {"mode": "loader"}})", 24, 0x61B, 60},
    {"LoaderCallCablePulled", R"({"close_at": {"mode": "loader"}})", 24, 0x61B, 60},
    {"FirstBlockSilent", R"({"silent_at": )" + Block(0) + "}", 24, 0x208, 60},
    {"MiddleBlockSilent", R"({"silent_at": )" + Block(kMiddleBlock) + "}", 24, 0x208, 60},
    {"LastBlockSilent", R"({"silent_at": )" + Block(kLastBlock) + "}", 24, 0x208, 60},
    {"FirstBlockCablePulled", R"({"close_at": )" + Block(0) + "}", 24, 0x208, 60},
    {"MiddleBlockCablePulled", R"({"close_at": )" + Block(kMiddleBlock) + "}", 24, 0x208, 60},
    {"LastBlockCablePulled", R"({"close_at": )" + Block(kLastBlock) + "}", 24, 0x208, 60},
    {"FirstBlockNakForGood", R"({"nak_block": [{"block": 0, "count": 255}]})", 24, 0x208, 60},
    {"LastBlockNakForGood", R"({"nak_block": [{"block": )" + std::to_string(kLastBlock) + R"(, "count": 255}]})", 24,
     0x208, 60},
    {"MiddleBlockBusyBeyondLimit",
     R"({"busy_block": [{"block": )" + std::to_string(kMiddleBlock) + R"(, "delay_ms": 600000, "count": 255}]})", 24,
     0x208, 60},
    // An error frame in place of the answer to the flash query, and to the erase.
    {"FlashQueryErrorFrame",
     R"({"error_frame": [{"at": {"loader_command": "0x32"}, "data": "70 03 01 A2 F0"}]})", 24, 0x605, 60},
    {"EraseErrorFrame",
     R"({"error_frame": [{"at": {"loader_command": "0x59"}, "data": "70 03 01 A2 F0"}]})", 24, 0x300, 60},
    {"EraseSilent", R"({"silent_at": {"loader_command": "0x59"}})", 24, 0x300, 60},
    {"EraseCablePulled", R"({"close_at": {"loader_command": "0x59"}})", 24, 0x300, 60},
    // The status record the BFB session leaves in the EEPROM for the loader.
    {"EepromRecordSilent", At(kRecordInfo), 22, 0x505, 60},
    {"EepromRecordCablePulled", Closed(kRecordOpen), 22, 0x505, 60},
    {"EepromRecordRefusedForGood", "{}", 22, 0x505, 60,
     R"("eeprom": {"refuse": [{"command": "0x11", "code": "0x32", "count": 255}]})"},
    {"EepromRecordBusyBeyondLimit", "{}", 22, 0x505, 60,
     R"("eeprom": {"busy_open_count": 255, "busy_open_delay_ms": 600000})"},
    {"CustomerRebootSilent", At(kCustomerReboot), 22, 0x505, 60},
    {"CustomerRebootCablePulled", Closed(kCustomerReboot), 22, 0x505, 60},
    // The signature init, with a program whose container carries a hash list. An init that is not
    // acknowledged counts as an older loader's and the update goes on unsigned, so the silent phone
    // and the pulled cable are met by the flash query after it.
    {"NegotiationSilent", At(kSignatureInit), 24, 0x605, 60, "", true},
    {"NegotiationErrorFrame", ErrorFrameAt(kSignatureInit), 24, 0x309, 60, "", true},
    {"NegotiationCablePulled", Closed(kSignatureInit), 24, 0x605, 60, "", true},
    {"EndOfTransmissionSilent", At(kEndOfTransmission), 24, 0x614, 60},
    {"EndOfTransmissionErrorFrame", ErrorFrameAt(kEndOfTransmission), 24, 0x614, 60},
    {"EndOfTransmissionCablePulled", Closed(kEndOfTransmission), 24, 0x614, 60},
    // The phone restarted with the new software and does not come back.
    {"NewSoftwareSilent", At(kNewSoftware), 25, 0x503, 60},
    {"NewSoftwareCablePulled", Closed(kNewSoftware), 25, 0x503, 60},
    // A phone whose software has gone astray answers with garbage from then on.
    {"ProbeGarbage", Garbage(R"({"at_command": "AT+CGSN;I9"})"), 20, 0, 60},
    {"BfbSessionGarbage", Garbage(kVoltage), 22, 0x505, 60},
    {"LoaderCallGarbage", Garbage(R"({"mode": "loader"})"), 24, 0x61B, 60},
    {"MiddleBlockGarbage", Garbage(Block(kMiddleBlock)), 24, 0x208, 60},
    {"EndOfTransmissionGarbage", Garbage(kEndOfTransmission), 24, 0x614, 60},
};

// The demo container with a hash list added, wrapped into a copy of the
// program file with the build's keys: the loader is asked for the signature
// exchange before the erase.
std::string SignedProgram(const e2e::TempDir& dir) {
  std::ifstream in(UPDATETOOL_CONTAINER_JSON);
  nlohmann::json description = nlohmann::json::parse(in);
  description["header"]["records"].push_back({{"type", 86}, {"value", "auto"}});
  description["hash_area"] = {{"hash_byte1", 0x21}, {"hash_byte2", 0x22}, {"hash_number1", 0x0304},
                              {"hash_number2", 0x0102}, {"list_length", 200}};
  const xbitool::BuiltContainer container = xbitool::BuildContainer(description);
  const std::string containerPath = dir.File("signed.xbi");
  std::ofstream(containerPath, std::ios::binary)
      .write(reinterpret_cast<const char*>(container.bytes.data()),
             static_cast<std::streamsize>(container.bytes.size()));
  mkpayload::KeySet keys;
  std::string error;
  const std::string program = dir.File("SignedUpdateTool");
  if (!mkpayload::readKeySet(UPDATETOOL_KEY_DIR, keys, error) ||
      !mkpayload::wrapProgram(keys, containerPath, UPDATETOOL_PROGRAM, program, 1700000000, error)) {
    ADD_FAILURE() << error;
    return {};
  }
  std::remove(containerPath.c_str());
  return program;
}

class FaultMatrix : public e2e::UpdateProgram, public ::testing::WithParamInterface<FaultRow> {
 protected:
  void SetUp() override {
    UpdateProgram::SetUp();
    std::ifstream in(containerJson_);
    const xbitool::DescribedImage image = xbitool::DescribedHeapImage(nlohmann::json::parse(in));
    ASSERT_EQ(image.bytes.size(), static_cast<size_t>((kLastBlock + 1) * kBlockBytes))
        << "the block rows no longer hit the first, middle and last block";
  }
};

TEST_P(FaultMatrix, EndsInItsErrorWithThePortFree) {
  const FaultRow& row = GetParam();
  if (row.signedSoftware) program_ = SignedProgram(dir_);
  ASSERT_FALSE(program_.empty());
  phonesim::Simulator* phone =
      AddPhone(R"({"faults": )" + row.faults + (row.phone.empty() ? "" : ", " + row.phone) + "}");
  ASSERT_NE(phone, nullptr);
  const std::string device = phone->slave_path();

  const auto start = Clock::now();
  auto run = Start({"--accept-agreement", "--yes"}, e2e::Input::kNone, {kLibraryWaits});
  run->Wait(std::chrono::seconds(row.limitSeconds));
  const auto took = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start);

  // The program let go of the device: it opens again at once, for exclusive use.
  if (row.faults.find("close_at") == std::string::npos) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(fd, 0) << device;
    if (fd >= 0) ::close(fd);
  }
  const e2e::Outcome outcome = Finish(*run);

  // -1 is a run killed at the limit or ended by a signal: a hang or a crash.
  EXPECT_EQ(outcome.status, row.status) << outcome.output;
  EXPECT_LE(took.count(), row.limitSeconds) << outcome.trace;
  EXPECT_EQ(outcome.output.find(e2e::English(38)), std::string::npos) << "a failure must not read as success";
  EXPECT_EQ(e2e::LatestTracedErrorCode(outcome.trace), row.latestError) << outcome.trace;
  if (row.latestError != 0) {
    const std::string line = e2e::ErrorLineOfTracedError(outcome.trace);
    ASSERT_FALSE(line.empty()) << outcome.trace;
    EXPECT_NE(outcome.output.find(line), std::string::npos) << line << "\n" << outcome.output;
  }

  // The fault fired: the run reached its stage instead of failing before it.
  const std::string finalMode = phone->Report().value("final_mode", "");
  if (row.faults.find("close_at") != std::string::npos) {
    EXPECT_EQ(finalMode, "closed") << outcome.trace;
  }
  if (row.faults.find("silent_at") != std::string::npos || row.faults.find("garbage_at") != std::string::npos) {
    EXPECT_EQ(finalMode, "dead") << outcome.trace;
  }
}

INSTANTIATE_TEST_SUITE_P(WholeUpdates, FaultMatrix, ::testing::ValuesIn(kRows),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
