// The 256 letter shapes as one byte per pixel (1 ink, 0 background), so the text renderer
// tests a pixel with one read: GlyphAtlas[code][row][column], row 0 at the top.
#pragma once

#include <cstdint>

constexpr int kGlyphSize = 8;
constexpr int kFirstCustomCode = 65;                                       // 'A'
constexpr int kLastCustomCode = 122;                                       // 'z'
constexpr int kCustomGlyphCount = kLastCustomCode - kFirstCustomCode + 1;  // 58

extern uint8_t GlyphAtlas[256][kGlyphSize][kGlyphSize];

// The intro's own letter shapes for codes 65..122: eight bytes per glyph, top row first,
// bit 7 the leftmost column.
extern const uint8_t CustomGlyphs[kCustomGlyphCount * kGlyphSize];

// Expands the platform's character set (codes 0..127) with the intro's letters laid over
// it; codes 128..255 stay blank.
void BuildGlyphAtlas();
