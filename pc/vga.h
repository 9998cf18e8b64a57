// The VGA in mode 13h as every host and file sees it: the DAC's palette and its 6-bit levels
// widened for 8-bit displays and files, and input status register 1 at a clock. The screen's
// size is the program's to know too (pc/pc.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/pc.h"
#include "pc/timing.h"

namespace pc {

// 256 entries of red, green, blue, each 0..63, as the DAC holds them.
using Dac = std::array<uint8_t, 768>;

// A DAC level (6 bits) as an 8-bit level, rounded: 0 stays 0 and 63 becomes 255.
constexpr uint8_t WidenDacLevel(uint8_t level) {
  return uint8_t((unsigned(level & 0x3F) * 255 + 31) / 63);
}

// Input status register 1 (3DAh) at a clock: during the vertical retrace bit 3 and bit 0
// (display disabled) are set, otherwise both are clear.
constexpr uint8_t kDisplayDisabledBit = 0x01;
constexpr uint8_t InputStatusAt(int64_t clock) {
  return timing::InRetrace(clock) ? uint8_t(kRetraceBit | kDisplayDisabledBit) : uint8_t(0);
}

}  // namespace pc
