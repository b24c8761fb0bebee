// The serial device on COM ports, against the Linux peer on a pseudo-terminal
// (COM1, controlled through COM2): line settings, total read time-outs, a long
// echo, the input queue, modem lines, exclusive opening, a hung-up line.
//
// Wine is not Windows. Where it differs, the test says so and follows Windows.
#include "platform/serial_device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "helper_process.h"
#include "peer_control.h"
#include "platform/port_lock.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using testsupport::kDataPort;
using testsupport::PeerControl;

long msSince(Clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

std::string settingsAt(uint32_t speed) {
  return "speed=" + std::to_string(speed) + " csize=8 cstopb=0 parenb=0 crtscts=0 ixon=0 ixoff=0";
}

class SerialPort : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.ok()) << "no control line to the peer on COM2";
    ASSERT_EQ(peer.ask("echo"), "ok");
  }
  std::unique_ptr<SerialDevice> openData() {
    OpenError error = OpenError::Failed;
    auto device = SerialDevice::open(kDataPort, &error);
    EXPECT_EQ(error, OpenError::None);
    return device;
  }
  // Waits until `count` bytes are in the input queue (the echo takes a moment).
  static int waitForQueue(SerialDevice& device, int count) {
    const Clock::time_point start = Clock::now();
    int waiting = device.bytesWaiting();
    while (waiting < count && msSince(start) < 2000) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      waiting = device.bytesWaiting();
    }
    return waiting;
  }
  PeerControl peer;
};

TEST_F(SerialPort, LineSettingsReachTheDevice) {
  auto device = openData();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(peer.ask("line"), settingsAt(9600));  // as opened: 9600 8N1, no flow control
  for (uint32_t speed : {115200u, 57600u, 19200u}) {
    ASSERT_TRUE(device->configure(speed, Parity::None));
    EXPECT_EQ(peer.ask("line"), settingsAt(speed));
    EXPECT_EQ(device->speed(), speed);
  }
  EXPECT_FALSE(device->configure(0, Parity::None));  // 0 would hang the line up
  EXPECT_EQ(device->speed(), 19200u);
}

// Windows takes any speed into the control block. Wine programs a speed that
// termios has no name for as 38400 with a custom divisor, which a pseudo-
// terminal cannot hold: what the peer sees at such a speed proves nothing, so
// the test checks that the speed is taken, bytes still pass, and a named speed
// afterwards reaches the line again.
TEST_F(SerialPort, AnOddSpeedIsTakenAndTheLineStaysUsable) {
  auto device = openData();
  ASSERT_NE(device, nullptr);
  for (uint32_t speed : {203000u, 99609u}) {
    SCOPED_TRACE(speed);
    ASSERT_TRUE(device->configure(speed, Parity::None));
    EXPECT_EQ(device->speed(), speed);
    const uint8_t sent[] = {0x55, 0xAA, 0x00, 0xFF};
    ASSERT_TRUE(device->write(sent, sizeof sent));
    uint8_t got[4] = {};
    EXPECT_EQ(device->read(got, sizeof got, 2000).count, sizeof got);
    EXPECT_THAT(got, ::testing::ElementsAreArray(sent));
  }
  ASSERT_TRUE(device->configure(115200, Parity::None));
  EXPECT_EQ(peer.ask("line"), settingsAt(115200));
}

TEST_F(SerialPort, ReadTimeOutIsTotal) {
  auto device = openData();
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->configure(115200, Parity::None));
  ASSERT_EQ(peer.ask("silent"), "ok");
  uint8_t buffer[4] = {};

  Clock::time_point start = Clock::now();
  ReadResult silent = device->read(buffer, sizeof buffer, 300);
  const long waited = msSince(start);
  EXPECT_EQ(silent.count, 0u);
  EXPECT_FALSE(silent.failed);
  EXPECT_GE(waited, 280);
  EXPECT_LT(waited, 1500);

  start = Clock::now();
  EXPECT_EQ(device->read(buffer, sizeof buffer, 0).count, 0u);  // 0: what is there, at once
  EXPECT_LT(msSince(start), 200);

  // Bytes that came in part: returned with the rest of the time waited out.
  ASSERT_EQ(peer.ask("echo"), "ok");
  const uint8_t two[] = {0x11, 0x22};
  ASSERT_TRUE(device->write(two, sizeof two));
  start = Clock::now();
  ReadResult partial = device->read(buffer, sizeof buffer, 400);
  EXPECT_EQ(partial.count, 2u);
  EXPECT_FALSE(partial.failed);
  EXPECT_GE(msSince(start), 350);
}

TEST_F(SerialPort, FourThousandBytesComeBackUnchanged) {
  auto device = openData();
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->configure(115200, Parity::None));
  std::vector<uint8_t> sent(4000);
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i * 7 + i / 256);
  ASSERT_TRUE(device->write(sent.data(), sent.size()));
  std::vector<uint8_t> got(sent.size());
  const ReadResult read = device->read(got.data(), got.size(), 5000);
  EXPECT_FALSE(read.failed);
  ASSERT_EQ(read.count, sent.size());
  EXPECT_EQ(got, sent);
  EXPECT_EQ(peer.ask("received"), "4000");
}

TEST_F(SerialPort, BytesWaitingAndPurge) {
  auto device = openData();
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->configure(115200, Parity::None));
  const uint8_t three[] = {1, 2, 3};
  ASSERT_TRUE(device->write(three, sizeof three));
  EXPECT_EQ(waitForQueue(*device, 3), 3);
  EXPECT_TRUE(device->clearErrors());
  EXPECT_EQ(device->bytesWaiting(), 3);  // clearing line errors leaves the bytes
  EXPECT_TRUE(device->purge());
  EXPECT_EQ(device->bytesWaiting(), 0);
  uint8_t byte = 0;
  EXPECT_EQ(device->read(&byte, 1, 100).count, 0u);
}

// Wine answers the escape functions on a pseudo-terminal with "not supported"
// (error 50), as a port without modem lines does: no failure, as on Linux.
TEST_F(SerialPort, ModemLinesOnALineWithoutThemAreNoFailure) {
  auto device = openData();
  ASSERT_NE(device, nullptr);
  for (bool on : {true, false}) {
    EXPECT_TRUE(device->setRts(on));
    EXPECT_TRUE(device->setDtr(on));
  }
  EXPECT_TRUE(device->configure(19200, Parity::Even));  // the wake-up's settings
  EXPECT_EQ(device->parity(), Parity::Even);
}

// Wine lets a second CreateFile of a COM port succeed where Windows refuses it
// (share mode 0). The port's named object refuses it here, as Windows would.
TEST_F(SerialPort, ASecondOpenInThisProcessIsBusyUntilTheFirstCloses) {
  auto first = openData();
  ASSERT_NE(first, nullptr);
  OpenError error = OpenError::None;
  EXPECT_EQ(SerialDevice::open(kDataPort, &error), nullptr);
  EXPECT_EQ(error, OpenError::Busy);
  // The name is the port's, however the path is written.
  EXPECT_EQ(SerialDevice::open("\\\\.\\com1", &error), nullptr);
  EXPECT_EQ(error, OpenError::Busy);
  first.reset();
  EXPECT_NE(openData(), nullptr);
}

UPDATETOOL_HELPER(HoldTheDataPort) {
  // args: the event to set once the port is held, the event to wait for before letting go.
  testsupport::NamedEvent held(args.at(0));
  testsupport::NamedEvent release(args.at(1));
  auto device = SerialDevice::open(kDataPort, nullptr);
  if (!device) return 1;
  held.set();
  return release.wait(20000) ? 0 : 2;
}

TEST_F(SerialPort, APortHeldByAnotherProcessIsBusy) {
  testsupport::NamedEvent held(testsupport::UniqueName("held"));
  testsupport::NamedEvent release(testsupport::UniqueName("release"));
  testsupport::HelperProcess other("HoldTheDataPort", {held.name(), release.name()});
  ASSERT_TRUE(other.started());
  ASSERT_TRUE(held.wait(10000)) << "the other process did not get the port";
  OpenError error = OpenError::None;
  EXPECT_EQ(SerialDevice::open(kDataPort, &error), nullptr);
  EXPECT_EQ(error, OpenError::Busy);
  release.set();
  EXPECT_EQ(other.wait(10000), 0);
  EXPECT_NE(openData(), nullptr);  // let go with the other process's device
}

TEST_F(SerialPort, TheRunsLockDoesNotKeepTheRunOffItsOwnPort) {
  PortHolder holder;
  auto lock = PortLock::tryAcquire(kDataPort, &holder);
  ASSERT_NE(lock, nullptr);
  EXPECT_NE(openData(), nullptr);
}

// A pulled cable. On Windows the read itself fails; Wine's read of a hung-up
// pseudo-terminal waits out its time-out and brings nothing, while the
// device's error state fails at once. Either way the caller hears of it at
// once, not after the time-out.
TEST_F(SerialPort, AHungUpLineFailsAtOnce) {
  auto device = openData();
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(peer.ask("hangup"), "ok");
  uint8_t byte = 0;
  const Clock::time_point start = Clock::now();
  const ReadResult read = device->read(&byte, 1, 3000);
  EXPECT_TRUE(read.failed);
  EXPECT_LT(msSince(start), 1000);
  EXPECT_EQ(device->bytesWaiting(), -1);
  EXPECT_FALSE(device->clearErrors());
}

// A COM name with no device at all is "not found". Wine also gives a name to
// a port of its Ports key whose device is missing, opens it and fails at the
// control block (Windows has no name for such a port): refused all the same.
TEST(SerialPortOpen, APortWithoutADeviceIsRefused) {
  OpenError error = OpenError::None;
  EXPECT_EQ(SerialDevice::open(testsupport::kNoSuchPort, &error), nullptr);
  EXPECT_EQ(error, OpenError::NotFound);
  EXPECT_EQ(SerialDevice::open(testsupport::kPortWithoutDevice, &error), nullptr);
  EXPECT_THAT(error, ::testing::AnyOf(OpenError::NotFound, OpenError::Failed));
}

TEST(SerialPortPresence, AsTheSystemNamesThePorts) {
  EXPECT_TRUE(SerialDevicePresent(kDataPort));
  EXPECT_FALSE(SerialDevicePresent(testsupport::kNoSuchPort));
}

}  // namespace
}  // namespace platform
