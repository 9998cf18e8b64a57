/*
 * Counts only local hours, minutes and seconds; one hour gives 3600·1193180/65536 = 65543 ticks.
 */
#include "host/time_of_day.h"

#include <ctime>

namespace host {

uint32_t TicksSinceMidnight() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const uint64_t seconds =
      uint64_t(local.tm_hour) * 3600 + uint64_t(local.tm_min) * 60 + uint64_t(local.tm_sec);
  return uint32_t(seconds * 1193180 / 65536);
}

}  // namespace host
