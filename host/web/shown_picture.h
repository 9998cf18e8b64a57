// The picture a screenshot saves: the screen's palette indices and the DAC, as the page
// last showed them (a still) or as the running PC holds them now.
#pragma once

#include <array>
#include <cstdint>

#include "pc/vga.h"

namespace host::web {

struct ShownPicture {
  std::array<uint8_t, pc::kScreenBytes> screen{};  // first, so the page finds it at the start
  pc::Dac dac{};
  bool valid = false;
};

ShownPicture& LastShownPicture();

}  // namespace host::web
