// Changes the sample rate of a mono 16-bit stream with libsoxr at its very-high quality
// (linear phase, pass band to 91 % of the lower Nyquist rate, stop band below -170 dB).
// The output's first sample is the input's first instant: the filter's delay is taken out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct soxr;

namespace sound {

class Resampler {
 public:
  // Throws std::runtime_error when libsoxr refuses the rates.
  Resampler(double input_rate, double output_rate);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // Appends to `out` the output that these input samples complete.
  void Process(const int16_t* in, size_t count, std::vector<int16_t>& out);
  // At the end of the stream: appends the output still held back.
  void Flush(std::vector<int16_t>& out);

 private:
  // Runs libsoxr until it takes no more input and gives no more output.
  void Run(const float* in, size_t count, std::vector<int16_t>& out);

  soxr* soxr_ = nullptr;
  std::vector<float> input_, output_;
};

}  // namespace sound
