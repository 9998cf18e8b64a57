// The sound on its way to a listener: the card's output stage and the change of rate.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <vector>

#include "pc/timing.h"
#include "sound/sound_chain.h"
#include "soundcard/card_output.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The chip-rate samples of a sine of the given frequency and peak.
std::vector<int16_t> Sine(double hz, double peak, size_t count) {
  std::vector<int16_t> samples(count);
  for (size_t n = 0; n < count; ++n)
    samples[n] =
        int16_t(std::lround(peak * std::sin(2 * kPi * hz * double(n) / pc::timing::kSampleRate)));
  return samples;
}

// The magnitude of every DFT bin of `samples`, as a peak level in dB against full scale.
std::vector<double> SpectrumDb(const int16_t* samples, size_t count) {
  std::vector<std::complex<double>> turns(count);
  for (size_t n = 0; n < count; ++n)
    turns[n] = std::polar(1.0, -2 * kPi * double(n) / double(count));
  std::vector<double> db(count / 2 + 1);
  for (size_t k = 0; k < db.size(); ++k) {
    std::complex<double> sum = 0;
    for (size_t n = 0; n < count; ++n) sum += double(samples[n]) * turns[k * n % count];
    const double peak = std::abs(sum) * (k == 0 ? 1.0 : 2.0) / double(count);
    db[k] = 20 * std::log10(std::max(peak, 1e-9) / 32768.0);
  }
  return db;
}

TEST(SoundChain, AToneChangesRateAtItsLevelAndWithNothingElseAboveMinus90Db) {
  constexpr double kToneHz = 1000, kPeak = 16384;  // -6 dB of full scale
  const double tone_db = 20 * std::log10(kPeak / 32768.0);
  const std::vector<int16_t> tone = Sine(kToneHz, kPeak, 2 * 49716);
  for (const uint32_t rate : {48000u, 44100u}) {
    SCOPED_TRACE(rate);
    sound::SoundChain chain(rate, false);
    std::vector<int16_t> out;
    chain.Process(tone.data(), tone.size(), out);
    chain.Flush(out);
    // Two seconds in, two seconds out, to the sample.
    EXPECT_NEAR(double(out.size()), 2.0 * rate * 49716 / pc::timing::kSampleRate, 1.0);
    // A tenth of a second from the middle: whole periods of the tone, 10 Hz bins.
    const size_t count = rate / 10;
    const std::vector<double> db = SpectrumDb(out.data() + rate, count);
    const size_t tone_bin = size_t(kToneHz / 10);
    EXPECT_NEAR(db[tone_bin], tone_db, 0.1);
    double loudest_other = -400;
    for (size_t k = 0; k < db.size(); ++k)
      if (k != tone_bin) loudest_other = std::max(loudest_other, db[k]);
    EXPECT_LT(loudest_other, -90.0);
    std::printf("%u Hz: tone %.4f dB (sent %.4f dB), loudest other bin %.1f dB\n", rate,
                db[tone_bin], tone_db, loudest_other);
  }
}

TEST(SoundChain, CardOutputTakesAwayTheOffsetOfAOneSidedWave) {
  // Like the chip's half-sine waveforms: only positive, so the mean is far from zero.
  std::vector<int16_t> wave = Sine(220, 24000, 5 * 49716);
  for (int16_t& s : wave) s = std::max<int16_t>(s, 0);
  soundcard::CardOutput card;
  std::vector<int16_t> out(wave.size());
  card.Process(wave.data(), out.data(), wave.size());
  // After the capacitor has charged (a fifth of a second at 5 Hz), over whole seconds.
  double sum = 0;
  int16_t low = 0, high = 0;
  for (size_t n = 49716; n < out.size(); ++n) {
    sum += out[n];
    low = std::min(low, out[n]);
    high = std::max(high, out[n]);
  }
  const double mean = sum / double(out.size() - 49716);
  EXPECT_LT(std::abs(mean) / 32768.0, 0.001) << mean;
  EXPECT_LT(high, 24000);  // the offset is gone, the wave swings around zero
  EXPECT_LT(low, -5000);
}

TEST(SoundChain, ExactSamplesPassUnchanged) {
  const std::vector<int16_t> wave = Sine(440, 30000, 10000);
  sound::SoundChain chain(sound::kChipSampleRate, true);
  std::vector<int16_t> out;
  chain.Process(wave.data(), wave.size(), out);
  chain.Flush(out);
  EXPECT_EQ(out, wave);
  EXPECT_THROW(sound::SoundChain(48000, true), std::invalid_argument);
}

}  // namespace
