#include "sound/resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace sound {
namespace {

constexpr size_t kBlockSamples = 4096;

int16_t ToSample(float value) {
  return int16_t(std::lround(std::clamp(value, -32768.0f, 32767.0f)));
}

}  // namespace

Resampler::Resampler(double input_rate, double output_rate)
    : input_(kBlockSamples), output_(kBlockSamples) {
  // Floating point both ways, rounded here: libsoxr's own 16-bit output would add dither
  // noise, and its 16-bit input would be scaled to +-1.
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
  soxr_error_t error = nullptr;
  soxr_ = soxr_create(input_rate, output_rate, 1, &error, &io, &quality, nullptr);
  if (error != nullptr || soxr_ == nullptr) {
    throw std::runtime_error(std::string("libsoxr cannot resample from ") +
                             std::to_string(input_rate) + " Hz to " + std::to_string(output_rate) +
                             " Hz: " + (error != nullptr ? error : "unknown error"));
  }
}

Resampler::~Resampler() { soxr_delete(soxr_); }

void Resampler::Process(const int16_t* in, size_t count, std::vector<int16_t>& out) {
  while (count > 0) {
    const size_t n = std::min(count, input_.size());
    std::copy(in, in + n, input_.begin());
    Run(input_.data(), n, out);
    in += n;
    count -= n;
  }
}

void Resampler::Flush(std::vector<int16_t>& out) { Run(nullptr, 0, out); }

void Resampler::Run(const float* in, size_t count, std::vector<int16_t>& out) {
  for (;;) {
    size_t taken = 0, made = 0;
    soxr_process(soxr_, in, count, &taken, output_.data(), output_.size(), &made);
    for (size_t i = 0; i < made; ++i) out.push_back(ToSample(output_[i]));
    if (in != nullptr) {
      in += taken;
      count -= taken;
    }
    // Input left over, or a full block that may have more behind it.
    if (count == 0 && made < output_.size()) return;
  }
}

}  // namespace sound
