// Who runs the program, as the system's security identifiers.
#pragma once

#include <string>
#include <vector>

#include "platform/windows/wide_text.h"

namespace platform {

struct CurrentUser {
  std::vector<unsigned char> user;   // the user's own SID
  std::vector<unsigned char> owner;  // the owner new objects get (the Administrators group when elevated)
};

// Empty SIDs when the process token cannot be read.
const CurrentUser& TheCurrentUser();

// Whether `sid` is the user's own or the owner the user's new objects get.
bool IsCurrentUser(PSID sid);

// "S-1-5-21-...": the user's SID as text, for security descriptors; empty
// when unknown.
std::wstring CurrentUserSidText();

}  // namespace platform
