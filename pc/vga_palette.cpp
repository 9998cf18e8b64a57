// The palette the VGA BIOS loads with mode 13h: the 16 text colours, 16 greys, then nine
// rings of 24 hues (three brightnesses, each at three saturations) and eight blacks.
#include <array>

#include "pc/machine.h"
#include "pc/vga.h"

namespace pc {
namespace {

Dac BuildDefaultPalette() {
  Dac p{};
  static constexpr uint8_t kText[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                           {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                           {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                           {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  static constexpr uint8_t kGreys[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                                         28, 32, 36, 40, 45, 50, 56, 63};
  // Levels from the weakest to the strongest component of each ring.
  static constexpr uint8_t kRings[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  // The hue walk around a ring, as level numbers for red, green and blue.
  static constexpr uint8_t kHues[24][3] = {
      {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
      {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
      {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) p[i * 3 + c] = kText[i][c];
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) p[(16 + i) * 3 + c] = kGreys[i];
  for (int ring = 0; ring < 9; ++ring)
    for (int hue = 0; hue < 24; ++hue)
      for (int c = 0; c < 3; ++c) p[(32 + ring * 24 + hue) * 3 + c] = kRings[ring][kHues[hue][c]];
  return p;  // entries 248..255 stay black
}

}  // namespace

const Dac& DefaultVgaPalette() {
  static const Dac palette = BuildDefaultPalette();
  return palette;
}

}  // namespace pc
