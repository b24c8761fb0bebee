// Every step of the update and of the BFB session that can give up, against
// the simulated phone falling silent or answering wrong at that step: the
// latest library error (the one the host shows), its parameters and the port
// error number must name the step that failed, and lower layers' entries
// must stay below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "doralex/doralex.h"
#include "doralex/engine/update_sequence.h"
#include "doralex/frame/library_state.h"
#include "doralex/serial/port_layer.h"
#include "platform/serial_device.h"
#include "platform/serial_device_table.h"
#include "session_support.h"

namespace enginetest {
namespace {

enum class Run {
  Update,                 // StartUpdate and its thread
  UpdateThreadAlone,      // the thread's body without StartUpdate before it
  BfbPreparation,         // BfbPrepareUpdate
};

// Whether the phone received the switch-off command: a step that aborts after
// the loader answered sends it, a failed connection does not. A phone that
// fell silent or lost its cable cannot tell, nor can a BFB session.
enum class SwitchOff { Received, NotReceived, Unseen };

// What one row sets up: the phone, the container and how the session runs.
struct Rig {
  phonesim::Scenario phone = LoaderPhone();
  ContainerSpec container;
  SessionOptions options;
  Run run = Run::Update;
};

struct Entry {
  Entry(uint32_t entryCode = 0, const char* entryDescriptor = "", std::vector<int32_t> entryInts = {})
      : code(entryCode), descriptor(entryDescriptor), ints(std::move(entryInts)) {}
  uint32_t code;
  const char* descriptor;
  std::vector<int32_t> ints;
};

struct FailureCase {
  const char* name;
  void (*arrange)(Rig&);
  Entry latest;
  int32_t portErrorNumber;
  Entry earlier;  // an entry a lower layer left before the latest; code 0: none checked
  SwitchOff switchOff;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// --- the phone's faults ------------------------------------------------------

// The phone's report of a failed final test (0x409, no parameters) in place
// of the answer it owes.
const std::vector<uint8_t> kFinalTestFailed = {0x86};

phonesim::Point Command(int mi) {
  phonesim::Point point;
  point.loader_command = mi;
  return point;
}

phonesim::Point BfbRequest(int type, int sub) {
  phonesim::Point point;
  point.bfb_type = type;
  point.bfb_sub = sub;
  return point;
}

void ReportErrorAt(Rig& s, int mi) { s.phone.error_frames.push_back({Command(mi), kFinalTestFailed}); }

void GarbleFrame(Rig& s, int mi) {
  phonesim::FrameSelector frame;
  frame.mi = mi;
  s.phone.corrupt_frames.push_back(frame);
}

// --- the containers ------------------------------------------------------------

// A language update whose split ID the phone accepts.
void LanguageUpdate(Rig& s) {
  s.container.fileType = 4;
  s.container.splitAddress = 0x00F00000;
  s.container.splitId = 0x11223344;
  s.container.languageGroup = {1, 2, 3, 4};
  s.phone.split_id = 0x11223344;
}

// A new-split update that enables its blocks one by one.
void NewSplitUpdate(Rig& s) {
  s.container.fileType = 7;
  s.container.splitAddress = 0x00F00000;
  s.container.splitId = 0x11223344;
  s.container.projectName = "kq88w";
  s.container.splits = {{0x23456, 0x24000, 0x5, "lang"}};
  s.phone.split_id = 0x11223344;
}

void PhoneInBfbMode(Rig& s) {
  s.phone = phonesim::Scenario{};
  s.phone.initial_mode = phonesim::Mode::kBfb;
  s.run = Run::BfbPreparation;
}

// --- manual starts ---------------------------------------------------------------

// Stand-ins for a boot-core connect routine: they open the port and report
// what they found.
int OpenerFindingNoBootCore(int* outcome, uint16_t, int port, uint32_t, dlx::ConnectProgressFn) {
  *outcome = 0;
  return dlx::ComOpen(port, 115200, 0);
}
int OpenerFindingTheSpeedUnsupported(int* outcome, uint16_t, int port, uint32_t, dlx::ConnectProgressFn) {
  *outcome = 2;
  return dlx::ComOpen(port, 115200, 0);
}

void ConnectThrough(Rig& s, dlx::ManualPortOpenerFn opener) {
  s.options.portMode = dlx::kPortModeManualStart;
  static dlx::ManualPortOpenerFn chosen;
  chosen = opener;
  s.options.beforeStart = [] {
    dlx::RegisterBuiltinManualPortOpener(chosen);
    dlx::InstallBuiltinManualPortOpener();
  };
}

// COM1 held by another program for the rest of the test process.
void HoldThePort(Rig& s) {
  s.options.beforeStart = [] {
    static std::unique_ptr<platform::SerialDevice> holder;
    platform::OpenError error;
    holder = platform::SerialDevice::open(*platform::SerialDevicePath(0), &error);
    ASSERT_TRUE(holder);
  };
}

// --- the table ---------------------------------------------------------------------

std::string ListText(const SessionResult& r) {
  std::string text;
  char code[8];
  for (uint32_t error : r.errors) {
    std::snprintf(code, sizeof code, " %03X", error);
    text += code;
  }
  return "error list:" + text;
}

void ExpectEntry(const dlx::LibraryErrorEntry& actual, const Entry& expected) {
  EXPECT_EQ(actual.code, expected.code) << std::hex << "0x" << actual.code;
  EXPECT_STREQ(actual.descriptor, expected.descriptor);
  for (size_t i = 0; i < expected.ints.size(); ++i) {
    EXPECT_EQ(actual.intParams[i], expected.ints[i]) << "integer parameter " << i;
  }
}

// Silence costs the library's own waits: five sends of an unanswered command
// (once more for the switch-off on the way out), the wait for the missing
// answer frame, 40 rounds of pings after an ignored switch-off: 11 to 22 s a
// row. Shortened, the slowest row takes about two seconds, and a live phone
// still answers well within them.
dlx::LibraryTimings ShortWaits() {
  dlx::LibraryTimings timings;
  timings.commandAnswerMs = 100;
  timings.loaderAnswerMs = 300;
  timings.loaderLongAnswerMs = 300;
  timings.endOfTransmissionMs = 300;
  timings.settleBeforeVoltageMs = 50;
  timings.switchOffRoundMs = 10;
  return timings;
}

class FailurePath : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailurePath, LatestErrorAndPortErrorNumberNameTheStepThatFailed) {
  const FailureCase& c = GetParam();
  Rig rig;
  // The session ends by itself; this only bounds a hang.
  rig.options.timeoutMs = 10000;
  dlx::SetLibraryTimings(ShortWaits());
  c.arrange(rig);
  if (rig.run == Run::UpdateThreadAlone) {
    rig.options.start = [] {
      dlx::UpdateThread(dlx::StartRecord{0, 0, 115200});
      return 1;
    };
  }
  const SessionResult r = rig.run == Run::BfbPreparation
                              ? RunBfbPreparation(rig.phone, rig.container, rig.options)
                              : RunSession(rig.phone, rig.container, rig.options);
  ASSERT_TRUE(r.ended) << "no callback within the time-out; " << ListText(r);

  if (rig.run == Run::BfbPreparation) {
    EXPECT_EQ(r.startResult, 0);
  } else {
    EXPECT_EQ(r.host.errorCalls, 1);
    EXPECT_EQ(r.host.successCalls, 0);
    if (c.switchOff != SwitchOff::Unseen) {
      const std::vector<int> commands = LoaderCommands(r.report);
      const bool switchedOff = std::find(commands.begin(), commands.end(), 0xF0) != commands.end();
      EXPECT_EQ(switchedOff, c.switchOff == SwitchOff::Received);
    }
    // The thread left the port closed: closing it again finds nothing open.
    EXPECT_EQ(dlx::ComClose(0), 0);
  }

  ASSERT_FALSE(r.entries.empty());
  SCOPED_TRACE(ListText(r));
  ExpectEntry(r.latest, c.latest);
  EXPECT_EQ(r.portErrorNumber, c.portErrorNumber);
  if (c.earlier.code != 0) {
    const auto found = std::find_if(r.entries.begin(), r.entries.end() - 1,
                                    [&](const dlx::LibraryErrorEntry& e) { return e.code == c.earlier.code; });
    ASSERT_NE(found, r.entries.end() - 1) << "no earlier 0x" << std::hex << c.earlier.code;
    ExpectEntry(*found, c.earlier);
  }
}

// Each step ends on its own error, whatever the lower layers recorded on the
// way: the phone's error report (0x409), a garbled frame (0x209, 0x202), a
// refused block (0x208), a pulled cable (0x107) or silence (0x202, 0x208).
INSTANTIATE_TEST_SUITE_P(
    Steps, FailurePath,
    ::testing::Values(
        FailureCase{"FlashSizeAnsweredByAnErrorReport", [](Rig& s) { ReportErrorAt(s, 0x21); },
                    {0x607}, 54, {0x409}, SwitchOff::Received},
        // No port error number of its own: the phone's report (400) stays.
        FailureCase{"SoftwareVersionAnsweredByAnErrorReport", [](Rig& s) { ReportErrorAt(s, 0xC2); },
                    {0x61D}, 400, {0x409}, SwitchOff::Received},
        FailureCase{"SoftwareVersionGarbled", [](Rig& s) { GarbleFrame(s, 0xC3); },
                    {0x61D}, 53, {0x209}, SwitchOff::Received},
        FailureCase{"SplitIdAnsweredByAnErrorReport",
                    [](Rig& s) {
                      LanguageUpdate(s);
                      ReportErrorAt(s, 0xC8);
                    },
                    {0x60D}, 62, {0x409}, SwitchOff::Received},
        FailureCase{"SplitDoneGarbled",
                    [](Rig& s) {
                      LanguageUpdate(s);
                      GarbleFrame(s, 0xCA);
                    },
                    {0x60D}, 62, {0x209}, SwitchOff::Received},
        FailureCase{"BgjMarkRefused",
                    [](Rig& s) {
                      s.container.projectType = 5;
                      s.container.bgjAddress = 0x40000;
                      s.phone.nak_blocks.push_back({0, 10});
                    },
                    {0x61C}, 66, {0x208}, SwitchOff::Received},
        FailureCase{"CompressionAnsweredByAnErrorReport",
                    [](Rig& s) {
                      s.container.compressionMode = 3;
                      ReportErrorAt(s, 0x80);
                    },
                    {0x611}, 60, {0x409}, SwitchOff::Received},
        FailureCase{"LanguageGroupAnsweredByAnErrorReport",
                    [](Rig& s) {
                      LanguageUpdate(s);
                      ReportErrorAt(s, 0xCE);
                    },
                    {0x612}, 64, {0x409}, SwitchOff::Received},
        FailureCase{"NewSplitAnsweredByAnErrorReport",
                    [](Rig& s) {
                      NewSplitUpdate(s);
                      ReportErrorAt(s, 0xB8);
                    },
                    {0x613}, 65, {0x409}, SwitchOff::Received},
        // 57 is set before the wait, so the phone's report (400) is the last word.
        FailureCase{"StatDataAnsweredByAnErrorReport", [](Rig& s) { ReportErrorAt(s, 0x04); },
                    {0x614}, 400, {0x409}, SwitchOff::Received},
        FailureCase{"CablePulledMidTransfer",
                    [](Rig& s) {
                      phonesim::Point block;
                      block.block = 3;
                      s.phone.close_at = block;
                    },
                    {0x208}, 56, {0x107}, SwitchOff::Unseen},
        // StartUpdate creates the update mutex; a thread started without it finds none.
        FailureCase{"UpdateMutexMissing", [](Rig& s) { s.run = Run::UpdateThreadAlone; },
                    {0x618, "d", {1}}, 0, {}, SwitchOff::NotReceived},
        FailureCase{"NoBootCore", [](Rig& s) { ConnectThrough(s, &OpenerFindingNoBootCore); },
                    {0x61E}, 51, {}, SwitchOff::NotReceived},
        FailureCase{"BootCoreRefusesTheSpeed",
                    [](Rig& s) { ConnectThrough(s, &OpenerFindingTheSpeedUnsupported); },
                    {0x61F}, 51, {}, SwitchOff::NotReceived},
        FailureCase{"ManualStartOnAPortHeldElsewhere",
                    [](Rig& s) {
                      s.options.portMode = dlx::kPortModeManualStart;
                      HoldThePort(s);
                    },
                    {0x616, "d", {1}}, 1, {0xA00, "dd", {1, 115200}}, SwitchOff::NotReceived},
        // Silence: only the library's own waits end the step.
        FailureCase{"FlashSizeUnanswered", [](Rig& s) { s.phone.silent_at = Command(0x21); },
                    {0x607}, 54, {0x202}, SwitchOff::Unseen},
        FailureCase{"SoftwareVersionUnanswered", [](Rig& s) { s.phone.silent_at = Command(0xC2); },
                    {0x61D}, 53, {0x202}, SwitchOff::Unseen},
        FailureCase{"WriteEnableUnanswered",
                    [](Rig& s) {
                      NewSplitUpdate(s);
                      s.phone.silent_at = Command(0x57);
                    },
                    {0x610}, 206, {0x208}, SwitchOff::Unseen},
        FailureCase{"StatDataUnanswered", [](Rig& s) { s.phone.silent_at = Command(0x04); },
                    {0x614}, 57, {0x202}, SwitchOff::Unseen},
        FailureCase{"CustomerRebootUnanswered",
                    [](Rig& s) {
                      PhoneInBfbMode(s);
                      s.phone.silent_at = BfbRequest(0x0E, 0x20);
                    },
                    {0x505}, 104, {0x507}, SwitchOff::Unseen},
        FailureCase{"PhoneStaysOnAfterTheSwitchOff",
                    [](Rig& s) {
                      PhoneInBfbMode(s);
                      // Update mode 2 and a put count too low for the new
                      // concept: the session switches the phone off and waits.
                      s.options.beforeStart = [] { dlx::SetUpdateMode(2); };
                      s.phone.ignore_at = BfbRequest(0x0E, 0x04);
                    },
                    {0x506}, 104, {}, SwitchOff::Unseen}),
    [](const ::testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace enginetest
