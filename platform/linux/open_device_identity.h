// The identity of an open device: of the descriptor, not of a path that may
// have changed since it was opened.
#pragma once

#include "platform/device_identity.h"

namespace platform {

DeviceIdentity IdentifyOpenDevice(int fd);

}  // namespace platform
