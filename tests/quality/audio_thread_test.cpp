// The real-time host's arrangement: the audio thread renders the chip and runs the timer
// interrupts at their sample positions while the main flow starts and stops the music.
// The thread sanitizer build runs this to show there is no race between them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "music/module_image.h"
#include "music/player.h"
#include "tests/support/headless_pc.h"

namespace {

TEST(AudioThread, MusicStartsAndStopsWhileTheChipPlaysInAnotherThread) {
  test_support::HeadlessPc rig;  // its host stays idle: the audio thread passes the time
  pc::Machine& machine = rig.machine;
  ClearPlayerGlobals();

  std::atomic<bool> done{false};
  std::atomic<int64_t> loud{0};
  std::thread audio([&] {
    std::vector<int16_t> buffer(512);  // the size of one audio callback
    while (!done.load()) {
      machine.RenderAudio(buffer.data(), buffer.size());
      for (int16_t s : buffer) loud += (s > 2000 || s < -2000);
    }
  });

  for (int round = 0; round < 25; ++round) {
    StartMusic(ModuleImage, ModuleImageLength);
    const int64_t until = machine.program_timer_interrupts() + 8;  // past the first row
    while (machine.program_timer_interrupts() < until) std::this_thread::yield();
    StopMusic();
    ASSERT_FALSE(machine.program_timer_handler_installed());
    ASSERT_EQ(machine.live_blocks(), 0u);
  }
  done = true;
  audio.join();
  EXPECT_GT(loud.load(), 0);  // the notes sounded
}

}  // namespace
