// The picture a screenshot saves: the screen's palette indices and the DAC, as the page
// last showed them (a still) or as the running PC holds them now.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/vga.h"

namespace host::web {

struct ShownPicture {
  // The page reads the screen and the palette from the picture's address, in this order.
  std::array<uint8_t, pc::kScreenBytes> screen{};
  std::array<uint8_t, 768> palette{};  // the DAC's levels widened to 8 bits, as PNG files hold them
  pc::Dac dac{};
  bool valid = false;
};
static_assert(offsetof(ShownPicture, palette) == pc::kScreenBytes);

ShownPicture& LastShownPicture();

}  // namespace host::web
