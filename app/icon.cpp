#include "app/icon.h"

#include <algorithm>
#include <cmath>

#include "video/glyph_atlas.h"

namespace app {
namespace {

struct Rgb {
  double r, g, b;
};

constexpr Rgb kLitGold{232, 190, 64};   // the light's spot on the relief
constexpr Rgb kDarkGround{20, 13, 0};   // the surface away from the light
constexpr Rgb kLetter{250, 214, 96};    // the raised letter
constexpr Rgb kLetterShade{70, 50, 0};  // its lower right edge
constexpr char kLetterCode = 'K';

uint32_t Pack(const Rgb& c, double alpha) {
  const auto byte = [](double v) { return uint32_t(std::clamp(std::lround(v), 0L, 255L)); };
  return byte(alpha * 255) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

Rgb Blend(const Rgb& a, const Rgb& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

bool Ink(int column, int row) {
  if (column < 0 || row < 0 || column >= kGlyphSize || row >= kGlyphSize) return false;
  const uint8_t bits = CustomGlyphs[(kLetterCode - kFirstCustomCode) * kGlyphSize + row];
  return (bits & (0x80 >> column)) != 0;
}

}  // namespace

std::vector<uint32_t> DrawIcon(int size) {
  std::vector<uint32_t> pixels(size_t(size) * size_t(size), 0);
  const int scale = std::max(1, size * 3 / 4 / kGlyphSize);  // block size of one glyph pixel
  const int origin = (size - scale * kGlyphSize) / 2;
  const int relief = std::max(1, scale / 3);  // how far the letter's shade reaches
  const double corner = size / 8.0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Rounded square: the distance outside the inner square, against the corner radius.
      const double dx = std::max({corner - (x + 0.5), (x + 0.5) - (size - corner), 0.0});
      const double dy = std::max({corner - (y + 0.5), (y + 0.5) - (size - corner), 0.0});
      const double alpha = std::clamp(corner - std::hypot(dx, dy) + 0.5, 0.0, 1.0);
      if (alpha <= 0) continue;
      // The light stands at the upper left, as in the show's first frames.
      const double light = std::hypot(x - size * 0.3, y - size * 0.3) / (size * 0.9);
      Rgb colour = Blend(kLitGold, kDarkGround, std::clamp(light, 0.0, 1.0));
      const auto cell = [&](int px, int py) {
        const auto glyph_pixel = [&](int p) { return p < origin ? -1 : (p - origin) / scale; };
        return Ink(glyph_pixel(px), glyph_pixel(py));
      };
      if (cell(x, y))
        colour = kLetter;
      else if (cell(x - relief, y - relief))
        colour = kLetterShade;
      pixels[size_t(y) * size_t(size) + size_t(x)] = Pack(colour, alpha);
    }
  }
  return pixels;
}

}  // namespace app
