// How a serial device path ("\\.\COM1") is known to the system: its DOS
// device name, the device object that name leads to, and the names of the
// kernel objects through which runs and openers of the port meet.
#pragma once

#include <string>

#include "platform/windows/wide_text.h"

namespace platform {

// "COM1" for "\\.\COM1" (and for "COM1" itself); empty for a path that names
// a file rather than a DOS device.
std::string DosDeviceName(const std::string& path);

// The device object a DOS device name leads to now ("\Device\Serial0",
// "\Device\VCP0"); empty when the name leads nowhere.
std::string DeviceObjectOf(const std::string& dosName);

// The named kernel object that stands for a port, in the global namespace so
// that every session of the machine meets it: "Global\UpdateTool.COM1" for
// an opener of the device, with `role` appended for other holders
// ("Global\UpdateTool.COM1.Run"). Keyed on the port's name, which is what
// every opener resolves.
std::wstring PortObjectName(const std::string& devicePath, const char* role = nullptr);

enum class PortObjectClaim {
  Taken,     // made by this call: the port is ours
  Held,      // it exists: another opener (of this process or another) holds the port
  Unguarded  // the system would not make it: the port is used without it
};

// Makes the port's named object unless it exists. The handle (nullptr unless
// Taken) keeps it in existence until it is closed or the process ends.
HANDLE ClaimPortObject(const std::wstring& name, PortObjectClaim* claim);

}  // namespace platform
