#include "cli/run_log.h"

#include <memory>

#include "platform/own_file.h"

std::string runLogRefusal(const std::string& path) {
  switch (platform::KindOfPath(path)) {
    case platform::PathKind::kMissing:  // created at the end of the run
    case platform::PathKind::kRegular: return {};
    case platform::PathKind::kLink: return "--log " + path + " is a symbolic link; name the file itself";
    case platform::PathKind::kFolder: return "--log " + path + " is a folder; name a file in it";
    case platform::PathKind::kOther: break;
  }
  return "--log " + path + " is not a regular file";
}

bool appendRunLogLine(const std::string& path, const std::string& line, std::string* error) {
  // Opened anew for the line: a link put in the file's place since the start
  // is refused too, and a FIFO put there cannot hold the end of the run.
  std::string why;
  const std::unique_ptr<platform::OwnFile> file =
      platform::OwnFile::open(path, platform::OwnFile::Options{true, false, false}, &why);
  if (!file) {
    *error = "--log " + path + " " + why;
    return false;
  }
  // One write: appended by the system as a whole, so lines of runs writing at
  // the same moment neither tear nor overwrite each other.
  const std::string whole = line + "\n";
  if (!file->append(whole.data(), whole.size())) {
    *error = "cannot write --log " + path;
    return false;
  }
  return true;
}
