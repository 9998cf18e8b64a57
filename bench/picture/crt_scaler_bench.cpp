// Cost of bringing one screen to the window, at the sizes people use: a 1280 x 1024 window
// (960 rows: blended rows and columns) and 1920 x 1080 fullscreen (1000 rows: five per VGA
// row), sharp and with the CRT look.
#include <benchmark/benchmark.h>

#include <vector>

#include "picture/crt_scaler.h"

namespace {

void BM_CrtScale(benchmark::State& state) {
  const picture::CrtScaler::Rect r =
      picture::CrtScaler::Fit(int(state.range(0)), int(state.range(1)));
  std::vector<uint8_t> screen(65536);
  for (size_t i = 0; i < screen.size(); ++i) screen[i] = uint8_t(i * 7);
  pc::Dac dac{};
  for (size_t i = 0; i < dac.size(); ++i) dac[i] = uint8_t(i % 64);
  // A whole window's worth, as the window's surface: the picture does not stay in the cache.
  const int pitch = int(state.range(0)) * 4;
  std::vector<uint32_t> out(size_t(state.range(0)) * size_t(state.range(1)));
  picture::CrtScaler scaler;
  scaler.SetLook(state.range(2) != 0 ? picture::Look::kCrt : picture::Look::kSharp);
  for (auto _ : state) {
    scaler.Scale(screen.data(), dac, out.data() + r.y * pitch / 4 + r.x, r.w, r.h, pitch);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * r.w * r.h);
}
BENCHMARK(BM_CrtScale)
    ->ArgNames({"window_w", "window_h", "crt"})
    ->Args({800, 600, 0})
    ->Args({1280, 1024, 0})
    ->Args({1920, 1080, 0})
    ->Args({1280, 1024, 1})
    ->Args({1920, 1080, 1});

}  // namespace
