// A WAV file of the music as a listener hears it (or of the chip's exact samples), at the
// rate asked for, written as the chip's samples come, through the one WAV writer.
#pragma once

#include <string>
#include <vector>

#include "files/wav_writer.h"
#include "sound/sound_chain.h"

namespace sound {

struct SoundFormat {
  uint32_t rate = kChipSampleRate;
  bool chip_samples = false;  // the chip's own output, not the card's
};

// The rates a sound file may have.
constexpr uint32_t kSoundFileRates[] = {kChipSampleRate, 48000, 44100};

class SoundFile {
 public:
  explicit SoundFile(const SoundFormat& format) : chain_(format.rate, format.chip_samples) {}

  // As WavWriter's: each returns an empty string on success, else what went wrong.
  std::string Open(const std::string& path) { return wav_.Open(path, chain_.output_rate()); }
  // The length a stream announces, in the chip's samples.
  void Announce(int64_t chip_samples);
  std::string Write(const int16_t* chip_samples, size_t count);
  // Writes what the resampler still holds, then completes and names the file.
  std::string Close();
  // The same without naming it: the caller commits wav().file() with the run's other files.
  std::string Finish();
  void Discard() { wav_.Discard(); }

  files::WavWriter& wav() { return wav_; }
  uint32_t rate() const { return chain_.output_rate(); }

 private:
  std::string Flush();

  SoundChain chain_;
  files::WavWriter wav_;
  std::vector<int16_t> out_;
};

}  // namespace sound
