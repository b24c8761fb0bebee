// --log FILE: one JSON line per run, appended so that several runs of a bench
// can share the file: one write of the whole line on a file opened for
// appending, never through a symbolic link.
#pragma once

#include <string>

// Why `path` cannot take the run's line (a folder, a symbolic link), or empty
// when it can (it need not exist yet).
std::string runLogRefusal(const std::string& path);

// Appends `line` and a line end in one write. False with the reason.
bool appendRunLogLine(const std::string& path, const std::string& line, std::string* error);
