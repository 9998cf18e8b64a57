/*
 * Each Write and Flush refills out_ through the chain and hands it to the WAV writer; Close and
 * Finish flush first so held-back output lands before the file completes.
 */
#include "sound/sound_file.h"

#include <cmath>

#include "pc/timing.h"

namespace sound {

void SoundFile::Announce(int64_t chip_samples) {
  if (rate() == kChipSampleRate) {
    wav_.Announce(chip_samples);
  } else {
    // The announced length is scaled by the rate ratio, so about 49,716 chip samples become about
    // 48,000 at 48 kHz.
    wav_.Announce(std::llround(double(chip_samples) * rate() / pc::timing::kSampleRate));
  }
}

std::string SoundFile::Write(const int16_t* chip_samples, size_t count) {
  out_.clear();
  chain_.Process(chip_samples, count, out_);
  return wav_.Write(out_.data(), out_.size());
}

std::string SoundFile::Flush() {
  out_.clear();
  chain_.Flush(out_);
  return wav_.Write(out_.data(), out_.size());
}

std::string SoundFile::Close() {
  if (std::string error = Flush(); !error.empty()) return error;
  return wav_.Close();
}

std::string SoundFile::Finish() {
  if (std::string error = Flush(); !error.empty()) return error;
  return wav_.Finish();
}

}  // namespace sound
