// The timer interrupt in another thread, as on the real-time host, while the main flow
// starts and stops the music again and again.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "music/player.h"
#include "music/player_state.h"
#include "pc/machine.h"
#include "tests/music/fixture_module.h"

namespace {

// Counts register writes; called under the machine's lock of the chip ports.
class CountingChip final : public pc::FmDevice {
 public:
  void WriteAddress(uint8_t) override {}
  void WriteData(uint8_t) override { ++writes; }
  uint8_t ReadStatus() override { return 0x00; }
  void Generate(int16_t* out, size_t count) override {
    for (size_t i = 0; i < count; ++i) out[i] = 0;
  }
  int64_t writes = 0;
};

TEST(StartStopThread, StartsAndStopsWhileTheTimerRunsInAnotherThread) {
  pc::Machine machine;
  machine.MakeCurrent();
  CountingChip chip;
  machine.AttachFm(&chip);
  // Speed 1 and a note on every row of two channels: every interrupt writes the chip.
  TrackRows rows;
  for (int r = 0; r < 64; ++r) rows[r] = Ev{uint8_t(1 + r % 12), 4, 1, 0, 37};
  rows[0] = Ev{1, 4, 1, 7, 1};
  const std::vector<uint8_t> module = FixtureModule()
                                          .Instrument(1, kAdditiveInstrument)
                                          .Channel(0, 0, 1)
                                          .Channel(0, 7, 1)
                                          .Track(1, rows)
                                          .Bytes();

  std::atomic<bool> done{false};
  std::thread timer([&] {
    while (!done.load()) machine.RenderAudio(nullptr, 256);
  });

  ClearPlayerGlobals();
  for (int round = 0; round < 40; ++round) {
    StartMusic(module.data(), uint16_t(module.size()));
    // Wait for the handler to run a few times (the other thread renders without pause).
    const int64_t until = machine.program_timer_interrupts() + 3;
    while (machine.program_timer_interrupts() < until) std::this_thread::yield();
    StopMusic();
    EXPECT_FALSE(machine.program_timer_handler_installed());
    EXPECT_EQ(machine.timer_divisor(), 65535u);
    EXPECT_EQ(machine.live_blocks(), 0u);
  }
  done = true;
  timer.join();
  machine.AttachFm(nullptr);
  EXPECT_GE(machine.program_timer_interrupts(), 120);
}

}  // namespace
