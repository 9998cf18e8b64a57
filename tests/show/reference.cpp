/*
 * Independent reference models that the tests compare whole surfaces against. GlyphInk takes a
 * glyph row from CustomGlyphs for codes 65..122, from the platform 8x8 font for other codes below
 * 128, and leaves codes 128..255 blank. TextCoverage places scaled copies of those glyphs in a
 * 320-by-200 mask. WaveSurface, LightAt and StartPalette recompute the start-up surface, the light
 * value of one pixel and the start palette from their formulas.
 */
#include "tests/show/reference.h"

#include <cmath>
#include <cstdlib>

#include "pc/pc.h"
#include "video/glyph_atlas.h"

bool GlyphInk(uint8_t code, int row, int column) {
  uint8_t bits = 0;
  if (code >= 65 && code <= 122) {
    bits = CustomGlyphs[(code - 65) * 8 + row];
  } else if (code < 128) {
    bits = pc::RomFont8x8()[code * 8 + row];
  }
  // Bit 7 of the row byte is column 0, so column 7 reads the lowest bit.
  return (bits >> (7 - column)) & 1;
}

std::vector<uint8_t> TextCoverage(std::string_view text, int x, int y, int xs, int ys) {
  std::vector<uint8_t> cover(64000, 0);
  const int width = 8 * xs * int(text.size());
  // The text is centred on the 320-pixel row and then shifted by x; for example, 10 characters at
  // xs 3 are 240 wide, so left = x + 40.
  const int left = x + (320 - width) / 2;
  for (size_t i = 0; i < text.size(); ++i) {
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 8; ++column) {
        if (!GlyphInk(uint8_t(text[i]), row, column)) continue;
        for (int dy = 0; dy < ys; ++dy) {
          for (int dx = 0; dx < xs; ++dx) {
            const int px = left + 8 * xs * int(i) + xs * column + dx;
            const int py = y + ys * row + dy;
            cover[py * 320 + px] = 1;
          }
        }
      }
    }
  }
  return cover;
}

std::vector<uint8_t> WaveSurface() {
  std::vector<uint8_t> surface(64000, 0);
  for (int x = 1; x <= 320; ++x) {
    for (int y = 0; y <= 192; ++y) {
      // Rows 190..192 use x for the phase instead of x - 1. Since x runs 1..320, column 320 writes
      // into column 0 of row y + 1.
      const int phase = y < 190 ? x - 1 : x;
      const double a = 55 * std::cos((2 * y + 3 * phase) / 40.0) + 55;
      const double b = 55 * std::sin((4 * x + 2 * phase) / 50.0) + 55;
      surface[y * 320 + x] = uint8_t(int(std::trunc(a)) + int(std::trunc(b)));
    }
  }
  return surface;
}

uint8_t LightAt(const uint8_t* h, int x, int y, int light_x, int light_y) {
  const int gx = h[y * 320 + x + 1] - h[y * 320 + x - 1];
  // The upper sample is taken up and to the left, at (x - 1, y - 1), not straight above.
  const int gy = h[(y + 1) * 320 + x] - h[(y - 1) * 320 + x - 1];
  const int a = std::abs(x - light_x - gx);
  const int b = std::abs(y - light_y - gy);
  // Past 127 the first term clamps to 0 but the second clamps to 1, so a far pixel with both
  // distances over 127 still gets 1.
  return uint8_t((a <= 127 ? 127 - a : 0) + (b <= 127 ? 127 - b : 1));
}

std::vector<uint8_t> StartPalette() {
  std::vector<uint8_t> palette(768, 0);
  // Entry 128 + k gets green k / 2; for example, entry 180 is k = 52, giving green 26.
  for (int k = 0; k < 128; ++k) palette[(128 + k) * 3 + 1] = uint8_t(k / 2);
  return palette;
}
