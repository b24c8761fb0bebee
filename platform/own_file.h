// The files the program writes for its owner: the trace, the run log, the
// library's log. The program may run with more rights than the folder it
// writes in deserves: a name there may be a link (a reparse point on Windows),
// a FIFO or a device someone planted, or another user's file. Such a file is
// never written: it is opened without following links and without waiting on
// a FIFO, and used only when it is a regular file of the user running the
// program.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace platform {

// What stands at a path (a link is not followed).
enum class PathKind { kMissing, kLink, kFolder, kRegular, kOther };
PathKind KindOfPath(const std::string& path);

// Whether users other than the owner may create files in `folder`.
bool FolderOthersMayWrite(const std::string& folder);

class OwnFile {
 public:
  struct Options {
    bool create = false;         // made when missing
    bool truncate = false;       // emptied when opened
    bool ownerOnly = false;      // made readable by its owner only (else by all)
  };

  // The file, or nullptr with `why` saying why not for the user ("is a
  // symbolic link", "is not a regular file", "belongs to another user",
  // "cannot be opened: ..."); `why` stays empty when the file does not exist
  // and was not to be made.
  static std::unique_ptr<OwnFile> open(const std::string& path, const Options& options, std::string* why);
  ~OwnFile();
  OwnFile(const OwnFile&) = delete;
  OwnFile& operator=(const OwnFile&) = delete;

  // Appends `size` bytes at the end of the file in one piece (lines of runs
  // writing at the same moment neither tear nor overwrite each other); false
  // unless all of them were written.
  bool append(const char* data, std::size_t size);

  // The file as a C stream for appending; the OwnFile is used up (closing
  // the stream closes the file). nullptr on failure.
  static std::FILE* intoStream(std::unique_ptr<OwnFile> file);

  struct SystemHandle;  // the system's own handle of the open file
  explicit OwnFile(std::unique_ptr<SystemHandle> handle);

 private:
  std::unique_ptr<SystemHandle> handle_;
};

}  // namespace platform
