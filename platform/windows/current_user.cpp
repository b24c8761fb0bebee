/*
 * Reads the process token once for the user's SID and the default owner SID, and answers questions
 * about them. readCurrentUser copies both SIDs into byte vectors, TheCurrentUser caches that
 * result, and IsCurrentUser and CurrentUserSidText compare against or format the cached copy.
 */
#include "platform/windows/current_user.h"

#include <sddl.h>

namespace platform {
namespace {

std::vector<unsigned char> copySid(PSID sid) {
  if (sid == nullptr || !::IsValidSid(sid)) return {};
  const DWORD length = ::GetLengthSid(sid);
  std::vector<unsigned char> copy(length);
  if (!::CopySid(length, copy.data(), sid)) return {};
  return copy;
}

// The first call only asks for the size; the buffer is then allocated at that length and filled.
// Any failure gives an empty vector.
std::vector<unsigned char> tokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
  DWORD length = 0;
  ::GetTokenInformation(token, kind, nullptr, 0, &length);
  if (length == 0) return {};
  std::vector<unsigned char> information(length);
  if (!::GetTokenInformation(token, kind, information.data(), length, &length)) return {};
  return information;
}

CurrentUser readCurrentUser() {
  CurrentUser current;
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return current;
  const std::vector<unsigned char> user = tokenInformation(token, TokenUser);
  // The SID inside TOKEN_USER points into the token buffer, which is freed when this function
  // returns, so the SID is copied out.
  if (!user.empty()) current.user = copySid(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
  const std::vector<unsigned char> owner = tokenInformation(token, TokenOwner);
  if (!owner.empty()) current.owner = copySid(reinterpret_cast<const TOKEN_OWNER*>(owner.data())->Owner);
  ::CloseHandle(token);
  return current;
}

// An empty known SID never matches, so an unreadable token makes IsCurrentUser false.
bool same(PSID sid, const std::vector<unsigned char>& known) {
  return !known.empty() && ::EqualSid(sid, const_cast<unsigned char*>(known.data()));
}

}  // namespace

const CurrentUser& TheCurrentUser() {
  // Built on first use and never freed, so the reference stays valid until the process ends. A
  // failed read is cached as well, and both SIDs stay empty for the whole run.
  static const CurrentUser* current = new CurrentUser(readCurrentUser());
  return *current;
}

bool IsCurrentUser(PSID sid) {
  if (sid == nullptr || !::IsValidSid(sid)) return false;
  const CurrentUser& current = TheCurrentUser();
  return same(sid, current.user) || same(sid, current.owner);
}

std::wstring CurrentUserSidText() {
  const CurrentUser& current = TheCurrentUser();
  if (current.user.empty()) return {};
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(const_cast<unsigned char*>(current.user.data()), &text)) return {};
  std::wstring sid = text;
  ::LocalFree(text);
  return sid;
}

}  // namespace platform
