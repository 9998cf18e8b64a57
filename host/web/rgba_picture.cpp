#include "host/web/rgba_picture.h"

#include <cstring>

namespace host::web {

// The DAC's 256 colours as RGBA words once, then one look-up and one store a pixel.
void ToRgba(const uint8_t* screen, const pc::Dac& dac, RgbaPicture& rgba) {
  std::array<uint32_t, 256> colours{};
  for (size_t i = 0; i < colours.size(); ++i) {
    const uint8_t bytes[4] = {pc::WidenDacLevel(dac[3 * i]), pc::WidenDacLevel(dac[3 * i + 1]),
                              pc::WidenDacLevel(dac[3 * i + 2]), 255};
    std::memcpy(&colours[i], bytes, sizeof bytes);  // the bytes in memory order
  }
  uint8_t* out = rgba.data();
  for (size_t i = 0; i < pc::kScreenBytes; ++i, out += 4) {
    std::memcpy(out, &colours[screen[i]], 4);
  }
}

}  // namespace host::web
