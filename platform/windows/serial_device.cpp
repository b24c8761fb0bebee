// The COM port functions behind SerialDevice. Opened without overlapped I/O:
// each device is used by one thread at a time, and a read then returns by
// the driver's own total time-out.
#include "platform/serial_device.h"

#include <climits>

#include "platform/device_identity.h"
#include "platform/serial_device_table.h"
#include "platform/windows/port_names.h"
#include "platform/windows/wide_text.h"

namespace platform {
namespace {

// A write that has not got through after this long (beyond the time its bytes
// take on the line) has met a device that no longer drains its output.
constexpr DWORD kWriteStallMs = 5000;

// The flag of a high-resolution waitable timer (Windows 10, 1803), not yet
// in every compiler's headers.
constexpr DWORD kHighResolutionTimer = 0x00000002;

// Line errors after which the bytes they came with are not to be trusted.
constexpr DWORD kReceiveErrors = CE_RXPARITY | CE_FRAME;

// The time-outs for a read of `timeoutMs` in total: the driver returns when
// the requested bytes are in or the time is up. A time-out of 0 takes what
// is there (all zeros would wait without end).
COMMTIMEOUTS timeoutsFor(uint32_t timeoutMs, uint32_t speed) {
  COMMTIMEOUTS timeouts{};
  if (timeoutMs == 0) {
    timeouts.ReadIntervalTimeout = MAXDWORD;
  } else {
    timeouts.ReadTotalTimeoutConstant = timeoutMs >= MAXDWORD ? MAXDWORD - 1 : timeoutMs;
  }
  // Eleven bits per byte at most (start, 8 data, parity, stop), in whole milliseconds.
  timeouts.WriteTotalTimeoutMultiplier = speed > 0 ? (11000 + speed - 1) / speed : 1;
  timeouts.WriteTotalTimeoutConstant = kWriteStallMs;
  return timeouts;
}

OpenError openErrorFor(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
      return OpenError::NotFound;
    // A COM port held by another program refuses with "access denied".
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      return OpenError::Busy;
    default:
      return OpenError::Failed;
  }
}

// The escape functions fail on a device without modem lines (a virtual port,
// or Wine's pseudo-terminal with "not supported"): as on a pty, that is no failure.
bool escape(HANDLE port, DWORD function) {
  if (::EscapeCommFunction(port, function)) return true;
  const DWORD error = ::GetLastError();
  return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

}  // namespace

struct SerialDevice::SystemHandle {
  HANDLE port = INVALID_HANDLE_VALUE;
  HANDLE claim = nullptr;  // the port's named object, while this device holds it
  bool rts = true;
  bool dtr = false;
  bool timeoutsSet = false;
  uint32_t readTimeoutMs = 0;  // the read time-out last given to the driver
  uint32_t timeoutSpeed = 0;   // the speed its write time-out was reckoned for

  ~SystemHandle() {
    if (port != INVALID_HANDLE_VALUE) ::CloseHandle(port);
    if (claim != nullptr) ::CloseHandle(claim);
  }

  bool applyTimeouts(uint32_t timeoutMs, uint32_t speed) {
    if (timeoutsSet && readTimeoutMs == timeoutMs && timeoutSpeed == speed) return true;
    COMMTIMEOUTS timeouts = timeoutsFor(timeoutMs, speed);
    timeoutsSet = ::SetCommTimeouts(port, &timeouts) != 0;
    readTimeoutMs = timeoutMs;
    timeoutSpeed = speed;
    return timeoutsSet;
  }

  // The driver's error and queue state; false when the device failed (a
  // USB adapter pulled out). With parity checked, a byte that failed its
  // check is never handed over: Windows tells of the error, not of the byte,
  // so what waits now is dropped with it.
  bool lineState(COMSTAT* status, bool checked) {
    DWORD errors = 0;
    COMSTAT ignored{};
    if (!::ClearCommError(port, &errors, status != nullptr ? status : &ignored)) return false;
    if (checked && (errors & kReceiveErrors) != 0) {
      ::PurgeComm(port, PURGE_RXABORT | PURGE_RXCLEAR);
      if (status != nullptr) status->cbInQue = 0;
    }
    return true;
  }
};

std::unique_ptr<SerialDevice> SerialDevice::open(const std::string& path, OpenError* error) {
  OpenError ignored;
  OpenError& reason = error ? *error : ignored;
  reason = OpenError::None;

  auto handle = std::make_unique<SystemHandle>();
  // Share mode 0 keeps other programs out where the driver honours it; the
  // port's named object keeps out every other opener of this program, in this
  // process or another, whatever the driver does.
  PortObjectClaim claim = PortObjectClaim::Unguarded;
  handle->claim = ClaimPortObject(PortObjectName(path), &claim);
  if (claim == PortObjectClaim::Held) {
    reason = OpenError::Busy;
    return nullptr;
  }
  handle->port = ::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle->port == INVALID_HANDLE_VALUE) {
    reason = openErrorFor(::GetLastError());
    return nullptr;
  }
  // Only a serial device has a control block.
  DCB current{};
  current.DCBlength = sizeof current;
  if (!::GetCommState(handle->port, &current)) {
    reason = OpenError::Failed;
    return nullptr;
  }
  if (!IsTheRunsDevice(path, IdentifyDevicePath(path), nullptr)) {
    reason = OpenError::DeviceChanged;
    return nullptr;
  }

  std::unique_ptr<SerialDevice> device(new SerialDevice(std::move(handle), path));
  device->requestLowLatency();
  if (!device->configure(9600, Parity::None) || !device->setRts(true) || !device->setDtr(false)) {
    reason = OpenError::Failed;
    return nullptr;
  }
  return device;
}

SerialDevice::SerialDevice(std::unique_ptr<SystemHandle> handle, std::string path)
    : handle_(std::move(handle)), path_(std::move(path)) {}

SerialDevice::~SerialDevice() { restoreLowLatency(); }

// A USB adapter's latency timer is a setting of its driver (its advanced
// port settings), not something a program switches per opening.
void SerialDevice::requestLowLatency() {
  lowLatency_ = LowLatency::Refused;
  lowLatencyRefusal_ = "Windows keeps the latency timer in the driver's port settings";
}

void SerialDevice::restoreLowLatency() {}

bool SerialDevice::configure(uint32_t speed, Parity parity) {
  if (speed == 0) return false;
  SystemHandle& h = *handle_;
  DCB control{};
  control.DCBlength = sizeof control;
  if (!::GetCommState(h.port, &control)) return false;
  control.BaudRate = speed;  // any value: the driver programs what it can
  control.ByteSize = 8;
  control.StopBits = ONESTOPBIT;
  control.Parity = parity == Parity::Even ? EVENPARITY : parity == Parity::Odd ? ODDPARITY : NOPARITY;
  control.fParity = parity != Parity::None;
  control.fBinary = TRUE;
  // The modem lines stay as they were set; the control block would set them again.
  control.fRtsControl = h.rts ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
  control.fDtrControl = h.dtr ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
  control.fOutxCtsFlow = FALSE;
  control.fOutxDsrFlow = FALSE;
  control.fDsrSensitivity = FALSE;
  control.fTXContinueOnXoff = TRUE;
  control.fOutX = FALSE;
  control.fInX = FALSE;
  control.XonLim = 0;
  control.XoffLim = 0;
  // No byte is ever replaced (a parity error is dropped by the reads), none
  // is stripped, and an error does not stop the device until it is cleared.
  control.fErrorChar = FALSE;
  control.fNull = FALSE;
  control.fAbortOnError = FALSE;
  if (!::SetCommState(h.port, &control)) return false;
  if (!h.applyTimeouts(h.timeoutsSet ? h.readTimeoutMs : 0, speed)) return false;
  speed_ = speed;
  parity_ = parity;
  return true;
}

bool SerialDevice::setRts(bool on) {
  if (!escape(handle_->port, on ? SETRTS : CLRRTS)) return false;
  handle_->rts = on;
  return true;
}

bool SerialDevice::setDtr(bool on) {
  if (!escape(handle_->port, on ? SETDTR : CLRDTR)) return false;
  handle_->dtr = on;
  return true;
}

ReadResult SerialDevice::read(uint8_t* buffer, std::size_t capacity, uint32_t timeoutMs) {
  ReadResult result;
  SystemHandle& h = *handle_;
  const bool checked = parity_ != Parity::None;
  // A device that is gone fails at once, never after the time-out.
  if (!h.lineState(nullptr, checked) || !h.applyTimeouts(timeoutMs, speed_)) {
    result.failed = true;
    return result;
  }
  DWORD got = 0;
  if (!::ReadFile(h.port, buffer, capacity > MAXDWORD ? MAXDWORD : static_cast<DWORD>(capacity), &got, nullptr)) {
    result.failed = true;
    return result;
  }
  result.count = got;
  if (checked && got > 0) {
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(h.port, &errors, &status)) {
      result.failed = true;
      return result;
    }
    // A byte failed its parity check on the way: the bytes it may be among
    // are dropped, with what waits behind them.
    if (errors & kReceiveErrors) {
      ::PurgeComm(h.port, PURGE_RXABORT | PURGE_RXCLEAR);
      result.count = 0;
    }
  }
  // Fewer bytes than asked for: silence, or a device that went meanwhile.
  if (result.count < capacity && !h.lineState(nullptr, checked)) result.failed = true;
  return result;
}

bool SerialDevice::write(const uint8_t* data, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const std::size_t piece = count - done > 0x10000 ? 0x10000 : count - done;
    DWORD written = 0;
    if (!::WriteFile(handle_->port, data + done, static_cast<DWORD>(piece), &written, nullptr)) return false;
    // A write that ends short ran into the write time-out: a stalled device.
    if (written < piece) return false;
    done += written;
  }
  return true;
}

bool SerialDevice::purge() {
  return ::PurgeComm(handle_->port, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR) != 0;
}

int SerialDevice::bytesWaiting() {
  COMSTAT status{};
  if (!handle_->lineState(&status, parity_ != Parity::None)) return -1;
  return status.cbInQue > INT_MAX ? INT_MAX : static_cast<int>(status.cbInQue);
}

bool SerialDevice::clearErrors() { return handle_->lineState(nullptr, parity_ != Parity::None); }

bool SerialDevicePresent(const std::string& path) {
  const std::string dos = DosDeviceName(path);
  if (!dos.empty()) return !DeviceObjectOf(dos).empty();
  return ::GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void SleepUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = deadline - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return;
  // A high-resolution waitable timer (Windows 10, 1803 and later) wakes the
  // thread on time without raising the whole system's timer rate; where the
  // system has none, an ordinary one wakes it at the next tick.
  struct Timer {
    HANDLE handle = nullptr;
    Timer() {
      handle = ::CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
      if (handle == nullptr) handle = ::CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }
    ~Timer() {
      if (handle != nullptr) ::CloseHandle(handle);
    }
  };
  thread_local Timer timer;
  // Relative due times are negative, in 100 ns steps.
  const auto steps = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count() / 100;
  LARGE_INTEGER due{};
  due.QuadPart = -(steps > 0 ? steps : 1);
  if (timer.handle != nullptr && ::SetWaitableTimer(timer.handle, &due, 0, nullptr, nullptr, FALSE)) {
    ::WaitForSingleObject(timer.handle, INFINITE);
    return;
  }
  ::Sleep(static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
}

}  // namespace platform
