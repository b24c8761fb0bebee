#include "platform/system_description.h"

#include "platform/windows/wide_text.h"

namespace platform {

SystemDescription DescribeSystem() {
  SystemDescription system;
  system.name = "Windows";
  // GetVersionEx tells a program without a manifest that names newer systems
  // that it runs on Windows 8; the kernel's own call tells the truth.
  using RtlGetVersionCall = LONG(WINAPI*)(OSVERSIONINFOW*);
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  const auto rtlGetVersion =
      ntdll != nullptr ? reinterpret_cast<RtlGetVersionCall>(
                             reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")))
                       : nullptr;
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (rtlGetVersion == nullptr || rtlGetVersion(&version) != 0) return system;
  system.major = static_cast<int>(version.dwMajorVersion);
  system.minor = static_cast<int>(version.dwMinorVersion);
  system.release = std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) + "." +
                   std::to_string(version.dwBuildNumber);
  return system;
}

}  // namespace platform
