// libgcrypt must be started once before its first use.
#pragma once

namespace nimbo::gcrypt {

// Starts libgcrypt on the first call (any thread); false when the library
// linked in is older than its header, and then on every later call too.
bool ready();

}  // namespace nimbo::gcrypt
