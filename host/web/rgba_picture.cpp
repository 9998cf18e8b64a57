#include "host/web/rgba_picture.h"

#include <cstring>

namespace host::web {

// The DAC's 256 colours as RGBA words once, then one look-up and one store a pixel.
void ToRgba(const uint8_t* screen, const Dac& dac, RgbaPicture& rgba) {
  std::array<uint32_t, 256> colours{};
  for (size_t i = 0; i < colours.size(); ++i) {
    const uint8_t bytes[4] = {WidenDacLevel(dac[3 * i]), WidenDacLevel(dac[3 * i + 1]),
                              WidenDacLevel(dac[3 * i + 2]), 255};
    std::memcpy(&colours[i], bytes, sizeof bytes);  // the bytes in memory order
  }
  uint8_t* out = rgba.data();
  for (size_t i = 0; i < kPictureBytes; ++i, out += 4) {
    std::memcpy(out, &colours[screen[i]], 4);
  }
}

}  // namespace host::web
