// A serial device opened for exclusive use: termios on Linux, the COM port
// functions on Windows. Everything above the platform layer works through this
// class (and the device table), never through the operating system's serial
// calls.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

enum class Parity { None, Even, Odd };

enum class OpenError {
  None,
  NotFound,          // no such device path
  Busy,              // held by another opener (this process or another one)
  Failed,            // any other reason (not a terminal, ...)
  PermissionDenied,  // the user may not open the device (describeOpenFailure says why)
  DeviceChanged,     // the path stands for another device than the one the run checked
};

// The driver's low-latency mode, asked for at every open: a USB serial adapter
// otherwise holds received bytes back for its latency timer (16 ms on the
// common chips), and each one-byte answer of a protocol would wait that long.
enum class LowLatency {
  Set,         // switched on by this opening; switched off again at close
  AlreadySet,  // on before the opening; left as it was found
  Refused,     // the driver has no such mode or would not set it (pseudo-terminals)
};

// Result of a read: the bytes that arrived within the time-out, and whether
// the device failed (a USB cable pulled: EOF, EIO, POLLHUP/POLLERR). A failed
// device reports at once; it never makes the caller wait out its time-outs.
struct ReadResult {
  std::size_t count = 0;
  bool failed = false;
};

class SerialDevice {
 public:
  // Opens `path` for reading and writing, exclusively (Linux: flock
  // LOCK_EX|LOCK_NB and TIOCEXCL; Windows: share mode 0 and the port's named
  // mutex), in raw mode: 8 data bits, no parity, 1 stop bit, no flow control,
  // 9600 baud, RTS on and DTR off, and low latency where the driver takes it
  // (a driver that refuses it does not fail the open). nullptr on failure,
  // with the reason. A path of the run's ports opens only while it stands for
  // the device the run identified there (nothing is written to another one).
  static std::unique_ptr<SerialDevice> open(const std::string& path, OpenError* error);

  // Restores the driver's serial flags as found, closes the device and
  // releases the lock.
  ~SerialDevice();
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  // Applies speed (any value: non-standard speeds via termios2/BOTHER on
  // Linux, the control block's baud rate on Windows) and parity. A received byte with a parity error is dropped, never replaced
  // (by 0x00 or anything else).
  bool configure(uint32_t speed, Parity parity);
  uint32_t speed() const { return speed_; }
  Parity parity() const { return parity_; }

  // Modem lines. Devices without them (pseudo-terminals) count as success.
  bool setRts(bool on);
  bool setDtr(bool on);

  // Reads up to `capacity` bytes, returning when all have arrived or when
  // `timeoutMs` have passed since the call began (a total time-out per read).
  ReadResult read(uint8_t* buffer, std::size_t capacity, uint32_t timeoutMs);
  // Writes all bytes (blocking until they are handed to the driver).
  bool write(const uint8_t* data, std::size_t count);
  // Discards pending input and output.
  bool purge();
  // Bytes waiting in the input queue, or -1 when the device failed.
  int bytesWaiting();
  // Clears pending line errors (break, framing, parity); on Linux nothing to
  // do beyond what the driver reports, kept for the callers' protocol steps.
  bool clearErrors();

  const std::string& path() const { return path_; }
  LowLatency lowLatency() const { return lowLatency_; }
  // Why the driver refused low latency (the system's words); empty when it did not.
  const std::string& lowLatencyRefusal() const { return lowLatencyRefusal_; }

  // The system's own handle of the open device (its implementation's business).
  struct SystemHandle;

 private:
  SerialDevice(std::unique_ptr<SystemHandle> handle, std::string path);
  void requestLowLatency();
  void restoreLowLatency();

  std::unique_ptr<SystemHandle> handle_;
  std::string path_;
  uint32_t speed_ = 9600;
  Parity parity_ = Parity::None;
  LowLatency lowLatency_ = LowLatency::Refused;
  std::string lowLatencyRefusal_;
};

// Whether a device stands at `path` now (whether or not it can be opened).
bool SerialDevicePresent(const std::string& path);

// Sleeps until `deadline`. A serial protocol's fixed pauses (one after every
// answer of a block transfer) come thousands of times per transfer, so the
// calling thread sleeps without the timer slack the kernel otherwise grants a
// sleeper (50 us by default), which would add to every pause.
void SleepUntil(std::chrono::steady_clock::time_point deadline);

}  // namespace platform
