/*
 * Each Process call either copies chip samples straight through in exact mode, or runs them
 * through the card filter and then, off the chip's rate, the resampler. Flush ends a stream that
 * uses the resampler.
 */
#include "sound/sound_chain.h"

#include <stdexcept>

#include "pc/timing.h"

namespace sound {

SoundChain::SoundChain(uint32_t output_rate, bool exact)
    : output_rate_(output_rate), exact_(exact) {
  if (exact && output_rate != kChipSampleRate)
    throw std::invalid_argument("the chip's exact samples exist only at the chip's rate");
  // The chip's true rate, so that the music keeps its length in seconds.
  if (output_rate != kChipSampleRate)
    resampler_ = std::make_unique<Resampler>(pc::timing::kSampleRate, double(output_rate));
}

void SoundChain::Process(const int16_t* chip_samples, size_t count, std::vector<int16_t>& out) {
  if (exact_) {
    out.insert(out.end(), chip_samples, chip_samples + count);
    return;
  }
  // The scratch buffer is reused across calls, so `in` and `out` of the filter can differ without
  // an allocation per block.
  filtered_.resize(count);
  card_.Process(chip_samples, filtered_.data(), count);
  if (resampler_) {
    resampler_->Process(filtered_.data(), count, out);
  } else {
    out.insert(out.end(), filtered_.begin(), filtered_.end());
  }
}

void SoundChain::Flush(std::vector<int16_t>& out) {
  if (resampler_) resampler_->Flush(out);
}

}  // namespace sound
