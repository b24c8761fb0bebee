#include "platform/windows/port_names.h"

#include <cwctype>
#include <vector>

namespace platform {

std::string DosDeviceName(const std::string& path) {
  for (const char* prefix : {"\\\\.\\", "\\\\?\\"}) {
    if (path.rfind(prefix, 0) == 0) return path.substr(4);
  }
  return path.find_first_of("\\/:") == std::string::npos ? path : std::string();
}

std::string DeviceObjectOf(const std::string& dosName) {
  if (dosName.empty()) return {};
  std::vector<wchar_t> target(1024);
  const DWORD length = ::QueryDosDeviceW(Wide(dosName).c_str(), target.data(), static_cast<DWORD>(target.size()));
  if (length == 0) return {};
  // A list of zero-terminated names: the first is the one in force.
  return Utf8(target.data());
}

std::wstring PortObjectName(const std::string& devicePath, const char* role) {
  const std::string dos = DosDeviceName(devicePath);
  std::wstring key = Wide(dos.empty() ? devicePath : dos);
  for (wchar_t& c : key) {
    c = static_cast<wchar_t>(std::towupper(c));
    if (c == L'\\') c = L'/';  // a kernel object's own name holds no backslash
  }
  std::wstring name = L"Global\\UpdateTool." + key;
  if (role != nullptr) name += L"." + Wide(role);
  return name;
}

HANDLE ClaimPortObject(const std::wstring& name, PortObjectClaim* claim) {
  // Not inherited: a program this one starts must not keep the port taken.
  const HANDLE object = ::CreateMutexW(nullptr, FALSE, name.c_str());
  const DWORD error = ::GetLastError();
  if (object == nullptr) {
    // Another user's run made it (its object refuses us): the port is held.
    *claim = error == ERROR_ACCESS_DENIED ? PortObjectClaim::Held : PortObjectClaim::Unguarded;
    return nullptr;
  }
  if (error == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(object);
    *claim = PortObjectClaim::Held;
    return nullptr;
  }
  *claim = PortObjectClaim::Taken;
  return object;
}

}  // namespace platform
