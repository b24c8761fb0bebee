// The serial port layer over pseudo-terminals: opening, the port records and
// their errors, the resting time-out and the card-type speed table.
#include "doralex/serial/port_layer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "doralex/doralex.h"
#include "doralex/frame/log.h"
#include "platform/serial_device.h"
#include "platform/linux/serial_line_speed.h"
#include "serial/loader_line.h"

namespace dlx::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds since start on the steady clock, truncated.
long MsSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

constexpr int kPort = 2;

// Unlike LoaderLineTest, this fixture only maps kPort (COM3) to the pty slave, and each case opens
// the port itself.
class PortLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.ok());
    table = std::make_unique<SerialTableFile>(
        std::vector<std::pair<int, std::string>>{{kPort, peer.slavePath()}});
  }
  PtyPeer peer;
  std::unique_ptr<SerialTableFile> table;
};

TEST_F(PortLayerTest, SecondOpenIsRefusedAndTheFirstStaysUsable) {
  // A second open of an open port fails with error 2 and code 0x100 and leaves the first opening
  // writable.
  ASSERT_EQ(ComOpen(kPort, 115200, 0), 1);
  EXPECT_EQ(ComOpen(kPort, 115200, 0), 0);
  EXPECT_EQ(GetErrorNumber(kPort), 2);
  EXPECT_STREQ(GetPortErrorRecord(kPort)->module, "wseril1");
  EXPECT_EQ(ErrorCodes(), std::vector<uint32_t>{0x100});

  EXPECT_EQ(ComWriteByte(kPort, 0x42), 1);
  EXPECT_EQ(peer.receive(1, 1000), Bytes{0x42});
  EXPECT_EQ(ComClose(kPort), 1);
  EXPECT_EQ(ComOpen(kPort, 115200, 0), 1);  // a closed port opens again
}

TEST_F(PortLayerTest, DriverWithoutLowLatencyOpensAndIsLoggedOncePerPort) {
  // A pseudo-terminal has no low-latency mode, like a driver that refuses it.
  std::FILE* log = std::tmpfile();
  ASSERT_NE(log, nullptr);
  // Channel 0's log goes to a temporary file, which is detached again before it is read back.
  SetChannelStream(0, log);
  SetLogSettings({0, 0, 0, 1, 1, kLogSerial});
  for (int opening = 0; opening < 2; ++opening) {
    ASSERT_EQ(ComOpen(kPort, 115200, 0), 1);
    EXPECT_EQ(ComClose(kPort), 1);
  }
  SetChannelStream(0, nullptr);
  std::rewind(log);
  std::string text;
  char buffer[512];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, log)) > 0;) text.append(buffer, n);
  std::fclose(log);
  const std::string line = "COM : driver refuses low latency (Inappropriate ioctl for device)";
  const std::size_t first = text.find(line);
  EXPECT_NE(first, std::string::npos) << text;
  // A second match after the first would mean the line was logged at each opening.
  EXPECT_EQ(text.find(line, first + 1), std::string::npos) << text;
}

// Holds the device in a child process until the returned function is called.
std::function<void()> HoldInAnotherProcess(const std::string& path) {
  // Two pipes form a handshake: the child reports whether its open succeeded, then blocks until
  // the parent writes.
  int toChild[2];
  int fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) return nullptr;
  pid_t child = fork();
  // Opening in a forked child makes the device count as held by another process.
  if (child == 0) {
    auto held = platform::SerialDevice::open(path, nullptr);
    char state = held ? 'y' : 'n';
    (void)!write(fromChild[1], &state, 1);
    (void)!read(toChild[0], &state, 1);
    _exit(0);
  }
  char state = 0;
  // Returning only after the child's 'y' ensures the device is held when the caller goes on.
  if (read(fromChild[0], &state, 1) != 1 || state != 'y') return nullptr;
  // Releasing writes one byte to unblock the child, then reaps it.
  return [=] {
    (void)!write(toChild[1], "x", 1);
    waitpid(child, nullptr, 0);
  };
}

TEST_F(PortLayerTest, UnavailableDevicesAreInvalidHandles) {
  struct Case {
    const char* name;
    std::string tableLine;  // replaces the device table; empty keeps the pty
    bool heldElsewhere;
  };
  const Case cases[] = {
      {"port not in the table", "\\Device\\Serial0 COM1 " + peer.slavePath(), false},
      {"device path missing", "\\Device\\Serial2 COM3 /dev/no-such-tty", false},
      {"held by another process", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = ErrorCodes().size();
    std::unique_ptr<SerialTableFile> own;
    if (!c.tableLine.empty()) {
      own = std::make_unique<SerialTableFile>(std::vector<std::pair<int, std::string>>{});
      std::ofstream(own->path()) << c.tableLine << "\n";
    } else {
      // Points the table variable back at the fixture's table, which maps COM3 to the pty.
      setenv("UPDATETOOL_SERIALCOMM", table->path().c_str(), 1);
    }
    std::function<void()> release;
    if (c.heldElsewhere) {
      release = HoldInAnotherProcess(peer.slavePath());
      ASSERT_TRUE(release);
    }
    EXPECT_EQ(ComOpen(kPort, 115200, 0), 0);
    EXPECT_EQ(GetErrorNumber(kPort), 3);
    ASSERT_EQ(ErrorCodes().size(), before + 1);
    EXPECT_EQ(ErrorCodes().back(), 0x109u);
    // Each failed open leaves the record closed, so the write adds 0x103 after 0x109.
    EXPECT_EQ(ComWriteByte(kPort, 0), 0);  // the record stayed closed
    EXPECT_EQ(ErrorCodes().back(), 0x103u);
    if (release) release();
  }
}

TEST_F(PortLayerTest, OperationsOnAClosedPortAreRefused) {
  uint8_t byte = 0;
  struct Case {
    const char* name;
    std::function<int()> call;
  };
  const Case cases[] = {
      {"ComClose", [] { return ComClose(kPort); }},
      {"ComSetReadTimeout", [] { return ComSetReadTimeout(kPort, 10); }},
      {"ComReadByteTimed", [&] { return ComReadByteTimed(kPort, &byte, 10); }},
      {"ComReadByte", [&] { return ComReadByte(kPort, &byte); }},
      {"ComWriteByte", [] { return ComWriteByte(kPort, 1); }},
      {"ComWriteBlock", [] { const uint8_t b[2] = {1, 2}; return ComWriteBlock(kPort, b, 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = ErrorCodes().size();
    // Every call on a closed port returns 0, sets error number 1 and files 0x103. None of them
    // writes to the line.
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(GetErrorNumber(kPort), 1);
    ASSERT_GT(ErrorCodes().size(), before);
    EXPECT_EQ(ErrorCodes().back(), 0x103u);
  }
  EXPECT_TRUE(peer.receive(1, 50).empty());
}

TEST_F(PortLayerTest, PortIndicesOutsideTheTableAreRefusedWithoutTouchingAnything) {
  // Even a table that names COM13 and COM0 does not make those ports usable.
  std::ofstream(table->path()) << "\\Device\\Serial12 COM13 " << peer.slavePath() << "\n"
                               << "\\Device\\SerialX COM0 " << peer.slavePath() << "\n";
  // Index 12 would be COM13 and -1 would be COM0. Both are named in the file but still refused,
  // and none of these indices has an error record.
  for (int port : {-1, 12, 1000}) {
    SCOPED_TRACE(port);
    EXPECT_EQ(ComOpen(port, 115200, 0), 0);
    EXPECT_EQ(ComWriteByte(port, 1), 0);
    EXPECT_EQ(ComClose(port), 0);
    EXPECT_EQ(ProbeComPort(port, 115200), 0);
    EXPECT_EQ(GetPortErrorRecord(port), nullptr);
  }
  // The pty was never opened: it is free for anyone.
  EXPECT_NE(platform::SerialDevice::open(peer.slavePath(), nullptr), nullptr);
  // Apart from possible 0x109 and 0x103 codes, nothing was filed.
  for (uint32_t code : ErrorCodes()) EXPECT_TRUE(code == 0x109 || code == 0x103) << code;
}

TEST_F(PortLayerTest, TimedReadLeavesTheRestingTimeOut) {
  ASSERT_EQ(ComOpen(kPort, 115200, 0), 1);
  uint8_t byte = 0;
  // A zero time-out on a silent line returns 0 at once.
  EXPECT_EQ(ComReadByteTimed(kPort, &byte, 0), 0);

  auto start = Clock::now();
  EXPECT_EQ(ComReadByteTimed(kPort, &byte, 300), 0);
  EXPECT_GE(MsSince(start), 300);

  // Back at 10 ms: a plain read of a silent line ends long before 300 ms.
  start = Clock::now();
  EXPECT_EQ(ComReadByte(kPort, &byte), 0);
  const long resting = MsSince(start);
  // The plain read waits the resting time-out of about 10 ms, so 250 ms leaves ample margin yet
  // stays clearly under the 300 ms of the timed read.
  EXPECT_GE(resting, 10);
  EXPECT_LT(resting, 250);
  EXPECT_TRUE(ErrorCodes().empty());  // silence is no error in this layer

  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    peer.send({0x77});
  });
  // The byte arrives after about 40 ms, well inside the 1000 ms wait.
  EXPECT_EQ(ComReadByteTimed(kPort, &byte, 1000), 1);
  late.join();
  EXPECT_EQ(byte, 0x77);
}

TEST_F(PortLayerTest, CardTypeDecidesTheFastSpeeds) {
  char name[] = "/tmp/addifast-XXXXXX";
  // Only the unique name is kept. The descriptor is closed at once and the file is rewritten for
  // each case.
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string ini = name;
  struct Case {
    const char* card;  // nullptr: no file at all
    uint32_t requested;
    uint32_t programmed;
  };
  // Without a file, the three fast speeds are programmed as 99609, 199219 and 398438. "aDDiDaTa"
  // keeps each requested speed, and "SomeCard" drops the fast ones to 115200. 57600 and 115200
  // pass unchanged in every case.
  const Case cases[] = {
      {nullptr, 101500, 99609},     {nullptr, 203000, 199219},    {nullptr, 406000, 398438},
      {nullptr, 57600, 57600},      {"aDDiDaTa", 101500, 101500}, {"aDDiDaTa", 203000, 203000},
      {"aDDiDaTa", 406000, 406000}, {"aDDiDaTa", 57600, 57600},   {"FastBoot", 203000, 199219},
      {"SomeCard", 101500, 115200}, {"SomeCard", 203000, 115200}, {"SomeCard", 406000, 115200},
      {"SomeCard", 57600, 57600},   {"SomeCard", 115200, 115200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.card ? c.card : "no file") + " " + std::to_string(c.requested));
    if (c.card) {
      // COM1 names another card: only the section of this port (COM3) counts.
      std::ofstream(ini) << "[Com1]\nComPortType=addidata\n[Com3]\nComPortType=" << c.card << "\n";
      setenv("UPDATETOOL_ADDIFAST", ini.c_str(), 1);
    } else {
      setenv("UPDATETOOL_ADDIFAST", "/tmp/no-such-addifast.ini", 1);
    }
    EXPECT_EQ(ComBaudForCard(kPort, c.requested), c.programmed);
    ASSERT_EQ(ComOpen(kPort, c.requested, 0), 1);
    // The speed ComOpen sets on the line, read back from the slave, must equal what ComBaudForCard
    // reports.
    EXPECT_EQ(platform::GetLineSpeed(peer.slave()), c.programmed);
    ASSERT_EQ(ComClose(kPort), 1);
  }
  unlink(ini.c_str());
}

TEST_F(PortLayerTest, UnknownParityModeIsARefusedLineSetting) {
  // Parity mode 3 fails with error 4 and code 0x102 and leaves the port closed, so the mode 1 open
  // succeeds.
  EXPECT_EQ(ComOpen(kPort, 115200, 3), 0);
  EXPECT_EQ(GetErrorNumber(kPort), 4);
  EXPECT_EQ(ErrorCodes(), std::vector<uint32_t>{0x102});
  EXPECT_EQ(ComOpen(kPort, 115200, 1), 1);  // closed again and free
}

TEST_F(PortLayerTest, ProbeComPort) {
  // A free port: opened and closed again.
  EXPECT_EQ(ProbeComPort(kPort, 115200), 1);
  // A successful probe closes the port again, so the pty can still be opened.
  EXPECT_NE(platform::SerialDevice::open(peer.slavePath(), nullptr), nullptr);
  EXPECT_TRUE(ErrorCodes().empty());

  // Held by another program: the failed open is followed by a close that
  // only records its own error.
  {
    auto other = platform::SerialDevice::open(peer.slavePath(), nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(ProbeComPort(kPort, 115200), 0);
    EXPECT_EQ(ErrorCodes(), (std::vector<uint32_t>{0x109, 0x103}));
  }

  // Held by the library itself: it stays open and usable.
  ASSERT_EQ(ComOpen(kPort, 115200, 0), 1);
  // A port the library already holds fails the probe with error 2 and 0x100 but stays open for
  // writing.
  EXPECT_EQ(ProbeComPort(kPort, 115200), 0);
  EXPECT_EQ(GetErrorNumber(kPort), 2);
  EXPECT_EQ(ErrorCodes(), (std::vector<uint32_t>{0x109, 0x103, 0x100}));
  EXPECT_EQ(ComWriteByte(kPort, 0x33), 1);
  EXPECT_EQ(peer.receive(1, 1000), Bytes{0x33});
}

}  // namespace
}  // namespace dlx::testing
