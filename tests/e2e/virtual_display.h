// An X server of the test's own (Xvfb) for the real program's window, and the
// owner's mouse and keys on it (xdotool).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace e2e {

class VirtualDisplay {
 public:
  VirtualDisplay();  // starts Xvfb on a free display; ok() says whether it runs
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool ok() const { return !name_.empty(); }
  // "DISPLAY=:N", for the program's environment.
  std::string Environment() const { return "DISPLAY=" + name_; }

  // The first visible window whose title contains `title`, waiting up to
  // `timeout`; empty when none appears.
  std::string WaitForWindow(const std::string& title, std::chrono::milliseconds timeout) const;
  // A left click at (x, y) of the window's own area.
  bool Click(const std::string& window, int x, int y) const;
  // A key (xdotool's names: "Return", "space", ...) to the window.
  bool Key(const std::string& window, const std::string& key) const;

 private:
  // Runs xdotool with `arguments`; its standard output, and whether it succeeded.
  bool Xdotool(const std::vector<std::string>& arguments, std::string* output = nullptr) const;

  pid_t server_ = -1;
  std::string name_;
};

// Whether the machine has what a VirtualDisplay needs.
bool VirtualDisplaysAvailable();

}  // namespace e2e
