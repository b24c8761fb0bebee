// Calendar time of the system's clock, in the user's time zone or in UTC.
#pragma once

#include <ctime>
#include <optional>

namespace platform {

// The local calendar time of `time`; false when the system cannot tell.
bool LocalTime(std::time_t time, std::tm* local);

// The same in UTC.
bool UtcTime(std::time_t time, std::tm* utc);

// How far local time is ahead of UTC at `time`, in minutes; nothing when
// the system cannot tell.
std::optional<int> UtcOffsetMinutes(std::time_t time);

}  // namespace platform
