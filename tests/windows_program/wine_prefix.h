// The Linux side of the Windows program files' whole-program tests: the
// build's Wine prefix, its COM ports, and how a Windows program is started in
// it. Wine takes COM1 to COM12 from fixed paths of the build tree
// (cmake/make_wine_prefix.cmake); a test makes such a path a link to its
// phone's pseudo-terminal, and the program then finds the phone on that port
// through the system's serial device table, as on Windows.
#pragma once

#include <string>
#include <vector>

namespace winetest {

// What the Windows build tells its driver (a settings file, "name=value" lines).
struct Settings {
  std::string wine;            // wine64
  std::string prefix;          // WINEPREFIX
  std::string ports;           // folder of the paths COM1..COM12 stand for
  std::string serverLog;       // the Wine server's standard error
  std::string program;         // UpdateTool.exe, as shipped
  std::string testProgram;     // UpdateTool-testhooks.exe: the same, with the test waits
  std::string r05Program;      // UpdateTool-R05.exe
  std::string containerJson;   // what UpdateTool.exe carries
  std::string r05ContainerJson;
  std::string portProbe;       // port_probe.exe
  std::string desktopHelper;   // desktop_helper.exe
  std::string mkpayload;       // the build machine's mkpayload
  std::string openssl;         // the signing test's tools
  std::string osslsigncode;
};

// Reads the settings file; false (and why) when it lacks a setting.
bool ReadSettings(const std::string& path, Settings* settings, std::string* error);
const Settings& TheSettings();
void SetTheSettings(const Settings& settings);

constexpr int kComPorts = 12;

// The path Wine's COMn stands for.
std::string PortPath(int comNumber);
// Makes COMn a port whose device is `devicePath` (a link), or a port without
// a device (nothing at its path) when `devicePath` is empty.
//
// The Wine server runs in a session of its own and opens devices without
// giving up the right to a controlling terminal: a pseudo-terminal of no
// session would become its terminal, and the hang-up when the phone stops
// would reach it as SIGHUP, with a dump of its state on its standard error.
// So a device's pseudo-terminal is first made the terminal of a small keeper
// process of its own session, which the hang-up ends instead. The keeper does
// not keep the device open: the simulated phone counts who has its port open.
bool PlaceDevice(int comNumber, const std::string& devicePath);
// Every COM port without a device.
void ClearPorts();

// A Wine server of the prefix that keeps running and writes to the server
// log, so that no run's output pipe stays open behind the run (a server
// started by a run would inherit it) and whatever the server reports lands in
// the log, not in a run's output. ctest starts it before the first test
// (wine.start); this starts it when the driver runs on its own.
bool StartWineServer(std::string* error);
// Ends the Wine server and every process of the prefix, and starts it again
// with `display` (":N", or empty for none) in its environment. The desktop
// process Wine starts with the first window keeps the display it found, so a
// window test starts from a server of its own display, and gives the
// terminal tests a server without one afterwards.
bool RestartWineServer(const std::string& display, std::string* error);

// The environment of a Windows program's run in the prefix ("NAME=value",
// on top of the test's own, which main() cleared of a display and of a
// serial table file: the terminal front end needs no display, and the ports
// must come from the system's table).
std::vector<std::string> WineEnvironment();

}  // namespace winetest
