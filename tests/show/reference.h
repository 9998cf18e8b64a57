// Straightforward models of what the show computes, written from the formulas and kept
// independent of the code under test, to compare whole surfaces against.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Ink of a character straight from the two sources: the platform set, with the intro's
// letters for codes 65..122; codes 128..255 blank.
bool GlyphInk(uint8_t code, int row, int column);

// 64,000 bytes, 1 where a DrawText of the text would cover the pixel.
std::vector<uint8_t> TextCoverage(std::string_view text, int x, int y, int xs, int ys);

// The wave surface as generated at start-up, before the title lines.
std::vector<uint8_t> WaveSurface();

// The light pass's value at (x, y) for a height field and a light position.
uint8_t LightAt(const uint8_t* height_field, int x, int y, int light_x, int light_y);

// The start palette: entries 0..127 black, then (0, k div 2, 0).
std::vector<uint8_t> StartPalette();
