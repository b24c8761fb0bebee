// Where the program keeps its lock files: the user's runtime directory
// ($XDG_RUNTIME_DIR/updatetool), or /tmp/updatetool-<uid> when the session
// has none. Every run of the same user finds the same folder.
#pragma once

#include <string>

namespace platform {

// The folder, created (mode 0700) when missing; empty when it cannot be had.
std::string RuntimeLockDirectory();

// A file name for `text` that is safe in that folder: '/' and other odd
// characters become '-'.
std::string LockFileName(const std::string& text);

}  // namespace platform
