// A small reader of the VGM files we write, to check them: the header's fields, the
// YM3812 writes with their times, and the GD3 tag's texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct VgmFile {
  struct Write {
    uint32_t sample;  // the time, in 44,100 Hz samples
    uint8_t reg, value;
    size_t offset;  // of the command, from the file's start
  };
  uint32_t version = 0;
  uint32_t ym3812_clock = 0;
  uint32_t total_samples = 0;
  uint32_t loop_offset = 0;  // from the file's start; 0 when the music does not loop
  uint32_t loop_samples = 0;
  std::vector<Write> writes;
  uint32_t samples_waited = 0;   // the sum of all waits
  std::vector<std::string> tag;  // the GD3 texts, in order
  std::string error;             // empty when the file reads right to its end
};

VgmFile ReadVgm(const std::vector<uint8_t>& bytes);
