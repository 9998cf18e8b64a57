// Large block letters: every ink pixel of a glyph becomes a solid xs x ys block on the
// surface DrawTarget designates. A line is centred on the 320 columns, then shifted by x.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The surface that text drawing and the surface generation write to.
extern uint8_t* DrawTarget;

// Text modes of DrawText.
constexpr uint8_t kTextAdd = 0;     // pixel + colour, modulo 256
constexpr uint8_t kTextSet = 1;     // pixel = colour
constexpr uint8_t kTextDarken = 2;  // pixel - 1, modulo 256; the colour is not used

// Operation codes of PutBlock.
constexpr uint8_t kBlockSet = 0;
constexpr uint8_t kBlockAdd = 5;

// A mask with no zero byte, large enough for any block of up to 255 x 255 pixels.
constexpr int kSolidMaskBytes = 255 * 255;
extern const std::array<uint8_t, kSolidMaskBytes> SolidMask;

// Draws up to 255 characters; an empty text or an unknown mode draws nothing. Nothing is
// clipped: callers keep the lettering on the surface.
void DrawText(int16_t x, int16_t y, std::string_view text, uint8_t colour, uint8_t xs, uint8_t ys,
              uint8_t mode);

// A w x h block at (x, y) of DrawTarget; a mask byte of zero leaves its pixel unchanged.
void PutBlock(int16_t x, int16_t y, uint8_t w, uint8_t h, const uint8_t* mask, uint8_t colour,
              uint8_t op);
void DarkenBlock(int16_t x, int16_t y, uint8_t w, uint8_t h, const uint8_t* mask);
