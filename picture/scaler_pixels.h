// What both of the scaler's row kernels share: the blend of two ARGB pixels and the shadow
// mask's share of each colour, pixel by pixel. The kernels do the same many pixels at a time
// and must give these values.
#pragma once

#include <array>
#include <cstdint>

namespace picture::scaler {

// The shares of a column's colour and the next one's in the pixel they share, in the order
// the blend multiplies a pair of colours' 16-bit lanes: four times 256 - mix, then four times
// mix.
using Shares = std::array<uint16_t, 8>;

// a and b blended, `share` of 256 from b; opaque.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t share) {
  const uint32_t keep = 256 - share;
  const uint32_t rb = ((a & 0xFF00FF) * keep + (b & 0xFF00FF) * share) >> 8 & 0xFF00FF;
  const uint32_t g = ((a & 0x00FF00) * keep + (b & 0x00FF00) * share) >> 8 & 0x00FF00;
  return 0xFF000000u | rb | g;
}

// An aperture grille: each column of a triad passes its own primary fully and the other two
// in part. The quarter taken from the two other primaries of each column: red, green, blue.
inline uint32_t MaskTaken(int x) {
  constexpr uint32_t kTaken[3] = {0x00003F3F, 0x003F003F, 0x003F3F00};
  return kTaken[x % 3];
}

inline uint32_t MaskColumn(uint32_t colour, int x) { return colour - (colour >> 2 & MaskTaken(x)); }

// A row dimmed to half, or else to three quarters, one pixel.
inline uint32_t Dim(uint32_t c, bool half) {
  return 0xFF000000u | (half ? c >> 1 & 0x7F7F7F : c - (c >> 2 & 0x3F3F3F));
}

}  // namespace picture::scaler
