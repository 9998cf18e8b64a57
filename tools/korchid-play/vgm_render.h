// --vgm: the module's register writes, with their times, as a VGM file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct VgmSpan {
  int64_t end_clock = 0;              // the music ends here, in timer clocks
  std::optional<int64_t> loop_clock;  // and loops back to here
};

// The chip writes of the module from StartMusic until span.end_clock, as a VGM file in
// memory; with a loop clock the file loops there.
std::vector<uint8_t> RenderVgm(const std::vector<uint8_t>& module, const VgmSpan& span);
