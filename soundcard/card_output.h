// The sound card's output stage: the chip's DAC reaches the line out through a coupling
// capacitor, a first-order high-pass at about 5 Hz, which takes away the large offset the
// chip's one-sided waveforms leave. The window, the player and every sound file a listener
// gets go through this one filter; only the exact-chip outputs leave it out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace soundcard {

class CardOutput {
 public:
  static constexpr double kCutoffHz = 5.0;
  // The filter's pole, exp(-2 pi kCutoffHz / the chip's rate), as a float written out: the
  // same options give the same sound file on every machine, so no result of the C library's
  // exp (which may differ in its last bit between machines) goes into the samples.
  static constexpr float kPole = 0x1.ffad34p-1f;

  CardOutput();
  // Filters chip samples at the chip's rate; `in` and `out` may be the same buffer.
  void Process(const int16_t* in, int16_t* out, size_t count);

 private:
  float pole_;
  float last_in_ = 0;
  float last_out_ = 0;
};

}  // namespace soundcard
