/*
 * Makes the CRT picture at the canvas's size and sends it to the page. Set stores the requested
 * look and size, clamped. When the look is active, Set resizes and zeroes the pixel buffer.
 * Present scales the screen into that buffer, puts only the changed rectangle into canvas byte
 * order and passes the whole buffer with that rectangle. Any change of look or size marks the
 * picture fresh, so the next Present asks the scaler for a whole picture.
 */
#include "host/web/crt_picture.h"

#include <algorithm>

#include "host/web/page.h"

namespace host::web {
namespace {

// Past this the canvas costs more than a sharper picture gives.
constexpr int kMaxWidth = 1920;
constexpr int kMaxHeight = 1440;

// The scaler writes 0xAARRGGBB words; the canvas takes the bytes red, green, blue, alpha.
void ToCanvasOrder(uint32_t* row, int count) {
  for (int x = 0; x < count; ++x) {
    const uint32_t c = row[x];
    // Alpha and green stay in place, and red and blue swap bytes: 0xFF112233 becomes 0xFF332211,
    // which a little-endian machine stores as 11 22 33 FF.
    row[x] = (c & 0xFF00FF00u) | (c >> 16 & 0xFFu) | (c & 0xFFu) << 16;
  }
}

}  // namespace

void CrtPicture::Set(bool crt, int w, int h) {
  w = std::clamp(w, 0, kMaxWidth);
  h = std::clamp(h, 0, kMaxHeight);
  // A repeated request keeps the buffer and the fresh flag as they are.
  if (crt == crt_ && w == w_ && h == h_) return;
  crt_ = crt;
  w_ = w;
  h_ = h;
  fresh_ = true;
  if (!active()) return;
  scaler_.SetLook(picture::Look::kCrt);
  pixels_.assign(size_t(w) * size_t(h), 0);
}

void CrtPicture::Present(const uint8_t* screen, const pc::Dac& dac, int32_t frame) {
  const auto target =
      fresh_ ? picture::CrtScaler::Target::kFresh : picture::CrtScaler::Target::kLastPicture;
  const picture::CrtScaler::Rect part =
      scaler_.Scale(screen, dac, pixels_.data(), w_, h_, w_ * 4, target);
  // Rows outside the changed part are still in canvas order from earlier calls, so converting only
  // this part is enough.
  for (int y = part.y; y < part.y + part.h; ++y) {
    ToCanvasOrder(pixels_.data() + size_t(y) * size_t(w_) + size_t(part.x), part.w);
  }
  fresh_ = false;
  korchid_present_large(reinterpret_cast<const uint8_t*>(pixels_.data()), w_, h_, part.x, part.y,
                        part.w, part.h, frame);
}

CrtPicture& PageCrtPicture() {
  static CrtPicture picture;
  return picture;
}

}  // namespace host::web
