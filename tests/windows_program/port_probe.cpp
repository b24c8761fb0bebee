// port_probe.exe: what a Windows program sees of the serial ports, for the
// whole-program tests' own check of their Wine prefix. Prints every entry of
// the system's serial device table ("\Device\Serial0 COM1"), then, when a COM
// port is named, opens it at 57600 8N1, sends "AT\r" and prints the answer.
// Exit status: 0 when the answer came, 1 when the port failed, 2 when the
// command line is wrong.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr DWORD kAnswerWaitMs = 2000;

void listSerialComm() {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Hardware\\DeviceMap\\SerialComm", 0, KEY_READ, &key) != ERROR_SUCCESS) {
    std::puts("no serial device table");
    return;
  }
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    wchar_t data[256];
    DWORD nameLength = 256;
    DWORD dataBytes = sizeof data;
    DWORD type = 0;
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataBytes) !=
        ERROR_SUCCESS) {
      break;
    }
    if (type != REG_SZ) continue;
    data[std::min<DWORD>(dataBytes / sizeof(wchar_t), 255)] = L'\0';
    std::printf("%ls %ls\n", name, data);
  }
  RegCloseKey(key);
}

int askPort(const char* port) {
  const std::string path = std::string("\\\\.\\") + port;
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    std::printf("%s: open failed (%lu)\n", port, GetLastError());
    return 1;
  }
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  COMMTIMEOUTS timeouts{};
  timeouts.ReadTotalTimeoutConstant = kAnswerWaitMs;
  if (!GetCommState(handle, &dcb)) {
    std::printf("%s: no device (%lu)\n", port, GetLastError());
    CloseHandle(handle);
    return 1;
  }
  dcb.BaudRate = 57600;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = dcb.fOutX = dcb.fInX = FALSE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  DWORD written = 0;
  char answer[256] = {};
  DWORD read = 0;
  const bool ok = SetCommState(handle, &dcb) && SetCommTimeouts(handle, &timeouts) &&
                  WriteFile(handle, "AT\r", 3, &written, nullptr) && written == 3 &&
                  ReadFile(handle, answer, sizeof answer - 1, &read, nullptr) && read > 0;
  CloseHandle(handle);
  if (!ok) {
    std::printf("%s: no answer (%lu)\n", port, GetLastError());
    return 1;
  }
  std::printf("%s answered: %s\n", port, answer);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) return 2;
  listSerialComm();
  std::fflush(stdout);
  return argc == 2 ? askPort(argv[1]) : 0;
}
