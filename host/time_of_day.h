// The host's own clock as the BIOS keeps it: the PC's time of day at power-on.
#pragma once

#include <cstdint>

namespace host {

// Seconds since midnight of the local time, as BIOS ticks (65,536 timer clocks each).
uint32_t TicksSinceMidnight();

}  // namespace host
