#include "platform/system_time.h"

namespace platform {

bool LocalTime(std::time_t time, std::tm* local) { return ::localtime_s(local, &time) == 0; }

bool UtcTime(std::time_t time, std::tm* utc) { return ::gmtime_s(utc, &time) == 0; }

std::optional<int> UtcOffsetMinutes(std::time_t time) {
  // The local calendar time read as if it were UTC lies ahead of `time` by the
  // offset in force then, daylight saving included.
  std::tm local{};
  if (::localtime_s(&local, &time) != 0) return std::nullopt;
  const std::time_t localAsUtc = ::_mkgmtime(&local);
  if (localAsUtc == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<int>((localAsUtc - time) / 60);
}

}  // namespace platform
