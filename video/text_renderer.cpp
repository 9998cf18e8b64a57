/*
 * Draws block lettering onto whatever DrawTarget points at, which must be set first: DrawText
 * centres the line, looks each character up in GlyphAtlas and turns every ink cell into a solid
 * block, drawn by PutBlock or DarkenBlock through ForEachMaskedPixel.
 */
#include "video/text_renderer.h"

#include <algorithm>

#include "video/display.h"
#include "video/glyph_atlas.h"

uint8_t* DrawTarget = nullptr;

// Built at compile time with every byte 1, so any block drawn through it is solid.
constinit const std::array<uint8_t, kSolidMaskBytes> SolidMask = [] {
  std::array<uint8_t, kSolidMaskBytes> mask{};
  mask.fill(1);
  return mask;
}();

namespace {

// Walks a w x h block of DrawTarget under the mask, row by row. Offsets are 16-bit, like
// the segment they address, so they wrap instead of leaving it.
template <typename Operation>
void ForEachMaskedPixel(int16_t x, int16_t y, uint8_t w, uint8_t h, const uint8_t* mask,
                        Operation operation) {
  // A negative position wraps modulo 65536: y = -1, x = 0 gives -320, offset 65216.
  uint16_t offset = uint16_t(y * kScreenWidth + x);
  for (int row = 0; row < h; ++row) {
    for (int column = 0; column < w; ++column) {
      if (*mask++ != 0) operation(DrawTarget[offset]);
      ++offset;
    }
    // After w pixels, step on by 320 - w to the same column of the next row.
    offset = uint16_t(offset + kScreenWidth - w);
  }
}

}  // namespace

// Any other operation code draws nothing.
void PutBlock(int16_t x, int16_t y, uint8_t w, uint8_t h, const uint8_t* mask, uint8_t colour,
              BlockOperation op) {
  if (op == BlockOperation::kAdd) {
    ForEachMaskedPixel(x, y, w, h, mask, [colour](uint8_t& p) { p = uint8_t(p + colour); });
  } else if (op == BlockOperation::kSet) {
    ForEachMaskedPixel(x, y, w, h, mask, [colour](uint8_t& p) { p = colour; });
  }
}

void DarkenBlock(int16_t x, int16_t y, uint8_t w, uint8_t h, const uint8_t* mask) {
  ForEachMaskedPixel(x, y, w, h, mask, [](uint8_t& p) { p = uint8_t(p - 1); });
}

void DrawText(int16_t x, int16_t y, std::string_view text, uint8_t colour, BlockSize block,
              TextMode mode) {
  const size_t length = std::min<size_t>(text.size(), 255);
  if (length == 0 || mode > TextMode::kDarken) return;
  const uint8_t xs = block.width, ys = block.height;
  const uint16_t cell_width = uint16_t(8 * xs);
  const uint16_t total_width = uint16_t(cell_width * length);
  // For a 2-pixel block and "AB": cells are 16 wide, the total is 32, so left = x + (320 - 32) / 2
  // = x + 144.
  const int16_t left = int16_t(x + int16_t(kScreenWidth - total_width) / 2);
  for (size_t i = 0; i < length; ++i) {
    // The unsigned cast keeps codes above 127 as atlas rows 128..255 instead of negative indices.
    const auto& glyph = GlyphAtlas[uint8_t(text[i])];
    const int16_t cell_left = int16_t(left + cell_width * i);
    for (int row = 0; row < kGlyphSize; ++row) {
      const int16_t block_y = int16_t(y + ys * row);
      for (int column = 0; column < kGlyphSize; ++column) {
        if (glyph[row][column] != 1) continue;
        const int16_t block_x = int16_t(cell_left + xs * column);
        if (mode == TextMode::kDarken) {
          DarkenBlock(block_x, block_y, xs, ys, SolidMask.data());
        } else {
          PutBlock(block_x, block_y, xs, ys, SolidMask.data(), colour,
                   mode == TextMode::kAdd ? BlockOperation::kAdd : BlockOperation::kSet);
        }
      }
    }
  }
}
