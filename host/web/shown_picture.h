// The picture a screenshot saves: the screen's palette indices and the DAC, as the page
// last showed them (a still) or as the running PC holds them now.
#pragma once

#include <array>
#include <cstdint>

#include "host/files/indexed_png.h"

namespace host::web {

struct ShownPicture {
  std::array<uint8_t, kPictureBytes> screen{};  // first, so the page finds it at the start
  Dac dac{};
  bool valid = false;
};

ShownPicture& LastShownPicture();

}  // namespace host::web
