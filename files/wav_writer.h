// A WAV file of 16-bit mono samples, written as the samples come through an OutputFile
// (files/output_file.h): in a temporary file renamed at the end, or streamed to a device or
// the standard output. The header's sizes are rewritten at the end where the output can
// seek; a stream carries the length announced at the start, or the largest there is.
#pragma once

#include <cstdint>
#include <string>

#include "files/output_file.h"

namespace files {

class WavWriter {
 public:
  // Each returns an empty string on success, else what went wrong; after a failure every
  // call returns it again. "-" is the standard output.
  std::string Open(const std::string& path, uint32_t sample_rate);
  // The length a stream announces, when it is known before the first sample.
  void Announce(int64_t samples) { announced_ = samples; }
  std::string Write(const int16_t* samples, size_t count);
  std::string Close();
  // Completes the file (its header's sizes) and closes it without naming it: the caller
  // commits file() later, with the run's other files.
  std::string Finish();
  // Gives up the file: nothing is left under its name.
  void Discard() { file_.Discard(); }

  int64_t samples() const { return samples_; }
  OutputFile& file() { return file_; }

 private:
  OutputFile file_;
  std::string WriteHeader();

  int64_t samples_ = 0;
  int64_t announced_ = -1;
  bool header_written_ = false;
  uint32_t sample_rate_ = 0;
};

}  // namespace files
