/*
 * Write passes the chip's samples through the chain into out_ and appends the result to the WAV;
 * Close first writes what the chain still holds.
 */
#include "host/sound_file.h"

namespace host {

void SoundFile::Write(const int16_t* chip_samples, size_t count) {
  out_.clear();
  chain_.Process(chip_samples, count, out_);
  wav_.Write(out_.data(), out_.size());
}

std::string SoundFile::Close() {
  out_.clear();
  chain_.Flush(out_);
  wav_.Write(out_.data(), out_.size());
  return wav_.Close();
}

}  // namespace host
