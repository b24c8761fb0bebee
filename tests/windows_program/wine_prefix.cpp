#include "wine_prefix.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

extern char** environ;

namespace winetest {
namespace {

Settings theSettings;
std::map<int, pid_t> keepers;  // COM number -> keeper of its device's session

void StopKeeper(int comNumber) {
  const auto keeper = keepers.find(comNumber);
  if (keeper == keepers.end()) return;
  kill(keeper->second, SIGKILL);
  waitpid(keeper->second, nullptr, 0);
  keepers.erase(keeper);
}

// A child in a session of its own whose controlling terminal is `terminal`.
// The child makes only calls that are safe after a fork in a process with
// threads (the simulated phones run on threads of their own).
bool StartKeeper(int comNumber, const std::string& terminal) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return false;
  const pid_t keeper = fork();
  if (keeper == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != ready[1]) close(fd);  // a copy of a phone's master would keep its line from hanging up
    }
    signal(SIGHUP, SIG_DFL);
    const int fd = setsid() >= 0 ? open(terminal.c_str(), O_RDWR) : -1;
    // The terminal stays this session's without an open descriptor.
    if (fd >= 0) close(fd);
    const char state = fd >= 0 ? '1' : '0';
    (void)!write(ready[1], &state, 1);
    for (;;) pause();
  }
  close(ready[1]);
  char state = '0';
  const bool made = keeper > 0 && read(ready[0], &state, 1) == 1 && state == '1';
  close(ready[0]);
  if (keeper > 0) keepers[comNumber] = keeper;
  return made;
}

}  // namespace

bool ReadSettings(const std::string& path, Settings* settings, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  std::map<std::string, std::string> values;
  for (std::string line; std::getline(in, line);) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  const std::pair<const char*, std::string*> fields[] = {
      {"wine", &settings->wine},
      {"prefix", &settings->prefix},
      {"ports", &settings->ports},
      {"server_log", &settings->serverLog},
      {"program", &settings->program},
      {"test_program", &settings->testProgram},
      {"r05_program", &settings->r05Program},
      {"container_json", &settings->containerJson},
      {"r05_container_json", &settings->r05ContainerJson},
      {"port_probe", &settings->portProbe},
      {"desktop_helper", &settings->desktopHelper},
      {"mkpayload", &settings->mkpayload},
      {"openssl", &settings->openssl},
      {"osslsigncode", &settings->osslsigncode},
  };
  for (const auto& [name, field] : fields) {
    if (values.count(name) == 0) {
      *error = path + " has no " + name;
      return false;
    }
    *field = values[name];
  }
  return true;
}

const Settings& TheSettings() { return theSettings; }
void SetTheSettings(const Settings& settings) { theSettings = settings; }

std::string PortPath(int comNumber) { return theSettings.ports + "/COM" + std::to_string(comNumber); }

bool PlaceDevice(int comNumber, const std::string& devicePath) {
  const std::string path = PortPath(comNumber);
  StopKeeper(comNumber);
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  if (devicePath.empty()) return true;
  if (!StartKeeper(comNumber, devicePath)) return false;
  std::error_code error;
  std::filesystem::create_symlink(devicePath, path, error);
  return !error;
}

void ClearPorts() {
  for (int n = 1; n <= kComPorts; ++n) PlaceDevice(n, {});
}

namespace {

// Runs `command` (the program first) to its end, with the test's environment
// and `extra` ("NAME=value") on top; its output goes to the server log when
// `toLog`, else where the test's goes. False when it cannot start.
bool RunToEnd(std::vector<std::string> command, const std::vector<std::string>& extra, bool toLog) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.insert(env.end(), extra.begin(), extra.end());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (auto& argument : command) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (toLog) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, theSettings.serverLog.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  }
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return true;
}

std::string ServerProgram() { return std::filesystem::path(theSettings.wine).parent_path() / "wineserver"; }

}  // namespace

bool StartWineServer(std::string* error) {
  // wineserver -p: persistent, ended by the tests' clean-up (wineserver -k).
  // When one runs already (started by a test program under Wine) this one
  // ends at once and that one serves. The server detaches once it listens;
  // its first process returns then.
  if (RunToEnd({ServerProgram(), "-p"}, {"WINEPREFIX=" + theSettings.prefix}, true)) return true;
  *error = "cannot start " + ServerProgram();
  return false;
}

bool RestartWineServer(const std::string& display, std::string* error) {
  // -k ends the server and every Wine process of the prefix (its desktop
  // among them), -w waits until they are gone.
  for (const char* option : {"-k", "-w"}) {
    if (!RunToEnd({ServerProgram(), option}, {"WINEPREFIX=" + theSettings.prefix}, false)) {
      *error = "cannot run " + ServerProgram() + " " + option;
      return false;
    }
  }
  if (display.empty()) {
    unsetenv("DISPLAY");
  } else {
    setenv("DISPLAY", display.c_str(), 1);
  }
  bool started = StartWineServer(error);
  // Wine's desktop process starts with the first program that asks for a
  // window, and keeps that program's output open for as long as it runs:
  // started here by a program of the test's own, it writes to the server log
  // instead, and no run's output stays open behind the run. Asking windows
  // of a title none has only enumerates the desktop's windows, which starts it.
  if (started && !display.empty() &&
      !RunToEnd({theSettings.wine, theSettings.desktopHelper, "end-session", "no window of this title"},
                WineEnvironment(), true)) {
    *error = "cannot start " + theSettings.desktopHelper;
    started = false;
  }
  unsetenv("DISPLAY");
  return started;
}

std::vector<std::string> WineEnvironment() {
  return {"WINEPREFIX=" + theSettings.prefix, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="};
}

}  // namespace winetest
