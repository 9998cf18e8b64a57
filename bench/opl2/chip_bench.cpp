// Samples per second of one core with all nine channels sounding: deep tremolo and vibrato
// everywhere, feedback, all four waveforms, FM and additive channels, and envelopes in
// motion: the notes are struck again every 4,096 samples, as music would, or every 256
// for a busier envelope.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "opl2/chip.h"

namespace {

void SetUpNineVoices(opl2::Chip& chip) {
  chip.Write(0x01, 0x20);  // waveform select on
  chip.Write(0xBD, 0xC0);  // deep tremolo and vibrato
  static const int kModulator[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
  for (int c = 0; c < 9; ++c) {
    const int m = kModulator[c], k = m + 3;
    chip.Write(0x20 + m, uint8_t(0xC0 | (c % 4 + 1)));  // AM, VIB, decaying, MULT 1-4
    chip.Write(0x20 + k, uint8_t(0xD0 | 1));            // AM, VIB, decaying, KSR
    chip.Write(0x40 + m, uint8_t(0x40 | (8 + c)));      // KSL 1.5 dB/oct, moderate level
    chip.Write(0x40 + k, 0x04);
    chip.Write(0x60 + m, 0xF2);
    chip.Write(0x60 + k, uint8_t(0xE1 + c % 3));
    chip.Write(0x80 + m, 0x34);
    chip.Write(0x80 + k, 0x26);
    chip.Write(0xE0 + m, uint8_t(c % 4));  // all four waveforms
    chip.Write(0xE0 + k, uint8_t((c + 2) % 4));
    chip.Write(0xC0 + c,
               uint8_t(((c % 7) + 1) << 1 | (c % 3 == 2)));  // feedback 1-7, some additive
    chip.Write(0xA0 + c, uint8_t(0x41 + 23 * c));
  }
}

void KeyAll(opl2::Chip& chip, bool on) {
  for (int c = 0; c < 9; ++c) chip.Write(0xB0 + c, uint8_t((on ? 0x20 : 0) | (3 + c % 4) << 2 | 1));
}

// state.range(0): samples between strikes of the notes.
void BM_NineChannels(benchmark::State& state) {
  opl2::Chip chip;
  SetUpNineVoices(chip);
  KeyAll(chip, true);
  const size_t strike_every = size_t(state.range(0));
  std::vector<int16_t> buffer(std::min<size_t>(strike_every, 1024));
  size_t since_strike = 0;
  while (state.KeepRunning()) {
    if ((since_strike += buffer.size()) >= strike_every) {
      since_strike = 0;
      KeyAll(chip, false);
      chip.Generate(buffer.data(), 1);
      KeyAll(chip, true);
    }
    chip.Generate(buffer.data(), buffer.size());
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}
BENCHMARK(BM_NineChannels)->Arg(4096)->Arg(256);

}  // namespace

BENCHMARK_MAIN();
