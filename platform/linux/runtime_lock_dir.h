// Where the program keeps its private lock files and the window's socket: the
// user's runtime directory ($XDG_RUNTIME_DIR/updatetool), or
// /tmp/updatetool-<uid> when the session has none. Every run of the same user
// finds the same folder. Another user could have made a folder of that name
// first: only a folder of the user's own that nobody else may enter is used.
#pragma once

#include <string>

namespace platform {

struct LockFolder {
  std::string path;     // empty when there is no folder to use
  std::string refusal;  // why an existing folder is not trusted; empty when it is
};

// `path` made (mode 0700) when missing and checked: a directory, not a link,
// owned by the user, with no access for group or others.
LockFolder CheckedPrivateFolder(const std::string& path);

// The user's folder, checked.
LockFolder RuntimeLockFolder();

// The folder's path when it can be used; empty otherwise.
std::string RuntimeLockDirectory();

// A file name for `text` that is safe in that folder: '/' and other odd
// characters become '-'.
std::string LockFileName(const std::string& text);

}  // namespace platform
