// A WAV file of 16-bit mono samples, written as the samples come; the header's sizes are
// filled in when the file is closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

class WavWriter {
 public:
  WavWriter() = default;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  ~WavWriter();

  // Each returns an empty string on success, else what went wrong.
  std::string Open(const std::string& path, uint32_t sample_rate);
  void Write(const int16_t* samples, size_t count);
  std::string Close();

  int64_t samples() const { return samples_; }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  int64_t samples_ = 0;
  uint32_t sample_rate_ = 0;
};

}  // namespace host
