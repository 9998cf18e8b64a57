// The chip's samples on their way to a listener: the card's output stage, then a change of
// rate when the listener's rate is not the chip's. With `exact`, the chip's samples pass
// unchanged (only at the chip's rate).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pc/timing.h"
#include "sound/resampler.h"
#include "soundcard/card_output.h"

namespace sound {

constexpr uint32_t kChipSampleRate = uint32_t(pc::timing::kSampleRate + 0.5);  // as files state it

class SoundChain {
 public:
  SoundChain(uint32_t output_rate, bool exact);

  // Appends to `out` what these chip samples become.
  void Process(const int16_t* chip_samples, size_t count, std::vector<int16_t>& out);
  // At the end of the stream: appends what the resampler still holds.
  void Flush(std::vector<int16_t>& out);

  uint32_t output_rate() const { return output_rate_; }

 private:
  uint32_t output_rate_;
  bool exact_;
  soundcard::CardOutput card_;
  std::unique_ptr<Resampler> resampler_;  // none at the chip's rate
  std::vector<int16_t> filtered_;
};

}  // namespace sound
