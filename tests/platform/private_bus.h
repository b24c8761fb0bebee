// Test support: a message bus of our own that stands in for the system bus
// (DBUS_SYSTEM_BUS_ADDRESS points at it while a test runs), for the code that
// talks to system services over D-Bus.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace platform {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/inhibit-XXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A message bus of our own, standing in for the system bus.
class PrivateBus : public testing::Test {
 protected:
  void SetUp() override {
    const fs::path config = dir_.path() / "bus.conf";
    std::ofstream(config)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>custom</type>\n"
           "  <listen>unix:path=" << (dir_.path() / "bus").string() << "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow user=\"*\"/><allow own=\"*\"/>\n"
           "    <allow send_destination=\"*\"/><allow receive_sender=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
    int addressPipe[2];
    ASSERT_EQ(pipe(addressPipe), 0);
    const std::string configArg = "--config-file=" + config.string();
    const std::string printArg = "--print-address=" + std::to_string(addressPipe[1]);
    std::vector<char*> argv = {const_cast<char*>("dbus-daemon"), const_cast<char*>("--nofork"),
                               const_cast<char*>(configArg.c_str()),
                               const_cast<char*>(printArg.c_str()), nullptr};
    ASSERT_EQ(posix_spawnp(&daemon_, "dbus-daemon", nullptr, nullptr, argv.data(), environ), 0)
        << "dbus-daemon is needed (scripts/setup.sh installs it)";
    close(addressPipe[1]);
    // The daemon prints its address once it listens.
    std::string address;
    char c;
    while (read(addressPipe[0], &c, 1) == 1 && c != '\n') address += c;
    close(addressPipe[0]);
    ASSERT_FALSE(address.empty());
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
  }
  void TearDown() override {
    if (daemon_ > 0) {
      kill(daemon_, SIGTERM);
      waitpid(daemon_, nullptr, 0);
    }
  }
  TempDir dir_;
  pid_t daemon_ = -1;
};

// A "system bus" that takes connections and never answers them: they wait in
// the listening socket's backlog.
class SilentBus {
 public:
  SilentBus() {
    const std::string socketPath = (dir_.path() / "silent").string();
    listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    ready_ = bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(listener_, 4) == 0;
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + socketPath).c_str(), 1);
  }
  ~SilentBus() { close(listener_); }
  bool ready() const { return ready_; }

 private:
  TempDir dir_;
  int listener_ = -1;
  bool ready_ = false;
};

}  // namespace platform
