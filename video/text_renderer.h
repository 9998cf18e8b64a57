// Large block letters: every ink pixel of a glyph becomes a solid block on the
// surface DrawTarget designates. A line is centred on the 320 columns, then shifted by x.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The surface that text drawing and the surface generation write to.
extern uint8_t* DrawTarget;

// What DrawText does to every pixel its letters cover.
enum class TextMode : uint8_t {
  kAdd = 0,     // pixel + colour, modulo 256
  kSet = 1,     // pixel = colour
  kDarken = 2,  // pixel - 1, modulo 256; the colour is not used
};

// The solid block that stands for one ink pixel of a glyph: a letter is 8 blocks wide and
// 8 blocks high.
struct BlockSize {
  uint8_t width;
  uint8_t height;
};

// Operation codes of PutBlock.
enum class BlockOperation : uint8_t {
  kSet = 0,
  kAdd = 5,
};

// A mask with no zero byte, large enough for any block of up to 255 x 255 pixels.
constexpr int kSolidMaskBytes = 255 * 255;
extern const std::array<uint8_t, kSolidMaskBytes> SolidMask;

// Draws up to 255 characters; an empty text or an unknown mode draws nothing. Nothing is
// clipped: callers keep the lettering on the surface.
// x shifts the centred line (0: centred), y is its top row.
void DrawText(int16_t x, int16_t y, std::string_view text, uint8_t colour, BlockSize block,
              TextMode mode);

// A w x h block at (x, y) of DrawTarget; a mask byte of zero leaves its pixel unchanged.
void PutBlock(int16_t x, int16_t y, uint8_t w, uint8_t h, const uint8_t* mask, uint8_t colour,
              BlockOperation op);
void DarkenBlock(int16_t x, int16_t y, uint8_t w, uint8_t h, const uint8_t* mask);
