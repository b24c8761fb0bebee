// Calls over the system bus with sd-bus, shared by the session inhibitor and
// the ModemManager inhibitor. Every exchange (connecting, authenticating, the
// call) runs against one deadline of our own: sd-bus's own bound on
// authentication is 90 s, and a bus that accepts but never answers must not
// hold up the update. Internal to the platform layer.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <string>

namespace platform::system_bus {

// A connection to the system bus; nullptr with the reason ("no system bus
// (...)") when there is none.
sd_bus* Open(std::string* reason);

// Sends `call` and waits at most `timeoutMs` for its answer. The answer (it
// may be an error answer) belongs to the caller; nullptr with the reason
// ("no answer from the system bus (...)") when none came.
sd_bus_message* Call(sd_bus* bus, sd_bus_message* call, uint32_t timeoutMs, std::string* reason);

// "org.freedesktop.DBus.Error.ServiceUnknown: ..." for an error answer, else empty.
std::string ErrorOf(sd_bus_message* answer);
// Just the error's name, or empty.
std::string ErrorNameOf(sd_bus_message* answer);

// Closes without a flush: nothing is left to send, and a flush could wait on
// a bus that does not read.
void Close(sd_bus* bus);

}  // namespace platform::system_bus
