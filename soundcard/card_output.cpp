/*
 * Runs y = x − previous x + pole × previous y, keeping both states across calls so consecutive
 * blocks filter as one stream.
 */
#include "soundcard/card_output.h"

#include <algorithm>
#include <cmath>

namespace soundcard {

CardOutput::CardOutput() : pole_(kPole) {}

void CardOutput::Process(const int16_t* in, int16_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const float x = in[i];
    last_out_ = x - last_in_ + pole_ * last_out_;
    last_in_ = x;
    out[i] = int16_t(std::lround(std::clamp(last_out_, -32768.0f, 32767.0f)));
  }
}

}  // namespace soundcard
