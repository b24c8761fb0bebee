#include "platform/own_file.h"

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <sddl.h>

#include "platform/system_error.h"
#include "platform/windows/current_user.h"
#include "platform/windows/wide_text.h"

namespace platform {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

PathKind kindOfOpenFile(HANDLE file) {
  if (::GetFileType(file) != FILE_TYPE_DISK) return PathKind::kOther;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) return PathKind::kOther;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return PathKind::kLink;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::kFolder;
  return PathKind::kRegular;
}

bool ownedByCurrentUser(HANDLE file) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const bool own = IsCurrentUser(owner);
  ::LocalFree(descriptor);
  return own;
}

// Rights that let a user put a file (or a folder) into a folder.
constexpr ACCESS_MASK kCreateInFolder = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | GENERIC_WRITE | GENERIC_ALL;

bool isWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) { return ::IsWellKnownSid(sid, type) != 0; }

// The owner under another name, or the system and its administrators, who
// may do anything anyway: their rights open no door that is not open already.
bool ownerOrSystem(PSID sid, PSID owner) {
  return ::EqualSid(sid, owner) || isWellKnown(sid, WinCreatorOwnerRightsSid) ||
         isWellKnown(sid, WinCreatorOwnerSid) || isWellKnown(sid, WinLocalSystemSid) ||
         isWellKnown(sid, WinBuiltinAdministratorsSid);
}

// A protected list that lets the user alone at the file.
struct OwnerOnlyAttributes {
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  OwnerOnlyAttributes() {
    const std::wstring sid = CurrentUserSidText();
    if (sid.empty()) return;
    const std::wstring text = L"D:P(A;;FA;;;" + sid + L")";
    if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
      attributes.lpSecurityDescriptor = descriptor;
    }
  }
  ~OwnerOnlyAttributes() {
    if (descriptor != nullptr) ::LocalFree(descriptor);
  }
  OwnerOnlyAttributes(const OwnerOnlyAttributes&) = delete;
  OwnerOnlyAttributes& operator=(const OwnerOnlyAttributes&) = delete;
};

}  // namespace

struct OwnFile::SystemHandle {
  HANDLE file;
};

PathKind KindOfPath(const std::string& path) {
  const std::wstring name = Wide(path);
  // The link itself, not what it leads to; a folder opens only with backup semantics.
  const HANDLE file = ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    const PathKind kind = kindOfOpenFile(file);
    ::CloseHandle(file);
    return kind;
  }
  // Something that cannot be opened now (a device in use) may still be seen.
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return PathKind::kLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::kFolder;
  return attributes & FILE_ATTRIBUTE_DEVICE ? PathKind::kOther : PathKind::kRegular;
}

bool FolderOthersMayWrite(const std::string& folder) {
  PSID owner = nullptr;
  PACL access = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // A folder that cannot be looked at is treated as one others may write to.
  if (::GetNamedSecurityInfoW(Wide(folder).c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr, &access,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
    return true;
  }
  bool othersMay = access == nullptr;  // no list at all: everybody may do everything
  for (DWORD i = 0; !othersMay && access != nullptr && i < access->AceCount; ++i) {
    void* entry = nullptr;
    if (!::GetAce(access, i, &entry)) continue;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    // Entries only handed down to what the folder holds say nothing of the folder.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) continue;
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    if ((allowed->Mask & kCreateInFolder) == 0) continue;
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if (ownerOrSystem(sid, owner)) continue;
    othersMay = true;
  }
  ::LocalFree(descriptor);
  return othersMay;
}

OwnFile::OwnFile(std::unique_ptr<SystemHandle> handle) : handle_(std::move(handle)) {}

OwnFile::~OwnFile() {
  if (handle_) ::CloseHandle(handle_->file);
}

std::unique_ptr<OwnFile> OwnFile::open(const std::string& path, const Options& options, std::string* why) {
  why->clear();
  const std::wstring name = Wide(path);
  // Appending only: every write lands at the end, whoever else writes. The
  // file is emptied through a handle of its own, so that this one never
  // writes anywhere but at the end.
  const DWORD access = FILE_APPEND_DATA | READ_CONTROL | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  OwnerOnlyAttributes ownerOnly;
  // A reparse point (a symbolic link, a junction) is opened itself, never followed.
  const HANDLE file = ::CreateFileW(name.c_str(), access | (options.truncate ? FILE_WRITE_DATA : 0), kShareAll,
                                    options.ownerOnly ? &ownerOnly.attributes : nullptr,
                                    options.create ? OPEN_ALWAYS : OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) && !options.create) return nullptr;
    const PathKind kind = KindOfPath(path);
    if (kind == PathKind::kLink) {
      *why = "is a symbolic link";
    } else if (kind == PathKind::kFolder || kind == PathKind::kOther) {
      *why = "is not a regular file";  // a folder refuses the open itself
    } else {
      *why = "cannot be opened: " + SystemErrorText(static_cast<int>(error));
    }
    return nullptr;
  }
  auto opened = std::make_unique<OwnFile>(std::make_unique<SystemHandle>(SystemHandle{file}));
  const PathKind kind = kindOfOpenFile(file);
  if (kind == PathKind::kLink) {
    *why = "is a symbolic link";
  } else if (kind != PathKind::kRegular) {
    *why = "is not a regular file";
  } else if (!ownedByCurrentUser(file)) {
    *why = "belongs to another user";
  } else if (options.truncate) {
    FILE_END_OF_FILE_INFO end{};
    const HANDLE appending = ::ReOpenFile(file, access, kShareAll, 0);
    if (!::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end) ||
        appending == INVALID_HANDLE_VALUE) {
      *why = "cannot be written";
    }
    if (appending != INVALID_HANDLE_VALUE) {
      ::CloseHandle(file);
      opened->handle_->file = appending;
    }
  }
  if (!why->empty()) return nullptr;
  return opened;
}

bool OwnFile::append(const char* data, std::size_t size) {
  while (size > 0) {
    // An offset of all ones: "at the end", whatever the handle may do.
    OVERLAPPED atEnd{};
    atEnd.Offset = 0xFFFFFFFF;
    atEnd.OffsetHigh = 0xFFFFFFFF;
    const DWORD piece = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!::WriteFile(handle_->file, data, piece, &written, &atEnd) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

std::FILE* OwnFile::intoStream(std::unique_ptr<OwnFile> file) {
  if (!file) return nullptr;
  const int descriptor =
      ::_open_osfhandle(reinterpret_cast<intptr_t>(file->handle_->file), _O_WRONLY | _O_APPEND | _O_BINARY);
  if (descriptor < 0) return nullptr;
  file->handle_.reset();  // the descriptor owns the handle now
  std::FILE* stream = ::_fdopen(descriptor, "ab");
  if (stream == nullptr) ::_close(descriptor);
  return stream;
}

}  // namespace platform
