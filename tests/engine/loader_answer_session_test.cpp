// Whole updates where the loader's answers are short, the phone stays busy,
// the erase fails after a long list of errors, the map information is empty
// or the container was released before the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "doralex/doralex.h"
#include "doralex/frame/errors.h"
#include "doralex/frame/library_state.h"
#include "loader_peer.h"
#include "recording_host.h"
#include "session_support.h"
#include "test_container.h"

namespace enginetest {
namespace {

using Answers = std::map<uint8_t, std::vector<uint8_t>>;  // command MI -> answer frame data

// The answer frame's MI for each command the scripted loader answers.
const std::map<uint8_t, uint8_t> kAnswerMi = {{0x32, 0x33}, {0x21, 0x22}, {0xC2, 0xC3},
                                              {0xC8, 0xC9}, {0x59, 0x5B}, {0x80, 0x81}};

// A loader that acknowledges every block and answers the commands of
// `answers`; 0xC8 is answered with 0xC9 and then 0xCA.
LoaderPeer::Script AnsweringLoader(Answers answers) {
  return [answers](LoaderPeer& peer, const PeerBlock& block) {
    peer.SendByte(0x06);
    const auto answer = answers.find(block.mi());
    if (answer == answers.end()) return;
    peer.SendFrame(kAnswerMi.at(block.mi()), answer->second);
    if (block.mi() == 0xC8) peer.SendFrame(0xCA, {});
  };
}

struct ScriptedUpdate {
  bool ended = false;
  std::vector<uint32_t> errors;
};

ScriptedUpdate RunScriptedUpdate(const ContainerSpec& spec, const Answers& answers) {
  LoadContainer(spec);
  LoaderPeer peer;
  peer.Start(AnsweringLoader(answers));
  dlx::SetPortMode(0, 2);
  InstallRecordingHost({1, 1, 1, 1});  // every consistency question is answered "go on"
  ScriptedUpdate result;
  result.ended = dlx::StartUpdate(0, 0, 115200) == 1 && WaitForUpdateEnd(20000);
  const dlx::LibraryErrorList& list = dlx::GetLibraryErrorList(0);
  for (int i = 0; i < list.count; ++i) result.errors.push_back(list.slots[i].code);
  return result;
}

// A healthy loader's answers: known flash 0x8988 of 64 Mbit, 33 bytes of
// software version, split ID 0, erased by the phone, compression supported.
Answers HealthyAnswers() {
  return {{0x32, {0x01, 0x88, 0x89}}, {0x21, {0x40, 0x00}}, {0xC2, std::vector<uint8_t>(33, 0x41)},
          {0xC8, std::vector<uint8_t>(8, 0x00)}, {0x59, {0x01}}, {0x80, {0x01}}};
}

struct ShortAnswerCase {
  const char* name;
  uint32_t fileType;
  uint8_t command;
  std::vector<uint8_t> shortAnswer;
  uint32_t reason;
};

class ShortLoaderAnswer : public ::testing::TestWithParam<ShortAnswerCase> {};

// An answer shorter than the fields the update reads from it counts as no
// answer; none of its fields comes from the frame received before it.
TEST_P(ShortLoaderAnswer, AbortsTheStepThatWaitedForIt) {
  const ShortAnswerCase& c = GetParam();
  ContainerSpec spec;
  spec.fileType = c.fileType;
  spec.swSize = 0x400000;  // 32 Mbit
  spec.compressionMode = 3;
  Answers answers = HealthyAnswers();
  answers[c.command] = c.shortAnswer;
  const ScriptedUpdate r = RunScriptedUpdate(spec, answers);
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(Recorded().errorCalls, 1);
  ASSERT_FALSE(r.errors.empty());
  EXPECT_EQ(r.errors.back(), c.reason);
  EXPECT_NE(std::find(r.errors.begin(), r.errors.end(), 0x202u), r.errors.end());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ShortLoaderAnswer,
    ::testing::Values(
        ShortAnswerCase{"FlashCodeWithoutItsCode", 0, 0x32, {0x01}, 0x605},
        // 16 Mbit alone is too small; a stale high byte would make it fit.
        ShortAnswerCase{"FlashSizeWithoutItsHighByte", 0, 0x21, {0x10}, 0x607},
        ShortAnswerCase{"SplitIdCutOff", 4, 0xC8, {0x00, 0x00, 0x00, 0x00}, 0x60D},
        ShortAnswerCase{"CompressionAnswerWithoutData", 0, 0x80, {}, 0x611}),
    [](const auto& p) { return std::string(p.param.name); });

// A phone that stays busy on a block for many of the sender's time-outs: the
// busy wait is one event, not an entry per time-out.
TEST(BusyPhone, LongBusyWaitLeavesNoErrors) {
  dlx::LibraryTimings timings;
  timings.blockAnswerMs = 100;
  dlx::SetLibraryTimings(timings);
  phonesim::Scenario phone = LoaderPhone();
  phone.busy_blocks.push_back({1, 1000});  // ten block time-outs
  const SessionResult r = RunSession(phone, ContainerSpec{});
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.host.successCalls, 1);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_FALSE(dlx::LibraryErrorListOverflowed(0));
  EXPECT_TRUE(FlashHoldsImage(r));
}

// A failed erase stops the update even when the error list is already full,
// so that nothing is written over flash in an unknown state.
TEST(BusyPhone, FailedEraseAbortsWithAFullErrorList) {
  phonesim::Scenario phone = LoaderPhone();
  phonesim::Scenario::ErrorFrame frame;
  frame.at.loader_command = 0x59;
  frame.data = {0x60, 0x02, 0x07};
  phone.error_frames.push_back(frame);
  SessionOptions options;
  options.beforeStart = [] {
    for (int i = 0; i <= dlx::kErrorListCapacity; ++i) dlx::AddLibraryError(0, 0x205);
  };
  const SessionResult r = RunSession(phone, ContainerSpec{}, options);
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.host.errorCalls, 1);
  EXPECT_EQ(r.host.successCalls, 0);
  EXPECT_EQ(r.portErrorNumber, 200);
  EXPECT_EQ(r.report["blocks"].size(), 0u);
  EXPECT_EQ(LoaderCommands(r.report).back(), 0xF0);
}

// Complete but empty map information goes out as 0x94 with the length 0,
// followed directly by 0x96.
TEST(MapInformation, EmptyButCompleteIsSent) {
  ContainerSpec spec;
  spec.emptyMapInfo = true;
  const SessionResult r = RunSession(LoaderPhone(), spec);
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.host.successCalls, 1);
  const std::vector<int> commands = LoaderCommands(r.report);
  const auto length = std::find(commands.begin(), commands.end(), 0x94);
  ASSERT_NE(length, commands.end());
  ASSERT_NE(length + 1, commands.end());
  EXPECT_EQ(*(length + 1), 0x96);
  EXPECT_EQ(LoaderExchange(r.report, 0x94)["params"], "00 00");
}

// After ReleaseXbiContainer the caller may free its buffer: an update started
// then must not send from it.
TEST(ReleasedContainer, StartsNoTransfer) {
  SessionOptions options;
  options.beforeStart = [] { EXPECT_EQ(dlx::ReleaseXbiContainer(), 1); };
  const SessionResult r = RunSession(LoaderPhone(), ContainerSpec{}, options);
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.host.errorCalls, 1);
  EXPECT_EQ(r.host.successCalls, 0);
  ASSERT_FALSE(r.errors.empty());
  EXPECT_EQ(r.errors.back(), 0x61Au);
  EXPECT_EQ(r.report["blocks"].size(), 0u);
  EXPECT_TRUE(LoaderCommands(r.report).empty());
}

}  // namespace
}  // namespace enginetest
