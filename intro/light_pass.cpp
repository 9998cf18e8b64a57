#include "intro/intro.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "intro/intro_state.h"

void UpdateLightPosition(uint16_t path_index) {
  LightX = int16_t(std::trunc(80 * PathCos[path_index] + 160));
  LightY = int16_t(std::trunc(50 * PathSin[path_index] + 100));
}

// The pass handles a group of columns of one parity at a time, as 16-bit lanes. A lane
// loaded from offset x - 1 holds the byte at x - 1 in its low half and the byte at x in its
// high half, so one load gives a neighbour of every other column without shuffling, and the
// shaded byte goes back into the high half next to the untouched byte of the other parity.
//
// Per pixel (x, y), with H the height and o the offset from the light:
//   t1 = 127 - |ox - (H(x+1, y) - H(x-1, y))|      or 0 past 127
//   t2 = 127 - |oy - (H(x, y+1) - H(x-1, y-1))|    or 1 past 127
// and BackBuffer(x, y) = t1 + t2.
namespace {

constexpr int kColumnsPerParity = (kLitRight - kLitLeft) / 2 + 1;  // 159

// Lanes of 16-bit values: as many as one register of the instruction set holds.
template <int kLanes>
struct LaneTypes;
template <>
struct LaneTypes<8> {
  using Signed = int16_t __attribute__((vector_size(16)));
  using Unsigned = uint16_t __attribute__((vector_size(16)));
};
template <>
struct LaneTypes<16> {
  using Signed = int16_t __attribute__((vector_size(32)));
  using Unsigned = uint16_t __attribute__((vector_size(32)));
};
template <>
struct LaneTypes<32> {
  using Signed = int16_t __attribute__((vector_size(64)));
  using Unsigned = uint16_t __attribute__((vector_size(64)));
};

template <int kLanes>
__attribute__((always_inline)) inline void ShadeWindow(uint16_t parity) {
  using Lanes = typename LaneTypes<kLanes>::Signed;
  using UnsignedLanes = typename LaneTypes<kLanes>::Unsigned;
  const int first = kLitLeft + parity;
  const Lanes zero{};
  Lanes lane_step;
  for (int i = 0; i < kLanes; ++i) lane_step[i] = int16_t(2 * i);

  for (int y = kLitTop; y <= kLitBottom; ++y) {
    const uint8_t* row = HeightField + y * kScreenWidth;
    const uint8_t* above = row - kScreenWidth;
    const uint8_t* below = row + kScreenWidth;
    uint8_t* out = BackBuffer + y * kScreenWidth;
    const Lanes offset_y = zero + int16_t(y - LightY);
    // Whole groups of columns, the last one overlapping the one before it: it shades some
    // columns twice, with the same result.
    for (int group = 0;; group += kLanes) {
      if (group > kColumnsPerParity - kLanes) group = kColumnsPerParity - kLanes;
      const int x = first + 2 * group;
      const Lanes offset_x = lane_step + int16_t(x - LightX);
      Lanes at_left, at_right, at_above, at_out;
      UnsignedLanes at_below;
      std::memcpy(&at_left, row + x - 1, sizeof(Lanes));
      std::memcpy(&at_right, row + x + 1, sizeof(Lanes));
      std::memcpy(&at_below, below + x - 1, sizeof(Lanes));
      std::memcpy(&at_above, above + x - 1, sizeof(Lanes));
      std::memcpy(&at_out, out + x - 1, sizeof(Lanes));
      const Lanes gx = (at_right & 0xFF) - (at_left & 0xFF);      // H(x+1, y) - H(x-1, y)
      const Lanes gy = Lanes(at_below >> 8) - (at_above & 0xFF);  // H(x, y+1) - H(x-1, y-1)
      Lanes a = offset_x - gx;
      a = a < 0 ? -a : a;
      Lanes b = offset_y - gy;
      b = b < 0 ? -b : b;
      Lanes t1 = 127 - a;
      t1 = t1 < 0 ? zero : t1;
      Lanes t2 = 127 - b;
      t2 = (t2 < 0 ? zero : t2) - (b > 127);  // a true comparison is -1: 1 past 127
      const UnsignedLanes merged = (UnsignedLanes(at_out) & 0xFF) | UnsignedLanes(t1 + t2) << 8;
      std::memcpy(out + x - 1, &merged, sizeof merged);
      if (group == kColumnsPerParity - kLanes) break;
    }
  }
}

// One variant per instruction set: the widest lanes each has.
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx512bw"))) void ShadeWindowAvx512(uint16_t parity) {
  ShadeWindow<32>(parity);
}
__attribute__((target("avx2"))) void ShadeWindowAvx2(uint16_t parity) { ShadeWindow<16>(parity); }
#endif
void ShadeWindowPlain(uint16_t parity) { ShadeWindow<8>(parity); }

}  // namespace

std::vector<ShadeWindowFunction> AvailableShadeWindows() {
  std::vector<ShadeWindowFunction> available;
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512bw")) available.push_back(&ShadeWindowAvx512);
  if (__builtin_cpu_supports("avx2")) available.push_back(&ShadeWindowAvx2);
#endif
  available.push_back(&ShadeWindowPlain);
  return available;
}

void RenderLightPass(uint16_t parity) {
  static const ShadeWindowFunction shade = AvailableShadeWindows().front();
  shade(parity);
  LightDX = int16_t(kLitRight - 1 + parity - LightX);  // the last pixel lit
  LightDY = int16_t(kLitBottom - LightY);
}
