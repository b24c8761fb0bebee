/*
 * Runs whole sessions of the library against a simulated phone and gathers what they leave behind,
 * with helpers that read the phone's report. Each run starts the phone on its own pseudo-terminal
 * and maps channel 0 to its slave path. It then reads the container or starts the library bare,
 * runs either the update or the BFB preparation, and finally copies channel 0's error list, port
 * error and text, and the phone's report and flash into a SessionResult. LoaderCommands and
 * LoaderExchange pick loader exchanges out of that report, and FlashHoldsImage compares the flash
 * with the container's image.
 */
#include <gtest/gtest.h>

#include "session_support.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "doralex/doralex.h"
#include "doralex/frame/errors.h"
#include "doralex/frame/library_state.h"
#include "phonesim/simulator.h"
#include "support/pty_peer.h"

namespace enginetest {

phonesim::Scenario LoaderPhone() {
  phonesim::Scenario phone;
  phone.initial_mode = phonesim::Mode::kLoader;
  phone.loader_speed = 115200;
  phone.product_type = "R10";
  phone.svn = 0x52;
  phone.compile_date = "15.03.02";
  phone.compile_time = "12:00:00";
  phone.manual_press_delay_ms = 50;
  return phone;
}

namespace {

long MsSince(std::chrono::steady_clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// Starts the simulated phone on a pty of its own.
std::unique_ptr<phonesim::Simulator> StartPhone(const phonesim::Scenario& scenario) {
  std::string error;
  auto phone = phonesim::Simulator::OnPty(scenario, &error);
  // ADD_FAILURE marks the test failed but lets it go on; callers see the null pointer and return
  // an empty result.
  if (!phone) ADD_FAILURE() << "phonesim: " << error;
  return phone;
}

// Reads the container (which starts the library), or only starts the library.
void PrepareLibrary(const ContainerSpec& spec, const SessionOptions& options, SessionResult* result) {
  if (options.readContainer) {
    result->container = LoadContainer(spec);
  } else {
    // Without a container nothing else starts the library, so it is started here, checked for 1,
    // and put in update mode.
    EXPECT_EQ(dlx::InitLibrary(1, 29), 1);
    dlx::SetUpdateMode(1);
  }
}

// Stops the phone and takes channel 0's errors, COM1's port error record and
// the phone's record of the session into `result`.
void Collect(phonesim::Simulator& phone, SessionResult* result) {
  // The phone is stopped before its report and flash are taken below.
  phone.Stop();
  SessionResult& r = *result;
  const dlx::LibraryErrorList& list = dlx::GetLibraryErrorList(0);
  // Only the first `count` slots are copied, so `errors` and `entries` stay the same length and
  // order.
  for (int i = 0; i < list.count; ++i) {
    r.errors.push_back(list.slots[i].code);
    r.entries.push_back(list.slots[i]);
  }
  r.latest = dlx::GetLatestLibraryError(0);
  r.portErrorNumber = dlx::GetErrorNumber(0);
  r.additionalText = dlx::GetAdditionalErrorText(0);
  r.report = phone.Report();
  r.flash = phone.Flash();
}

void IgnoreBfbProgress(uint16_t, int, int) {}

}  // namespace

SessionResult RunSession(const phonesim::Scenario& phoneScenario, const ContainerSpec& spec,
                         const SessionOptions& options) {
  SessionResult result;
  auto phone = StartPhone(phoneScenario);
  if (!phone) return result;
  // Kept as a local so channel 0 stays mapped to the phone's slave path through the whole session,
  // including Collect.
  testsupport::SerialTableFile table({{0, phone->slave_path()}});

  PrepareLibrary(spec, options, &result);
  dlx::SetPortMode(0, options.portMode);
  InstallRecordingHost(options.consistencyAnswers);
  if (options.beforeStart) options.beforeStart();

  const auto start = std::chrono::steady_clock::now();
  result.startResult = options.start ? options.start() : dlx::StartUpdate(0, 0, 115200);
  // WaitForUpdateEnd runs only when the start returned 1; any other start result leaves `ended`
  // false without waiting.
  result.ended = result.startResult == 1 && WaitForUpdateEnd(options.timeoutMs);
  result.elapsedMs = MsSince(start);
  // A second callback would come right after the first: give it the chance.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));

  result.host = Recorded();
  Collect(*phone, &result);
  return result;
}

SessionResult RunBfbPreparation(const phonesim::Scenario& phoneScenario, const ContainerSpec& spec,
                                const SessionOptions& options) {
  SessionResult result;
  auto phone = StartPhone(phoneScenario);
  if (!phone) return result;
  testsupport::SerialTableFile table({{0, phone->slave_path()}});

  PrepareLibrary(spec, options, &result);
  // Both BFB callbacks discard their values, so the session does not depend on progress being
  // reported.
  dlx::InstallBfbCallbacks(&IgnoreBfbProgress, &IgnoreBfbProgress);
  if (options.beforeStart) options.beforeStart();

  const auto start = std::chrono::steady_clock::now();
  uint16_t voltage = 0;
  // The voltage it writes is not kept in the result.
  result.startResult = dlx::BfbPrepareUpdate(0, 0, &voltage, 115200);
  // The session ends when BfbPrepareUpdate returns, so there is nothing to wait for.
  result.ended = true;
  result.elapsedMs = MsSince(start);
  Collect(*phone, &result);
  return result;
}

void ShortenLoaderWaits() {
  // Fields not set here keep the defaults of LibraryTimings.
  dlx::LibraryTimings timings;
  timings.commandAnswerMs = 120;
  timings.loaderCallRebootedMs = 300;
  timings.loaderCallManualMs = 300;
  timings.loaderAnswerMs = 300;
  timings.loaderLongAnswerMs = 300;
  timings.endOfTransmissionMs = 300;
  timings.blockAnswerMs = 300;
  timings.negotiationInitAnswerMs = 300;
  timings.signatureBlockAnswerMs = 300;
  timings.signatureAnswerMs = 300;
  timings.hashListAnswerMs = 300;
  dlx::SetLibraryTimings(timings);
}

std::vector<int> LoaderCommands(const nlohmann::json& report) {
  std::vector<int> mis;
  for (const auto& exchange : report["exchanges"]) {
    if (exchange["kind"] != "loader") continue;
    const std::string what = exchange["what"];
    // Exchanges whose `what` does not begin with "0x" are skipped.
    if (what.rfind("0x", 0) != 0) continue;
    // The command is the two hex digits after "0x": "0x60 ..." gives 0x60.
    const int mi = std::stoi(what.substr(2, 2), nullptr, 16);
    if (mi != 0x31) mis.push_back(mi);  // 0x31 is the loader's own call
  }
  return mis;
}

nlohmann::json LoaderExchange(const nlohmann::json& report, int mi) {
  char prefix[8];
  // The trailing space makes the match exact, so 0x60 matches "0x60 ..." but not a longer code.
  // Eight bytes hold "0xFF " and its terminator.
  std::snprintf(prefix, sizeof prefix, "0x%02X ", mi);
  for (const auto& exchange : report["exchanges"]) {
    if (exchange["kind"] == "loader" && std::string(exchange["what"]).rfind(prefix, 0) == 0) return exchange;
  }
  // A null json tells the caller that no such exchange was recorded.
  return nullptr;
}

::testing::AssertionResult FlashHoldsImage(const SessionResult& result) {
  const auto& ranges = result.flash.ranges();
  const auto& image = result.container.image;
  // The flash must hold exactly one written range that starts at the image address and is as long
  // as the image; anything else is reported as a list of address+length pairs.
  if (ranges.size() != 1 || ranges.begin()->first != result.container.imageAddress ||
      ranges.begin()->second != image.size()) {
    std::string written;
    for (const auto& [address, length] : ranges) {
      written += ' ' + std::to_string(address) + '+' + std::to_string(length);
    }
    return ::testing::AssertionFailure() << "written ranges:" << written;
  }
  for (size_t i = 0; i < image.size(); ++i) {
    // The bytes are compared one by one, and the first mismatch is reported with its offset and
    // both values.
    const uint8_t byte = result.flash.At(result.container.imageAddress + static_cast<uint32_t>(i));
    if (byte != image[i]) {
      return ::testing::AssertionFailure() << "byte " << i << " is " << int(byte) << ", not " << int(image[i]);
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace enginetest
