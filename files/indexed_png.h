// Indexed PNG pictures of the VGA screen: each pixel keeps its palette index, and the
// palette is the DAC's, its 6-bit components widened to 8 bits.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/vga.h"

namespace files {

// The shape of one pixel, width to height, for a pHYs chunk: a VGA pixel of mode 13h on a
// 4:3 monitor is 5 wide to 6 high. {0, 0} writes no pHYs.
struct PixelAspect {
  uint32_t x = 0, y = 0;
};
constexpr PixelAspect kVgaPixelAspect{5, 6};

// Encodes the 320 x 200 picture as a PNG of colour type 3 (palette), 8 bits per pixel, with a
// PLTE of all 256 DAC entries, into png_bytes. Returns an empty string on success, else what
// went wrong.
std::string EncodeIndexedPng(const uint8_t* pixels, const pc::Dac& dac,
                             std::vector<uint8_t>& png_bytes, PixelAspect aspect = {});

// The same picture written through an OutputFile (files/output_file.h). Returns an empty
// string on success, else what went wrong.
std::string WriteIndexedPng(const std::string& path, const uint8_t* pixels, const pc::Dac& dac,
                            PixelAspect aspect = {});

}  // namespace files
