// A WAV file of the music as a listener hears it (or of the chip's exact samples), at the
// rate asked for, written as the chip's samples come.
#pragma once

#include <string>
#include <vector>

#include "host/sound_chain.h"
#include "host/wav_writer.h"

namespace host {

struct SoundFormat {
  uint32_t rate = kChipSampleRate;
  bool chip_samples = false;  // the chip's own output, not the card's
};

// The rates a sound file may have.
constexpr uint32_t kSoundFileRates[] = {kChipSampleRate, 48000, 44100};

class SoundFile {
 public:
  explicit SoundFile(const SoundFormat& format) : chain_(format.rate, format.chip_samples) {}

  // Each returns an empty string on success, else what went wrong.
  std::string Open(const std::string& path) { return wav_.Open(path, chain_.output_rate()); }
  void Write(const int16_t* chip_samples, size_t count);
  std::string Close();

 private:
  SoundChain chain_;
  WavWriter wav_;
  std::vector<int16_t> out_;
};

}  // namespace host
