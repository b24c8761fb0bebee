// The low-latency request of a serial device's open and its undoing at close.
//
// A pseudo-terminal has no serial flags: TIOCGSERIAL says ENOTTY, which is the
// driver that refuses. For drivers that keep the flags (and one that keeps
// them but will not set them) this program is linked with ioctl wrapped
// (--wrap=ioctl): the wrapper answers TIOCGSERIAL and TIOCSSERIAL for the
// pseudo-terminal under test the way such a driver does and passes every other
// request to the real ioctl. The device's own open and close run unchanged on
// a real terminal; what a real driver does with the flag (its latency timer)
// is beyond this test.
#include <errno.h>
#include <gtest/gtest.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cstdarg>

#include "platform/serial_device.h"
#include "platform/system_error.h"
#include "support/pty_peer.h"

namespace {

constexpr int kOtherFlags = ASYNC_SKIP_TEST | ASYNC_BOOT_AUTOCONF;

// The serial flags a driver keeps for the device under test.
struct FlagKeepingDriver {
  bool present = false;  // false: requests go to the pseudo-terminal itself
  dev_t device = 0;
  int flags = 0;
  int setError = 0;  // errno a TIOCSSERIAL fails with; 0 takes the flags
  int sets = 0;
} driver;

bool isDeviceUnderTest(int fd) {
  struct stat status {};
  return driver.present && fstat(fd, &status) == 0 && status.st_rdev == driver.device;
}

}  // namespace

extern "C" int __real_ioctl(int fd, unsigned long request, ...);

extern "C" int __wrap_ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* argument = va_arg(args, void*);
  va_end(args);
  if ((request == TIOCGSERIAL || request == TIOCSSERIAL) && isDeviceUnderTest(fd)) {
    auto* serial = static_cast<serial_struct*>(argument);
    if (request == TIOCGSERIAL) {
      *serial = serial_struct{};
      serial->flags = driver.flags;
      return 0;
    }
    ++driver.sets;
    if (driver.setError != 0) {
      errno = driver.setError;
      return -1;
    }
    driver.flags = serial->flags;
    return 0;
  }
  return __real_ioctl(fd, request, argument);
}

namespace platform {
namespace {

struct Case {
  const char* name;
  bool driverKeepsFlags;
  int flagsBefore;
  int setError;
  LowLatency expected;
  int expectedError;
  int flagsWhileOpen;
  int setsByTheEnd;  // the open's request and the close's undoing
};

TEST(SerialLowLatency, AskedForAtOpenAndUndoneAtClose) {
  const int on = ASYNC_LOW_LATENCY;
  const Case cases[] = {
      {"pseudo-terminal", false, 0, 0, LowLatency::Refused, ENOTTY, 0, 0},
      {"driver refuses the flag", true, kOtherFlags, EPERM, LowLatency::Refused, EPERM,
       kOtherFlags, 1},
      {"driver takes the flag", true, kOtherFlags, 0, LowLatency::Set, 0, kOtherFlags | on, 2},
      {"flag already on", true, kOtherFlags | on, 0, LowLatency::AlreadySet, 0,
       kOtherFlags | on, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    struct stat status {};
    ASSERT_EQ(fstat(peer.slave(), &status), 0);
    driver = FlagKeepingDriver{c.driverKeepsFlags, status.st_rdev, c.flagsBefore, c.setError, 0};

    OpenError error = OpenError::Failed;
    auto device = SerialDevice::open(peer.slavePath(), &error);
    ASSERT_NE(device, nullptr);  // a refusal never fails the open
    EXPECT_EQ(error, OpenError::None);
    EXPECT_EQ(device->lowLatency(), c.expected);
    EXPECT_EQ(device->lowLatencyRefusal(), c.expectedError == 0 ? "" : SystemErrorText(c.expectedError));
    EXPECT_EQ(driver.flags, c.flagsWhileOpen);
    EXPECT_TRUE(device->configure(115200, Parity::None));

    device.reset();
    EXPECT_EQ(driver.flags, c.flagsBefore);  // as found, the other flags untouched
    EXPECT_EQ(driver.sets, c.setsByTheEnd);
  }
  driver = FlagKeepingDriver{};
}

}  // namespace
}  // namespace platform
