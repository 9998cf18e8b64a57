// Renders register stream files through the chip, for the tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "opl2/chip.h"
#include "tools/opl2-render/register_stream.h"

namespace opl2::testing {

inline std::string DataPath(const std::string& relative) {
  return std::string(OPL2_TEST_DATA) + "/" + relative;
}

// The chip's DAC output for a stream file, rendered through `chip` as it stands; empty with
// `error` set when the file is bad.
inline std::vector<int16_t> RenderStreamFile(const std::string& path, std::string& error,
                                             Chip& chip) {
  std::vector<int16_t> out;
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return out;
  }
  StreamHandlers handlers;
  handlers.write = [&](uint8_t reg, uint8_t value) { chip.Write(reg, value); };
  handlers.generate = [&](uint32_t samples) {
    const size_t start = out.size();
    out.resize(start + samples);
    chip.Generate(out.data() + start, samples);
  };
  StreamError stream_error;
  if (!ReadRegisterStream(in, handlers, stream_error)) {
    error = path + ":" + std::to_string(stream_error.line) + ": " + stream_error.message;
    out.clear();
  }
  return out;
}

// The same through a chip in its start state.
inline std::vector<int16_t> RenderStreamFile(const std::string& path, std::string& error) {
  Chip chip;
  return RenderStreamFile(path, error, chip);
}

inline std::vector<int16_t> ReadSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<int16_t> samples;
  for (int lo, hi; (lo = in.get()) != EOF && (hi = in.get()) != EOF;)
    samples.push_back(int16_t(uint16_t(lo | hi << 8)));
  return samples;
}

}  // namespace opl2::testing
