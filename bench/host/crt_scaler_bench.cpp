// Cost of bringing one screen to the window, at window sizes people use.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/crt_scaler.h"

namespace {

void BM_CrtScale(benchmark::State& state) {
  const int h = int(state.range(0));
  // The fitted size is for a 4:3 box of height h; for example, 800 asks for 1066 x 800.
  const host::CrtScaler::Rect r = host::CrtScaler::Fit(h * 4 / 3, h);
  std::vector<uint8_t> screen(65536);
  // Fills 65536 bytes with a repeating pattern. The DAC below holds values in 0..63 through i %
  // 64.
  for (size_t i = 0; i < screen.size(); ++i) screen[i] = uint8_t(i * 7);
  std::array<uint8_t, 768> dac{};
  for (size_t i = 0; i < dac.size(); ++i) dac[i] = uint8_t(i % 64);
  std::vector<uint32_t> out(size_t(r.w) * size_t(r.h));
  host::CrtScaler scaler;
  for (auto _ : state) {
    scaler.Scale(screen.data(), dac, out.data(), r.w, r.h, r.w * 4);
    benchmark::DoNotOptimize(out.data());
  }
  // Counts output pixels as items, so the rate reads as pixels per second.
  state.SetItemsProcessed(state.iterations() * r.w * r.h);
}
// Each argument is the window height passed to the fit.
BENCHMARK(BM_CrtScale)->Arg(600)->Arg(800)->Arg(1000)->Arg(1080);

}  // namespace
