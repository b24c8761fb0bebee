/*
 * Converts a time_t to local or UTC calendar time with the reentrant calls, and gives the local
 * offset from UTC.
 */
#include "platform/system_time.h"

namespace platform {

bool LocalTime(std::time_t time, std::tm* local) { return ::localtime_r(&time, local) != nullptr; }

bool UtcTime(std::time_t time, std::tm* utc) { return ::gmtime_r(&time, utc) != nullptr; }

std::optional<int> UtcOffsetMinutes(std::time_t time) {
  std::tm local{};
  if (::localtime_r(&time, &local) == nullptr) return std::nullopt;
  // tm_gmtoff is in seconds east of UTC: 19800 gives 330 minutes.
  return static_cast<int>(local.tm_gmtoff / 60);
}

}  // namespace platform
