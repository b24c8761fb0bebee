// What a service bench uses through the real program file: the read-only
// --check, JSON progress, the run's --log line, and phones on every COM port.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "update_fixture.h"

namespace {

using namespace std::chrono_literals;
using e2e::English;
using e2e::ExpectInOrder;
using e2e::Outcome;
using e2e::UpdateProgram;
using nlohmann::json;

// getline drops each '\n' and still keeps a last line that has none; an empty text gives no lines,
// so an empty log fails the size checks below.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Nothing the update does to a phone happened: no status record, no restart, no loader.
void ExpectPhoneUntouched(const phonesim::Simulator& phone) {
  const json report = phone.Report();
  EXPECT_TRUE(report["eeprom_writes"].empty()) << "the status record was written";
  EXPECT_TRUE(report["blocks"].empty());
  // A single loader or boot_rom exchange fails the check, with the exchange's dump in the message.
  for (const json& exchange : report["exchanges"]) {
    EXPECT_NE(exchange["kind"], "loader") << exchange.dump();
    EXPECT_NE(exchange["kind"], "boot_rom") << exchange.dump();
  }
  // A mode change into rebooting or loader counts as touched even if nothing was written.
  for (const json& change : report["mode_changes"]) {
    EXPECT_NE(change["to"], "rebooting") << change.dump();
    EXPECT_NE(change["to"], "loader") << change.dump();
  }
}

TEST_F(UpdateProgram, APhoneOnCom12IsUpdated) {
  // As COM12 the phone is listed in the table as \Device\Serial11 COM12, so the run must find it
  // under that name rather than as the first port.
  phonesim::Simulator* phone = AddPhone("{}", 12);
  const Outcome outcome = Run({"--accept-agreement", "--yes", "--port", "COM12"});
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  ExpectFlashHoldsContainerImage(*phone);
  // The port is checked in the trace file, not in the printed output.
  EXPECT_NE(outcome.trace.find("Mobile found at COM12"), std::string::npos) << outcome.trace;
}

struct CheckRow {
  const char* name;
  const char* scenario;
  bool port;  // --port COM1, else the search of every port
  const char* verdict;
  int status;

  friend void PrintTo(const CheckRow& row, std::ostream* os) { *os << row.name; }
};

// Each CheckRow runs as its own test, named by its name field through the generator below; PrintTo
// gives the same name in failure messages.
class Check : public UpdateProgram, public ::testing::WithParamInterface<CheckRow> {};

TEST_P(Check, ReadsThePhoneAndWritesNothing) {
  const CheckRow& row = GetParam();
  phonesim::Simulator* phone = AddPhone(row.scenario);
  // Standard error goes to its own file, so standard output can be checked as the one JSON answer
  // line.
  stderrApart_ = true;
  std::vector<std::string> arguments{"--check", "--json", "--log", dir_.File("bench.log")};
  // The port option follows the log path; rows without it let the program search every port, where
  // the single phone is still COM1.
  if (row.port) arguments.insert(arguments.end(), {"--port", "COM1"});
  const Outcome outcome = Run(arguments);
  EXPECT_EQ(outcome.status, row.status) << outcome.output << outcome.errors;

  const std::vector<std::string> lines = Lines(outcome.output);
  ASSERT_EQ(lines.size(), 1u) << "standard output holds the answer only:\n" << outcome.output;
  const json answer = json::parse(lines[0]);
  std::set<std::string> keys;
  for (const auto& item : answer.items()) keys.insert(item.key());
  // The key set must match exactly: a key added or dropped fails every row.
  EXPECT_EQ(keys, (std::set<std::string>{"port", "device", "product_type", "phone_version", "phone_compile_date",
                                         "file_product_type", "file_version", "file_compile_date", "voltage_mv",
                                         "verdict", "status"}));
  EXPECT_EQ(answer["verdict"], row.verdict);
  EXPECT_EQ(answer["status"], row.status);
  EXPECT_EQ(answer["file_product_type"], "R10");
  // Status 20, the SilentPort row, means no phone answered, so the answer reports no port and the
  // phone fields go unchecked.
  if (row.status != 20) {
    EXPECT_EQ(answer["port"], "COM1");
    EXPECT_EQ(answer["device"], phone->slave_path());
    EXPECT_TRUE(answer["voltage_mv"].get<int>() > 0);
    EXPECT_TRUE(answer["phone_version"].is_string());
  } else {
    EXPECT_TRUE(answer["port"].is_null());
  }
  // Every row, refused or not, must leave the phone as it was, since --check only reads.
  ExpectPhoneUntouched(*phone);

  const std::vector<std::string> logged = Lines(e2e::ReadFile(dir_.File("bench.log")));
  // The log gets one line per run; a fresh directory holds none before.
  ASSERT_EQ(logged.size(), 1u);
  const json line = json::parse(logged[0]);
  EXPECT_EQ(line["status"], row.status);
  EXPECT_EQ(line["run"], "check");
  // A check changes no version, so there is none after.
  EXPECT_TRUE(line["version_after"].is_null());
}

// Each scenario overrides one reading of the simulated phone, "{}" keeping the defaults: a voltage
// of 3600 mV gives the battery verdict with status 21, product type R11 or svn 0x61 a product or
// version verdict with status 28, a silent phone no_phone with 20.
INSTANTIATE_TEST_SUITE_P(
    Bench, Check,
    ::testing::Values(CheckRow{"Ready", "{}", false, "update", 0},
                      CheckRow{"ReadyOnItsPort", "{}", true, "update", 0},
                      CheckRow{"LowBattery", R"({"voltage_mv": 3600})", true, "battery", 21},
                      CheckRow{"OtherProduct", R"({"product_type": "R11"})", false, "product", 28},
                      CheckRow{"OlderThanThePhones", R"({"svn": "0x61"})", true, "version", 28},
                      CheckRow{"SilentPort", R"({"initial_mode": "silent"})", true, "no_phone", 20}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(UpdateProgram, CheckTellsAPersonWhyNot) {
  // The same svn 0x61 phone that the update refuses with status 24 gives 28 under --check.
  phonesim::Simulator* phone = AddPhone(R"({"svn": "0x61"})");
  const Outcome outcome = Run({"--check"});
  EXPECT_EQ(outcome.status, 28) << outcome.output;
  // The scenario's svn 0x61 shows as "SVN: 61" in the labelled block a person reads.
  ExpectInOrder(outcome.output, {"Port:    COM1 (" + phone->slave_path() + ")", "Phone:   R10, SVN: 61",
                                 "Verdict: would not update", English(49)});
  ExpectPhoneUntouched(*phone);
}

TEST_F(UpdateProgram, ProgressJsonCarriesTheWholeUpdateAsJsonLines) {
  phonesim::Simulator* phone = AddPhone("{}");
  // Standard output must then carry JSON lines only; the human text is looked for in the stderr
  // file at the end.
  stderrApart_ = true;
  const Outcome outcome = Run({"--accept-agreement", "--yes", "--progress", "json"});
  ASSERT_EQ(outcome.status, 0) << outcome.output << outcome.errors;
  ExpectFlashHoldsContainerImage(*phone);

  const std::vector<std::string> lines = Lines(outcome.output);
  ASSERT_FALSE(lines.empty());
  int lastPercent = -1;
  std::vector<std::string> steps;
  bool phoneSeen = false;
  for (const std::string& text : lines) {
    json event;
    // Every line must parse as JSON, so one stray human line on standard output fails here.
    ASSERT_NO_THROW(event = json::parse(text)) << text;
    EXPECT_EQ(event["schema"], 1) << text;
    ASSERT_TRUE(event["event"].is_string()) << text;
    if (event["event"] == "progress") {
      // Percent may repeat but never go back, and must reach exactly 100 by the end.
      EXPECT_GE(event["percent"].get<int>(), lastPercent) << text;
      lastPercent = event["percent"].get<int>();
      EXPECT_TRUE(event["blocks_sent"].is_number() && event["blocks_total"].is_number()) << text;
    } else if (event["event"] == "step") {
      steps.push_back(event["step"]);
      EXPECT_TRUE(event["text"].is_string());
    } else if (event["event"] == "phone" && event["voltage_mv"].is_number()) {
      phoneSeen = true;
      EXPECT_EQ(event["port"], "COM1");
      EXPECT_EQ(event["product_type"], "R10");
    }
  }
  EXPECT_EQ(lastPercent, 100);
  EXPECT_TRUE(phoneSeen);
  // Each step gets a trailing space, so "search " matches the whole step name and not a longer one
  // that begins with it.
  ExpectInOrder([&] {
    std::string joined;
    for (const std::string& step : steps) joined += step + " ";
    return joined;
  }(), {"search ", "transfer ", "ready "});
  // The last line must be the end event, written after every progress line.
  const json end = json::parse(lines.back());
  EXPECT_EQ(end["event"], "end");
  EXPECT_EQ(end["status"], 0);
  EXPECT_EQ(end["outcome"], "success");
  EXPECT_NE(outcome.errors.find(English(38)), std::string::npos) << "the human text goes to standard error";
}

TEST_F(UpdateProgram, ProgressJsonEndsAFailureWithTheLibrarysError) {
  AddPhone(R"({"svn": "0x61"})");
  stderrApart_ = true;
  const Outcome outcome = Run({"--accept-agreement", "--yes", "--progress", "json"});
  // The svn 0x61 phone is refused by the update itself with status 24, not by the check's status
  // 28.
  ASSERT_EQ(outcome.status, 24) << outcome.errors;
  const json end = json::parse(Lines(outcome.output).back());
  EXPECT_EQ(end["event"], "end");
  EXPECT_EQ(end["outcome"], "update_failed");
  // The code is a hex string; the downgrade test sees the same error traced as "Lib Error 60c".
  EXPECT_EQ(end["error_code"], "0x60C");
  EXPECT_NE(end["error_text"].get<std::string>().find("SW-Version is incompatible"), std::string::npos);
}

TEST_F(UpdateProgram, TwoUpdatesAppendTheirLinesToOneLog) {
  phonesim::Simulator* first = AddPhone("{}");
  phonesim::Simulator* second = AddPhone("{}");
  const std::string log = dir_.File("bench.log");
  // Both runs start before either is waited for, so they run side by side on their own ports and
  // append to the same log.
  auto one = Start({"--accept-agreement", "--yes", "--port", "COM1", "--log", log});
  auto two = Start({"--accept-agreement", "--yes", "--port", "COM2", "--log", log});
  // The order of the waits doesn't matter: each Wait returns the status of an already ended run at
  // once.
  EXPECT_EQ(two->Wait(e2e::kRunLimit), 0) << two->Output();
  EXPECT_EQ(one->Wait(e2e::kRunLimit), 0) << one->Output();
  ExpectFlashHoldsContainerImage(*first);
  ExpectFlashHoldsContainerImage(*second);

  const std::vector<std::string> lines = Lines(e2e::ReadFile(log));
  ASSERT_EQ(lines.size(), 2u) << e2e::ReadFile(log);
  std::set<std::string> ports;
  for (const std::string& text : lines) {
    const json line = json::parse(text);
    ports.insert(line["port"]);
    EXPECT_EQ(line["schema"], 1);
    EXPECT_EQ(line["status"], 0);
    EXPECT_TRUE(line["error_code"].is_null());
    EXPECT_EQ(line["product_type"], "R10");
    EXPECT_TRUE(line["version_before"].is_string() && line["version_after"].is_string()) << text;
    EXPECT_TRUE(line["usb_serial"].is_null()) << "a pseudo-terminal has no USB serial number";
    EXPECT_FALSE(line["steps"].empty());
    EXPECT_TRUE(line["time"].is_string());
  }
  // One line per port proves neither run's line overwrote the other's.
  EXPECT_EQ(ports, (std::set<std::string>{"COM1", "COM2"}));
  // Only the permission bits are compared: read and write for the owner, read for group and
  // others, that is 0644.
  EXPECT_EQ(std::filesystem::status(log).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read | std::filesystem::perms::others_read);
}

TEST_F(UpdateProgram, ALogLineIsWrittenWhenASignalEndsTheRun) {
  AddPhone("{}");
  const std::string log = dir_.File("bench.log");
  auto run = Start({"--accept-agreement", "--yes", "--log", log});
  // The signal is sent only after English(23) appears, so it reaches the program at a known point
  // of a run already logging.
  ASSERT_TRUE(run->WaitForOutput(English(23), 60s)) << run->Output();
  run->Signal(SIGINT);
  const Outcome outcome = Finish(*run);
  // Status 31 is the end of a run stopped by SIGINT, and the log line must carry the same status.
  EXPECT_EQ(outcome.status, 31) << outcome.output;
  const std::vector<std::string> lines = Lines(e2e::ReadFile(log));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(json::parse(lines[0])["status"], 31);
}

struct MisuseRow {
  const char* name;
  std::vector<std::string> arguments;  // "LOG" stands for the --log path
  const char* said;

  friend void PrintTo(const MisuseRow& row, std::ostream* os) { *os << row.name; }
};

class Misuse : public UpdateProgram, public ::testing::WithParamInterface<MisuseRow> {};

TEST_P(Misuse, EndsWithStatus2AndAClearLine) {
  phonesim::Simulator* phone = AddPhone("{}");
  std::filesystem::create_directory(dir_.File("folder"));
  // The link points at a file that doesn't exist; the last check proves the program did not write
  // through it and create it.
  std::filesystem::create_symlink(dir_.File("elsewhere.log"), dir_.File("link.log"));
  std::vector<std::string> arguments;
  // An argument "LOG:name" becomes the path of name in the run's directory, e.g. "LOG:folder" the
  // folder made above.
  for (const std::string& argument : GetParam().arguments) arguments.push_back(argument.starts_with("LOG:") ? dir_.File(argument.substr(4)) : argument);
  const Outcome outcome = Run(arguments);
  EXPECT_EQ(outcome.status, 2) << outcome.output;
  EXPECT_NE(outcome.output.find(GetParam().said), std::string::npos) << outcome.output;
  // Misuse must be refused before any port is opened: the phone saw no exchange at all.
  EXPECT_TRUE(phone->Report()["exchanges"].empty()) << "the phone was talked to";
  EXPECT_FALSE(std::filesystem::exists(dir_.File("elsewhere.log"))) << "written through the link";
}

// Every row is refused with status 2 and the quoted piece of its message, whether or not it also
// asks for an update.
INSTANTIATE_TEST_SUITE_P(
    Bench, Misuse,
    ::testing::Values(MisuseRow{"CheckWithJsonProgress", {"--check", "--progress", "json"}, "--check prints one answer"},
                      MisuseRow{"LogNamingAFolder", {"--check", "--log", "LOG:folder"}, "is a folder"},
                      MisuseRow{"LogNamingASymlink",
                                {"--accept-agreement", "--yes", "--log", "LOG:link.log"},
                                "is a symbolic link"},
                      MisuseRow{"ProgressOtherThanJson", {"--progress", "xml"}, "--progress takes json"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
