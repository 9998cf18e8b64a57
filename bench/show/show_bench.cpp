// The cost of the show's frame: the light pass alone, a whole frame's own work (all but the
// retrace wait), and a plain 64,000-byte copy for scale; and the window's picture of the
// show's frames, drawn whole or only where it changed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "intro/intro.h"
#include "intro/intro_state.h"
#include "pc/machine.h"
#include "picture/crt_scaler.h"

namespace {

// A host on which the retrace is always just beginning: the wait costs a few port reads.
// It puts Esc on the keyboard port at a chosen retrace.
class InstantHost final : public pc::Host {
 public:
  explicit InstantHost(pc::Machine& machine) : machine_(machine) { machine_.SetHost(this); }
  ~InstantHost() override { machine_.SetHost(nullptr); }
  uint8_t ReadInputStatus(bool polling) override {
    if (polling) {
      status_ ^= pc::kRetraceBit;
      if (status_ && pictures)
        pictures->push_back({{machine_.screen(), machine_.screen() + 64000}, machine_.dac()});
      if (status_ && ++retraces_ == esc_at_) machine_.SetKeyboardLatch(pc::kScanEscPress);
    }
    return status_;
  }
  // At each retrace the screen and the DAC go to `pictures`, when given.
  struct Picture {
    std::vector<uint8_t> screen;
    pc::Dac dac;
  };
  std::vector<Picture>* pictures = nullptr;
  void EscAfter(int64_t frames) {
    machine_.SetKeyboardLatch(0);
    esc_at_ = retraces_ + frames;
  }

 private:
  pc::Machine& machine_;
  uint8_t status_ = 0;
  int64_t retraces_ = 0;
  int64_t esc_at_ = -1;
};

// The program's own start-up, up to the frame loop, and its own end. No chip sits on the
// FM ports and this host passes no time, so the music stays silent and no timer interrupt
// comes: what is measured is the picture's work alone.
struct ShowSetUp {
  std::unique_ptr<pc::Machine> machine = std::make_unique<pc::Machine>();
  InstantHost host{*machine};
  ShowSetUp() {
    machine->MakeCurrent();
    StartIntro();
  }
  ~ShowSetUp() { EndIntro(); }
};

void BM_PlainCopy64000(benchmark::State& state) {
  std::vector<uint8_t> source(64000, 7), destination(64000);
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), 64000);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_PlainCopy64000);

void BM_RenderLightPass(benchmark::State& state) {
  ShowSetUp show;
  uint16_t path_index = 1;
  for (auto _ : state) {
    UpdateLightPosition(path_index);
    RenderLightPass(path_index % 2);
    benchmark::ClobberMemory();
    if (++path_index >= 127) path_index = 1;
  }
  state.SetItemsProcessed(state.iterations() * 159 * 189);  // pixels lit
}
BENCHMARK(BM_RenderLightPass);

// Each instruction-set variant of the shading alone, widest first (0 is what the pass uses).
void BM_ShadeWindowVariant(benchmark::State& state) {
  const std::vector<ShadeWindowFunction> variants = AvailableShadeWindows();
  if (size_t(state.range(0)) >= variants.size()) {
    state.SkipWithError("not available on this processor");
    return;
  }
  ShowSetUp show;
  const ShadeWindowFunction shade = variants[size_t(state.range(0))];
  UpdateLightPosition(20);
  uint16_t parity = 0;
  for (auto _ : state) {
    shade(parity ^= 1);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ShadeWindowVariant)->DenseRange(0, 2);

void BM_WholeFrame(benchmark::State& state) {
  ShowSetUp show;
  constexpr int64_t kFrames = 256;
  while (state.KeepRunningBatch(kFrames)) {
    show.host.EscAfter(kFrames);
    RunFrameLoop();
  }
}
BENCHMARK(BM_WholeFrame);

// Two seconds of the show as the window's surface gets them, 70 a second: each picture
// scaled whole, or over the last one, where only what changed is written. Between pictures
// the scaler rests as in the window, so the surface is no longer in the cache when the next
// one comes (in a loop without rest, it would be).
void BM_WindowPicture(benchmark::State& state) {
  std::vector<InstantHost::Picture> pictures;
  {
    ShowSetUp show;
    show.host.EscAfter(2 * 70);
    show.host.pictures = &pictures;
    RunFrameLoop();
    show.host.pictures = nullptr;
  }
  const int window_w = int(state.range(0)), window_h = int(state.range(1));
  const picture::CrtScaler::Rect r = picture::CrtScaler::Fit(window_w, window_h);
  std::vector<uint32_t> surface(size_t(window_w) * size_t(window_h));
  picture::CrtScaler scaler;
  scaler.SetLook(state.range(2) != 0 ? picture::Look::kCrt : picture::Look::kSharp);
  const auto target = state.range(3) != 0 ? picture::CrtScaler::Target::kLastPicture
                                          : picture::CrtScaler::Target::kFresh;
  size_t next = 0;
  auto due = std::chrono::steady_clock::now();
  for (auto _ : state) {
    state.PauseTiming();
    due += std::chrono::microseconds(14'268);
    std::this_thread::sleep_until(due);
    state.ResumeTiming();
    const InstantHost::Picture& picture = pictures[next];
    next = (next + 1) % pictures.size();
    scaler.Scale(picture.screen.data(), picture.dac, surface.data() + r.y * window_w + r.x, r.w,
                 r.h, window_w * 4, target);
    benchmark::DoNotOptimize(surface.data());
  }
  state.SetItemsProcessed(state.iterations() * r.w * r.h);
}
BENCHMARK(BM_WindowPicture)
    ->ArgNames({"window_w", "window_h", "crt", "changes_only"})
    ->MinTime(0.2)
    ->Args({1280, 1024, 0, 0})
    ->Args({1280, 1024, 0, 1})
    ->Args({1920, 1080, 0, 0})
    ->Args({1920, 1080, 0, 1})
    ->Args({1280, 1024, 1, 0})
    ->Args({1280, 1024, 1, 1})
    ->Args({1920, 1080, 1, 0})
    ->Args({1920, 1080, 1, 1});

}  // namespace
