/*
 * Fills GlyphAtlas from CustomGlyphs and the platform font, spreading each row byte into eight
 * cells of 0 or 1.
 */
#include "video/glyph_atlas.h"

#include "pc/pc.h"

uint8_t GlyphAtlas[256][kGlyphSize][kGlyphSize];

void BuildGlyphAtlas() {
  const uint8_t* platform_set = pc::RomFont8x8();
  for (int code = 0; code < 256; ++code) {
    for (int row = 0; row < kGlyphSize; ++row) {
      uint8_t bits = 0;  // codes 128..255: blank
      // Tested first, so the custom letters replace the platform shapes for codes 65..122.
      if (code >= kFirstCustomCode && code <= kLastCustomCode) {
        bits = CustomGlyphs[(code - kFirstCustomCode) * kGlyphSize + row];
      } else if (code < 128) {
        bits = platform_set[code * kGlyphSize + row];
      }
      for (int column = 0; column < kGlyphSize; ++column) {
        GlyphAtlas[code][row][column] = (bits & (0x80 >> column)) ? 1 : 0;
      }
    }
  }
}
