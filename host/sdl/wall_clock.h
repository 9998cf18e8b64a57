// The real-time hosts' clock: the wall clock in the PC's timer clocks, and back.
#pragma once

#include <chrono>
#include <cstdint>

#include "pc/timing.h"

namespace host {

using Clock = std::chrono::steady_clock;

inline int64_t ToTimerClocks(Clock::duration elapsed) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  return pc::timing::NanosecondsToTimerClocks(ns);
}

inline Clock::duration FromTimerClocks(int64_t clocks) {
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::nanoseconds(pc::timing::TimerClocksToNanoseconds(clocks)));
}

}  // namespace host
