// The clocks of the modelled PC, all counted in timer input clocks (3,579,545 / 3 Hz).
//
// The FM chip makes one sample every 72 cycles of its 3,579,545 Hz crystal and the timer
// counts at a third of that crystal, so one audio sample is exactly 24 timer clocks: a
// timer interrupt can be placed at an exact sample position. The VGA scans 800 x 449
// dots at 25.175 MHz, 70.086 frames a second, which is a rational number of timer clocks.
#pragma once

#include <cstdint>

namespace pc::timing {

constexpr int64_t kChipClockHz = 3579545;
constexpr int64_t kTimerClocksPerSample = 24;
constexpr double kSampleRate = double(kChipClockHz) / 72.0;  // 49,715.9 Hz
constexpr double kTimerHz = double(kChipClockHz) / 3.0;      // 1,193,181.7 Hz

// One VGA frame is 1,285,772,564 / 75,525 timer clocks (about 17,024.46).
constexpr int64_t kFrameClocksNum = 1285772564;
constexpr int64_t kFrameClocksDen = 75525;
constexpr double kFrameRate = kTimerHz * double(kFrameClocksDen) / double(kFrameClocksNum);

// The vertical sync pulse lasts two 800-dot lines: 1,600 dots, about 76 timer clocks.
constexpr int64_t kRetraceClocks = 76;

// Start of the vertical retrace of frame k (frame 0 begins at clock 0).
constexpr int64_t RetraceStart(int64_t frame) { return frame * kFrameClocksNum / kFrameClocksDen; }

// The frame whose retrace began last at or before the given clock.
constexpr int64_t FrameAt(int64_t clock) {
  int64_t frame = clock * kFrameClocksDen / kFrameClocksNum;
  while (RetraceStart(frame + 1) <= clock) ++frame;
  while (frame > 0 && RetraceStart(frame) > clock) --frame;
  return frame;
}

constexpr bool InRetrace(int64_t clock) {
  return clock < RetraceStart(FrameAt(clock)) + kRetraceClocks;
}

// The next change of the retrace bit strictly after the given clock.
constexpr int64_t NextRetraceEdge(int64_t clock) {
  const int64_t frame = FrameAt(clock);
  const int64_t end = RetraceStart(frame) + kRetraceClocks;
  return clock < end ? end : RetraceStart(frame + 1);
}

// Timer clocks and nanoseconds of real time, each way (for the hosts that run on a wall
// clock). 128-bit products: a day's worth of clocks times 3e9 passes 64 bits.
constexpr int64_t NanosecondsToTimerClocks(int64_t ns) {
  return int64_t(__int128(ns) * kChipClockHz / 3'000'000'000);
}
constexpr int64_t TimerClocksToNanoseconds(int64_t clocks) {
  return int64_t(__int128(clocks) * 3'000'000'000 / kChipClockHz);
}

// BIOS time of day: 1,573,040 ticks of 65,536 timer clocks make a day.
constexpr uint32_t kBiosTicksPerDay = 0x1800B0;

}  // namespace pc::timing
