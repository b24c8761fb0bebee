/*
 * Explains in the user's terms why a serial port would not open. describeOpenFailure first asks
 * whether this program's named port object is held, then opens the device itself and turns the
 * system's error into advice. A device that opens but has no serial state is reported as not a
 * serial device.
 */
#include "platform/device_open_diagnosis.h"

#include "platform/printable_text.h"
#include "platform/system_error.h"
#include "platform/windows/port_names.h"
#include "platform/windows/wide_text.h"

namespace platform {

std::string describeOpenFailure(const std::string& path) {
  const std::string dos = DosDeviceName(path);
  const std::string shown = PrintableText(dos.empty() ? path : dos);

  // An opener of this program holds the port's named object.
  PortObjectClaim claim = PortObjectClaim::Unguarded;
  // The handle, when one comes back, stays open across the probe below and is closed only at the
  // end.
  const HANDLE object = ClaimPortObject(PortObjectName(path), &claim);
  if (claim == PortObjectClaim::Held) {
    return shown + ": the port is in use by UpdateTool (another run, or this one at another step); close the "
                   "other run and try again.";
  }

  std::string text;
  // Share mode 0, as for real use, so another holder of the port shows up as an error here.
  const HANDLE port = ::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (port == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    text = shown + ": " + SystemErrorText(static_cast<int>(error)) + ".";
    switch (error) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_DEV_NOT_EXIST:
      case ERROR_DEVICE_NOT_CONNECTED:
        text += " There is no such port now: plug in the cable or adapter that makes it.";
        break;
      // Windows answers a port that another program holds with "access denied".
      case ERROR_ACCESS_DENIED:
      case ERROR_SHARING_VIOLATION:
      case ERROR_BUSY:
        text += " Another program holds the port (a terminal program, a phone or modem suite, a "
                "synchronisation service); close it and try again.";
        break;
      default:
        break;
    }
  } else {
    DCB control{};
    control.DCBlength = sizeof control;
    if (!::GetCommState(port, &control)) text = shown + ": not a serial device.";
    ::CloseHandle(port);
  }
  if (object != nullptr) ::CloseHandle(object);
  // A port that opens and answers GetCommState yields empty text: there was nothing to explain.
  return text;
}

}  // namespace platform
