// The VGA screen through the DAC as RGBA pixels, each 6-bit level widened as the PNG
// pictures widen it, so that the canvas shows the colours korchid-capture writes.
#pragma once

#include <array>
#include <cstdint>

#include "files/indexed_png.h"

namespace host::web {

using RgbaPicture = std::array<uint8_t, pc::kScreenBytes * 4>;

void ToRgba(const uint8_t* screen, const pc::Dac& dac, RgbaPicture& rgba);

}  // namespace host::web
