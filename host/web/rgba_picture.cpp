#include "host/web/rgba_picture.h"

namespace host::web {

void ToRgba(const uint8_t* screen, const pc::Dac& dac, RgbaPicture& rgba) {
  std::array<std::array<uint8_t, 4>, 256> colours{};
  for (size_t i = 0; i < colours.size(); ++i) {
    colours[i] = {pc::WidenDacLevel(dac[3 * i]), pc::WidenDacLevel(dac[3 * i + 1]),
                  pc::WidenDacLevel(dac[3 * i + 2]), 255};
  }
  uint8_t* out = rgba.data();
  for (size_t i = 0; i < pc::kScreenBytes; ++i, out += 4) {
    const auto& colour = colours[screen[i]];
    out[0] = colour[0];
    out[1] = colour[1];
    out[2] = colour[2];
    out[3] = colour[3];
  }
}

}  // namespace host::web
