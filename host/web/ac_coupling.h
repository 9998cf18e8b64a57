// The sound card's output is AC-coupled: its capacitor takes away the offset that the
// chip's one-sided waveforms leave (a first-order high-pass at about 5 Hz). The same filter
// as the window's audio output.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace host::web {

class AcCoupling {
 public:
  void Apply(int16_t* samples, size_t count) {
    constexpr float kPole = 0.99937f;
    for (size_t i = 0; i < count; ++i) {
      const float x = samples[i];
      out_ = x - in_ + kPole * out_;
      in_ = x;
      samples[i] = int16_t(std::clamp(out_, -32768.0f, 32767.0f));
    }
  }

 private:
  float in_ = 0, out_ = 0;
};

}  // namespace host::web
