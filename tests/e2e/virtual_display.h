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
  // Keys typed one after another into whatever window has the keyboard focus,
  // as an owner types them: nobody moves the focus for them.
  bool Type(const std::vector<std::string>& keys) const;

  // Starts a window manager (openbox) on the display and waits until it
  // manages it; false when it did not start within `timeout`. It ends with
  // the display.
  bool StartWindowManager(const std::string& readyMarker, std::chrono::milliseconds timeout);
  // The window with the keyboard focus ("" when none has it).
  std::string FocusedWindow() const;
  // Waits until `window` has the keyboard focus; false after `timeout`.
  bool WaitForFocus(const std::string& window, std::chrono::milliseconds timeout) const;
  // The visible windows whose title contains `title`.
  std::vector<std::string> VisibleWindows(const std::string& title) const;
  // Minimises `window` (the window manager iconifies it).
  bool Minimize(const std::string& window) const;
  // Waits until no visible window's title contains `title`; false after `timeout`.
  bool WaitForNoWindow(const std::string& title, std::chrono::milliseconds timeout) const;

 private:
  // Runs xdotool with `arguments`; its standard output, and whether it succeeded.
  bool Xdotool(const std::vector<std::string>& arguments, std::string* output = nullptr) const;

  pid_t server_ = -1;
  pid_t windowManager_ = -1;
  std::string name_;
};

// Whether the machine has what a VirtualDisplay needs.
bool VirtualDisplaysAvailable();
// Whether the window manager the keyboard tests run under is installed.
bool WindowManagerAvailable();

}  // namespace e2e
