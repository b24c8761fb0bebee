#include "host/phone_probe.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "doralex/doralex.h"
#include "doralex/types.h"
#include "host/host_timings.h"
#include "host/probe_answer.h"
#include "host/port_trouble.h"
#include "host/shared_state.h"
#include "host/trace.h"
#include "platform/serial_device.h"
#include "platform/serial_device_table.h"

namespace {

constexpr std::size_t kAnswerCapacity = 200;

constexpr const char* kIdentityCommand = "AT+CGSN;I9\r\n";
constexpr std::size_t kIdentityMinimumAnswer = 14;
constexpr const char* kSwitchCommand = "AT^SQWE=2\r\n";
constexpr std::size_t kSwitchMinimumAnswer = 13;

void waitMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The answer to one command: at most 200 bytes as a terminated text.
struct Answer {
  char text[kAnswerCapacity + 1];
};

enum class Exchange {
  kAnswered,
  kSilent,  // not a byte came back
  kFailed,  // too short an answer, or the device failed
};

// Sends the command, gives the phone its time to answer and takes what is
// waiting (up to the buffer's size). kAnswered when at least `minimum` bytes
// arrived and were read.
Exchange exchange(platform::SerialDevice& device, const char* command, std::size_t minimum, Answer* answer) {
  std::memset(answer->text, 0, sizeof answer->text);
  device.write(reinterpret_cast<const uint8_t*>(command), std::strlen(command));
  waitMs(hostTimings().probeAnswerWaitMs);
  const int waiting = device.bytesWaiting();
  if (waiting == 0) return Exchange::kSilent;
  if (waiting < 0 || static_cast<std::size_t>(waiting) < minimum) return Exchange::kFailed;
  const std::size_t count = std::min(static_cast<std::size_t>(waiting), kAnswerCapacity);
  // The bytes are in the input queue already: no need to wait for them.
  const platform::ReadResult read = device.read(reinterpret_cast<uint8_t*>(answer->text), count, 0);
  if (read.failed || read.count != count) return Exchange::kFailed;
  answer->text[count] = '\0';
  return Exchange::kAnswered;
}

// A phone left in its BFB service mode (by a check, a tool, an update that
// stopped early) hears AT commands as noise and says nothing: the BFB
// session's first ping finds it there.
bool answersInBfbMode(int port) {
  const bool answered = dlx::BfbPingMobile(port) == 1;
  if (traceEnabled()) {
    traceAppend(answered ? "No answer to the AT request; the phone answered the BFB ping (BFB mode).\r\n"
                         : "No answer to the AT request nor to the BFB ping.\r\n");
  }
  return answered;
}

void traceAnswer(const char* heading, const Answer& answer) {
  if (!traceEnabled()) return;
  traceAppend("%s", heading);
  traceAppend("%s", answer.text);
}

// Why the device cannot be opened, when the system can tell (missing rights,
// another program holding it): for the trace and for the screens.
void noteOpenFailure(int port) {
  const std::string reason = notePortOpenFailure(port);
  if (!reason.empty() && traceEnabled()) traceAppend("%s\r\n", reason.c_str());
}

// The 15 characters after the empty line that ends the serial number's
// answer, or fewer when the answer ends before them.
void traceImei(const Answer& answer) {
  const ImeiText imei = imeiInAnswer(answer.text);
  if (!imei.found || !traceEnabled()) return;
  traceAppend("IMEI: %.*s\r\n", static_cast<int>(imei.digits.size()), imei.digits.data());
}

}  // namespace

bool ProbePhone(int port, uint32_t speed, ProbedMode* mode) {
  if (mode != nullptr) *mode = ProbedMode::kAtCommands;
  portIndex.store(port);
  updateSpeed.store(speed);
  if (port < 0 || port >= dlx::kPortCount) return false;

  if (traceEnabled()) {
    traceAppend("AT Request with %d at COM%d\r\n", static_cast<int>(speed), port + 1);
  }
  if (!dlx::ProbeComPort(port, speed)) {
    noteOpenFailure(port);
    waitMs(hostTimings().probeOpenFailWaitMs);
    return false;
  }
  if (traceEnabled()) traceAppend("COM Port and Speed OK\r\n");

  std::unique_ptr<platform::SerialDevice> device;
  if (const std::optional<std::string> path = platform::SerialDevicePath(port)) {
    device = platform::SerialDevice::open(*path, nullptr);
  }
  if (!device) {
    noteOpenFailure(port);
    waitMs(hostTimings().probeOpenFailWaitMs);
    return false;
  }
  // A phone in its normal mode talks 8N1; its own time-outs are left alone.
  (void)device->configure(speed, platform::Parity::None);

  Answer answer;
  const Exchange first = exchange(*device, kIdentityCommand, kIdentityMinimumAnswer, &answer);
  if (first == Exchange::kSilent) {
    device.reset();  // the library opens the port itself
    if (!answersInBfbMode(port)) return false;
    if (mode != nullptr) *mode = ProbedMode::kBfb;
    return true;
  }
  if (first != Exchange::kAnswered) return false;
  if (traceEnabled()) {
    traceAppend("\r\nAnswer");
    traceAppend(" - ");
    traceAppend("OK\r\n");
  }
  traceAnswer("Answer of AT request:\r\n", answer);

  if (answerRefused(answer.text)) {
    // The phone refused the identity request in its current state; switch it
    // over and ask again.
    if (exchange(*device, kSwitchCommand, kSwitchMinimumAnswer, &answer) != Exchange::kAnswered) return false;
    traceAnswer("\r\nAnswer of AT^SQWE=2 request:\r\n", answer);
    if (exchange(*device, kIdentityCommand, kIdentityMinimumAnswer, &answer) != Exchange::kAnswered) return false;
    traceAnswer("Answer of AT request:\r\n", answer);
  }

  const IdentityVerdict verdict = evaluateIdentityAnswer(answer.text);
  if (verdict == IdentityVerdict::NotTheMaker) return false;
  if (verdict == IdentityVerdict::UnsupportedModel) {
    if (traceEnabled()) traceAppend("No correct answer of AT request!!\r\n");
    return false;
  }
  traceImei(answer);
  return true;
}
