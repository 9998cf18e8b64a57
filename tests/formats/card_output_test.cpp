// The card's output stage gives the same samples on every machine: its pole is the value the
// formula gives, and a long loud signal comes out as the same bits it does on x86-64 (where a
// compiler that fuses multiply-adds, as on ARM, or another pole would change some of them).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "pc/timing.h"
#include "soundcard/card_output.h"

namespace {

TEST(CardOutput, PoleIsTheFiltersFormulaRounded) {
  EXPECT_EQ(soundcard::CardOutput::kPole,
            float(std::exp(-2 * std::numbers::pi * soundcard::CardOutput::kCutoffHz /
                           pc::timing::kSampleRate)));
}

TEST(CardOutput, SamplesAreTheSameBitsOnEveryMachine) {
  // Ten seconds of a one-sided wave with a beat and steps, as the chip's output has, from a
  // generator that needs no floating point.
  std::vector<int16_t> samples(497160);
  uint32_t noise = 1;
  for (size_t i = 0; i < samples.size(); ++i) {
    noise = noise * 1664525u + 1013904223u;
    const int32_t saw = int32_t(i * 37 % 9000) + int32_t(i * 41 % 7919);
    samples[i] = int16_t(saw + int32_t(noise >> 22) - (i / 20000 % 2 == 0 ? 0 : 12000));
  }
  soundcard::CardOutput card;
  card.Process(samples.data(), samples.data(), samples.size());
  // FNV-1a over the samples, as written to a file.
  uint64_t hash = 14695981039346656037u;
  for (const int16_t s : samples) {
    for (const uint8_t byte : {uint8_t(uint16_t(s)), uint8_t(uint16_t(s) >> 8)}) {
      hash = (hash ^ byte) * 1099511628211u;
    }
  }
  EXPECT_EQ(hash, 7418705154256435173u);
}

}  // namespace
