// The AT probe against a phone played over a pseudo-terminal: what it sends,
// what it accepts, and what it traces.
#include "host/phone_probe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "../platform/child_process.h"
#include "host/host_timings.h"
#include "host/shared_state.h"
#include "host_probe/trace_folder.h"
#include "support/pty_peer.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using testsupport::Bytes;

// The first command every probe sends. ScriptedPhone reads exactly its length, CR LF included,
// before it answers.
constexpr const char* kIdentity = "AT+CGSN;I9\r\n";
// The switch-over command. The probe sends it only after the identity command was answered with
// ERROR, and then sends the identity command again.
constexpr const char* kSwitch = "AT^SQWE=2\r\n";
// The trace lines written once the port is open at the given speed. Every case that reaches the
// port starts its trace with them.
constexpr const char* kOpened = "AT Request with 57600 at COM1\r\nCOM Port and Speed OK\r\n";
constexpr const char* kAnswered = "\r\nAnswer - OK\r\nAnswer of AT request:\r\n";

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// One command the phone expects and its answer.
struct Step {
  std::string command;
  std::string answer;
};

// The phone's side: answers each expected command as it arrives, then the
// test looks at anything else the probe sent.
class ScriptedPhone {
 public:
  ScriptedPhone(const testsupport::PtyPeer& peer, std::vector<Step> script)
      : peer_(peer), script_(std::move(script)) {
    // The thread reads each step's command by its exact byte count, waiting up to 10000 ms. A
    // probe that sends something else is recorded as sent and stops the script, so it never gets
    // an answer meant for another command.
    thread_ = std::thread([this] {
      for (const Step& step : script_) {
        const Bytes got = peer_.receive(step.command.size(), 10000);
        received_.emplace_back(got.begin(), got.end());
        // A mismatch ends the script early. finish() still returns what was read, so the test's
        // comparison shows the wrong command.
        if (received_.back() != step.command) return;
        peer_.send(bytesOf(step.answer));
      }
    });
  }
  // The commands received in order, and whatever came after the script.
  std::vector<std::string> finish() {
    // Joining first means the script is over. Anything the zero-wait read then finds was sent by
    // the probe beyond the script.
    thread_.join();
    // A zero timeout takes only what is already queued, up to 4096 bytes.
    const Bytes rest = peer_.receive(4096, 0);
    if (!rest.empty()) received_.emplace_back(rest.begin(), rest.end());
    return received_;
  }

 private:
  // Held by reference: the fixture owns the peer, and probe() finishes the phone before it
  // returns.
  const testsupport::PtyPeer& peer_;
  std::vector<Step> script_;
  std::vector<std::string> received_;
  std::thread thread_;
};

class PhoneProbe : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer_.ok());
    ASSERT_TRUE(trace_.started());
    HostTimings timings;
    // Long enough for the peer thread to answer, even on a busy machine.
    timings.probeAnswerWaitMs = 300;
    // No pause after a failed open, so the busy and permission tests return at once.
    timings.probeOpenFailWaitMs = 0;
    setHostTimings(timings);
  }
  // Probes COM1 at 57600 against the script; returns the commands received.
  std::vector<std::string> probe(std::vector<Step> script, bool* result) {
    ScriptedPhone phone(peer_, std::move(script));
    *result = ProbePhone(0, 57600);
    return phone.finish();
  }

  testsupport::PtyPeer peer_;
  // Maps table index 0 to the pty's slave side, so ProbePhone(0, ...) opens the peer the scripted
  // phone talks through.
  testsupport::SerialTableFile table_{{{0, peer_.slavePath()}}};
  testsupport::TraceFolder trace_;
};

const std::string kIdentityAnswer = "\r\n\r\n351234567890123\r\n\r\nQuorvex R12X\r\n\r\nOK\r\n";

TEST_F(PhoneProbe, AcceptsTheMakersPhoneAndTracesItsImei) {
  bool found = false;
  const auto commands =
      probe({{kIdentity, "AT+CGSN;I9\r\r\n\r\n351234567890123\r\nQuorvex R10\r\n"}}, &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(commands, (std::vector<std::string>{kIdentity}));
  // The probe leaves the port index and the speed it used in shared state.
  EXPECT_EQ(portIndex.load(), 0);
  EXPECT_EQ(updateSpeed.load(), 57600u);
  // The expected trace is the open lines, the answer header, the raw answer echoed unchanged, and
  // then the IMEI, taken from the line after the empty line.
  EXPECT_EQ(trace_.text(), std::string(kOpened) + kAnswered +
                               "AT+CGSN;I9\r\r\n\r\n351234567890123\r\nQuorvex R10\r\n"
                               "IMEI: 351234567890123\r\n");
}

TEST_F(PhoneProbe, SwitchesThePhoneOverWhenItAnswersError) {
  bool found = false;
  // Three steps: ERROR to the identity command, OK to the switch-over, then a full identity
  // answer.
  const auto commands = probe({{kIdentity, "AT+CGSN;I9\r\r\nERROR\r\n"},
                               {kSwitch, "AT^SQWE=2\r\r\nOK\r\n"},
                               {kIdentity, kIdentityAnswer}},
                              &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(commands, (std::vector<std::string>{kIdentity, kSwitch, kIdentity}));
  // After the switch-over the switch answer gets its own header, and the second identity answer is
  // traced under a shorter header with no leading empty line.
  EXPECT_EQ(trace_.text(), std::string(kOpened) + kAnswered + "AT+CGSN;I9\r\r\nERROR\r\n" +
                               "\r\nAnswer of AT^SQWE=2 request:\r\nAT^SQWE=2\r\r\nOK\r\n" +
                               "Answer of AT request:\r\n" + kIdentityAnswer +
                               "IMEI: 351234567890123\r\n");
}

// An answer, what the probe decides on it, and what it must have sent and traced.
struct AnswerCase {
  const char* name;
  std::vector<Step> script;
  bool found;
  std::vector<std::string> commands;
  std::vector<std::string> traced;     // texts the trace contains
  std::vector<std::string> notTraced;  // texts it must not contain
};

TEST_F(PhoneProbe, JudgesTheAnswer) {
  // Each case runs on one fixture, so the trace and the flags carry over. Only the trace written
  // since the case began is judged.
  const std::vector<AnswerCase> cases = {
      {"twelve characters are too few for an answer",
       {{kIdentity, "Quorvex R12\r"}},
       false,
       {kIdentity},
       {},
       {"Answer"}},
      {"maker and model without an empty line: no IMEI",
       {{kIdentity, "QUORVEX R12X phone\r\nOK\r\n"}},
       true,
       {kIdentity},
       {"QUORVEX R12X"},
       {"IMEI"}},
      {"a model without the maker",
       {{kIdentity, "\r\n\r\n351234567890123 R11\r\nOK\r\n"}},
       false,
       {kIdentity},
       {"351234567890123 R11"},
       {"IMEI", "No correct answer"}},
      {"the maker without a supported model",
       {{kIdentity, "\r\n\r\n351234567890123 quorvex R20\r\n"}},
       false,
       {kIdentity},
       {"No correct answer of AT request!!\r\n"},
       {"IMEI"}},
      {"a short answer to the switch-over ends the probe",
       {{kIdentity, "ERROR ERROR ERROR\r\n"}, {kSwitch, "OK OK OK\r\n"}},
       false,
       {kIdentity, kSwitch},
       {"ERROR ERROR ERROR\r\n"},
       {"SQWE"}},
      {"an empty line at the very end: the IMEI is what there is",
       {{kIdentity, "Quorvex R11 123456\r\n\r\n3512"}},
       true,
       {kIdentity},
       {"IMEI: 3512\r\n"},
       {}},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // An answer the probe left unread stays in the port's input queue.
    tcflush(peer_.slave(), TCIFLUSH);
    const std::string before = trace_.text();
    // Starting from the opposite of the expected value catches a probe that never writes its
    // result.
    bool found = !c.found;
    EXPECT_EQ(probe(c.script, &found), c.commands);
    EXPECT_EQ(found, c.found);
    // Cuts off what earlier cases traced, because all cases write to the same trace file.
    const std::string traced = trace_.text().substr(before.size());
    EXPECT_THAT(traced, testing::StartsWith(kOpened));
    for (const std::string& text : c.traced) EXPECT_THAT(traced, HasSubstr(text));
    for (const std::string& text : c.notTraced) EXPECT_THAT(traced, Not(HasSubstr(text)));
  }
}

TEST_F(PhoneProbe, TakesAtMostTwoHundredBytesAndNeverReadsPastThem) {
  // 230 bytes wait; the empty line sits 6 bytes before the 200th.
  std::string answer = "Quorvex R12 " + std::string(178, '.') + "\r\n\r\n" + "123456" +
                       "789012345" + std::string(21, '#');
  ASSERT_EQ(answer.size(), 230u);
  bool found = false;
  probe({{kIdentity, answer}}, &found);
  EXPECT_TRUE(found);
  const std::string text = trace_.text();
  // Worked: 12 + 178 + 4 = 194 bytes come before the digits. The 200-byte cut therefore leaves
  // exactly "123456" after the empty line as the IMEI, and "789" never reaches the trace.
  EXPECT_THAT(text, HasSubstr(kAnswered + answer.substr(0, 200) + "IMEI: 123456\r\n"));
  EXPECT_THAT(text, Not(HasSubstr("789")));
}

TEST_F(PhoneProbe, RefusesPortsOutsideComOneToTwelveWithoutTouchingAnything) {
  // 12, -1 and 40 all lie outside indices 0 to 11, that is COM1 to COM12. Index 12 checks the
  // first value past the end.
  for (int port : {12, -1, 40}) {
    EXPECT_FALSE(ProbePhone(port, 57600));
    EXPECT_EQ(portIndex.load(), port);  // remembered all the same
  }
  // An empty trace and nothing on the pty: the refusal comes before the trace is written or the
  // port is opened.
  EXPECT_EQ(trace_.text(), "");
  EXPECT_TRUE(peer_.receive(1, 0).empty());
}

TEST_F(PhoneProbe, TracesWhyABusyPortCannotBeOpened) {
  // Holds the slave side under the name "term-holder", so the probe's open fails as busy. The
  // trace must name that holder and its pid.
  testsupport::DeviceHolder holder(peer_.slavePath(), "term-holder");
  ASSERT_TRUE(holder.locked());
  EXPECT_FALSE(ProbePhone(0, 57600));
  EXPECT_EQ(trace_.text(), "AT Request with 57600 at COM1\r\n" + peer_.slavePath() +
                               ": Device or resource busy. The device is in use by \"term-holder\" "
                               "(process " +
                               std::to_string(holder.pid()) + "); close it and try again.\r\n");
  EXPECT_TRUE(peer_.receive(1, 0).empty());
}

TEST_F(PhoneProbe, TracesTheRemedyWhenTheUserMayNotOpenThePort) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // nobody may not open the pty; the trace and the table stay readable.
  ASSERT_EQ(chown(peer_.slavePath().c_str(), 0, 20), 0);
  ASSERT_EQ(chmod(peer_.slavePath().c_str(), 0660), 0);
  ASSERT_EQ(chmod(trace_.folder().c_str(), 0755), 0);
  ASSERT_EQ(chmod((trace_.folder() / "QuorTest.txt").c_str(), 0666), 0);
  ASSERT_EQ(chmod(table_.path().c_str(), 0644), 0);
  const std::string result =
      testsupport::runAsNobody([] { return ProbePhone(0, 57600) ? "found" : "not found"; });
  EXPECT_EQ(result, "not found");
  const std::string text = trace_.text();
  EXPECT_THAT(text, testing::StartsWith("AT Request with 57600 at COM1\r\n" + peer_.slavePath() +
                                        ": Permission denied. The device belongs to the group \""));
  EXPECT_THAT(text, HasSubstr("\": add your user to it with \"sudo usermod -aG "));
  EXPECT_THAT(text, HasSubstr(" nobody\", then log in again.\r\n"));
  // The refusal and its remedy are traced, but never the line that says the port was opened.
  EXPECT_THAT(text, Not(HasSubstr("COM Port and Speed OK")));
}

}  // namespace
