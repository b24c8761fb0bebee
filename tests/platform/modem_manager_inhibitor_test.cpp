// The ModemManager inhibitor: which device it names (the physical device in
// sysfs, the USB device for a USB adapter), and its requests on a private
// bus with a stand-in ModemManager that records every InhibitDevice call.
#include "platform/modem_manager_inhibitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <mutex>

#include "bus_service.h"
#include "platform/serial_device_details.h"
#include "private_bus.h"
#include "support/pty_peer.h"
#include "sysfs_tree.h"

namespace platform {
namespace {

using testing::HasSubstr;

// DescribeSerialDevice goes from the tty node to the device behind it. For a USB adapter, the
// vendor, product, serial and name come from the USB device. A built-in UART gives its own device
// and empty USB fields.
TEST(SerialDeviceDetails, NamesThePhysicalDeviceAndWhatUsbKnowsOfIt) {
  SysfsTree sys;
  const SerialDeviceDetails usb = DescribeSerialDevice(sys.node("ttyUSB0"), sys.root());
  EXPECT_EQ(usb.physicalDevice, sys.usbDevice());
  EXPECT_EQ(usb.usbVendor, "067b");
  EXPECT_EQ(usb.usbProduct, "2303");
  EXPECT_EQ(usb.usbSerial, "A1B2C3");
  EXPECT_EQ(usb.usbName, "Prolific Technology Inc. USB-Serial Controller");

  const SerialDeviceDetails uart = DescribeSerialDevice(sys.node("ttyS0"), sys.root());
  EXPECT_EQ(uart.physicalDevice, sys.uartDevice());
  EXPECT_EQ(uart.usbVendor, "");

  // A pseudo-terminal has no device behind it.
  testsupport::PtyPeer pty;
  EXPECT_EQ(DescribeSerialDevice(pty.slavePath(), sys.root()).physicalDevice, "");
}

// Plays ModemManager on the bus: records each InhibitDevice call with its sender.
class FakeModemManager {
 public:
  // uid is the device string the caller passed, inhibit its boolean argument, and sender the bus
  // name of the connection that made the call.
  struct Call {
    std::string uid;
    bool inhibit;
    std::string sender;
  };

  bool ready() const { return service_.ready(); }
  std::vector<Call> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // Whether the connection that made the first call is still on the bus: the
  // inhibition lasts only as long as it is.
  bool senderConnected(const std::string& sender) {
    // Opens a second connection to whatever DBUS_SYSTEM_BUS_ADDRESS names, which is the private
    // bus under the PrivateBus fixture, and asks the bus daemon NameHasOwner. has stays 0 when the
    // connection or call fails, so false means either gone or not asked.
    sd_bus* probe = nullptr;
    if (sd_bus_open_system(&probe) < 0) return false;
    sd_bus_message* reply = nullptr;
    int has = 0;
    if (sd_bus_call_method(probe, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", nullptr, &reply, "s", sender.c_str()) >= 0) {
      sd_bus_message_read(reply, "b", &has);
    }
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(probe);
    return has != 0;
  }

 private:
  // D-Bus booleans are read into an int, hence int inhibit. The list is filled under mutex_, the
  // same lock calls() copies under. The empty reply lets the caller's call return.
  static int onInhibitDevice(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* manager = static_cast<FakeModemManager*>(self);
    const char* uid = nullptr;
    int inhibit = 0;
    const int r = sd_bus_message_read(message, "sb", &uid, &inhibit);
    if (r < 0) return r;
    {
      std::lock_guard lock(manager->mutex_);
      manager->calls_.push_back({uid, inhibit != 0, sd_bus_message_get_sender(message)});
    }
    return sd_bus_reply_method_return(message, "");
  }
  // The only method offered: a string and a boolean in, nothing out. It is unprivileged, so any
  // connection on the bus may call it.
  static constexpr sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("InhibitDevice", "sb", "", onInhibitDevice, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END,
  };

  std::mutex mutex_;
  std::vector<Call> calls_;
  // Last: it serves only once the records above exist, and stops first.
  BusService service_{"/org/freedesktop/ModemManager1", "org.freedesktop.ModemManager1",
                      "org.freedesktop.ModemManager1", kVtable, this};
};

// The socket's folder does not exist, so connecting to the system bus fails and inhibit gives up
// with a status instead of an error.
TEST(ModemManagerInhibitor, WithoutASystemBusNothingHappens) {
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/tmp/no-such-dir-for-a-bus/socket", 1);
  SysfsTree sys;
  ModemManagerInhibitor inhibitor(kModemManagerCallTimeoutMs, sys.root());
  std::string status;
  EXPECT_FALSE(inhibitor.inhibit(sys.node("ttyUSB0"), &status));
  EXPECT_THAT(status, HasSubstr("not inhibited: no system bus"));
  EXPECT_FALSE(inhibitor.held());
}

// The private bus runs, but nobody owns the ModemManager name, so no call can be answered.
TEST_F(PrivateBus, WithoutModemManagerNothingIsInhibited) {
  SysfsTree sys;
  ModemManagerInhibitor inhibitor(kModemManagerCallTimeoutMs, sys.root());
  std::string status;
  EXPECT_FALSE(inhibitor.inhibit(sys.node("ttyUSB0"), &status));
  EXPECT_EQ(status, "not inhibited: ModemManager does not run");
  EXPECT_FALSE(inhibitor.held());
}

// A pty slave has no physical device, so the inhibitor refuses before asking anything and the fake
// records zero calls.
TEST_F(PrivateBus, APseudoTerminalIsNotAskedFor) {
  FakeModemManager manager;
  ASSERT_TRUE(manager.ready());
  SysfsTree sys;
  testsupport::PtyPeer pty;
  ModemManagerInhibitor inhibitor(kModemManagerCallTimeoutMs, sys.root());
  std::string status;
  EXPECT_FALSE(inhibitor.inhibit(pty.slavePath(), &status));
  EXPECT_THAT(status, HasSubstr("is not a device ModemManager manages"));
  EXPECT_TRUE(manager.calls().empty());
}

// Expected trace: ttyUSB0 makes call 0 (usb, true), and the repeat adds nothing. ttyS0 gives back
// usb (call 1, false) then takes the uart (call 2, true). release adds call 3 (uart, false).
TEST_F(PrivateBus, InhibitsTheUsbDeviceUntilReleasedAndMovesFromPortToPort) {
  FakeModemManager manager;
  ASSERT_TRUE(manager.ready());
  SysfsTree sys;
  ModemManagerInhibitor inhibitor(kModemManagerCallTimeoutMs, sys.root());
  std::string status;
  ASSERT_TRUE(inhibitor.inhibit(sys.node("ttyUSB0"), &status)) << status;
  EXPECT_EQ(status, "inhibited " + sys.node("ttyUSB0") + " (" + sys.usbDevice() + ")");
  ASSERT_EQ(manager.calls().size(), 1u);
  const std::string sender = manager.calls()[0].sender;
  // The inhibitor's bus connection must stay open after inhibit returns, since the fake's
  // ModemManager would end the inhibition with it.
  EXPECT_TRUE(manager.senderConnected(sender)) << "the inhibition must outlive the call";

  // The same device again asks nothing more.
  EXPECT_TRUE(inhibitor.inhibit(sys.node("ttyUSB0"), &status));
  EXPECT_THAT(status, HasSubstr("already inhibited"));
  EXPECT_EQ(manager.calls().size(), 1u);

  // Another port: the first device is given back before the next is taken.
  ASSERT_TRUE(inhibitor.inhibit(sys.node("ttyS0"), &status)) << status;
  // The status names the port held last, ttyS0, not the first one.
  inhibitor.release(&status);
  EXPECT_THAT(status, HasSubstr("released " + sys.node("ttyS0")));
  EXPECT_FALSE(inhibitor.held());

  const std::vector<FakeModemManager::Call> calls = manager.calls();
  ASSERT_EQ(calls.size(), 4u);
  const std::vector<std::pair<std::string, bool>> expected = {
      {sys.usbDevice(), true}, {sys.usbDevice(), false}, {sys.uartDevice(), true}, {sys.uartDevice(), false}};
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].uid, expected[i].first) << "call " << i;
    EXPECT_EQ(calls[i].inhibit, expected[i].second) << "call " << i;
  }
  // After release, the connection that sent the last call has left the bus.
  EXPECT_FALSE(manager.senderConnected(calls[3].sender)) << "the connection ends with the inhibition";
}

// Leaving the scope must release without a release call: the destructor sends the false
// InhibitDevice. A null status pointer is accepted.
TEST_F(PrivateBus, TheInhibitionEndsWithTheInhibitor) {
  FakeModemManager manager;
  ASSERT_TRUE(manager.ready());
  SysfsTree sys;
  {
    ModemManagerInhibitor inhibitor(kModemManagerCallTimeoutMs, sys.root());
    ASSERT_TRUE(inhibitor.inhibit(sys.node("ttyUSB0"), nullptr));
  }
  const std::vector<FakeModemManager::Call> calls = manager.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_FALSE(calls[1].inhibit);
}

}  // namespace
}  // namespace platform
