// Reads back an indexed PNG file as libpng sees it: size, colour type, palette and pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

struct DecodedPng {
  uint32_t width = 0, height = 0;
  int colour_type = -1, bit_depth = 0;
  std::vector<uint8_t> palette;  // red, green, blue per entry
  std::vector<uint8_t> pixels;   // one palette index a pixel
  std::string error;
};
DecodedPng ReadIndexedPngFile(const std::filesystem::path& path);

}  // namespace test_support
