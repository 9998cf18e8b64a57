// The show with its music for 100,000 frames (about 24 minutes of show time) on the
// headless host: every frame presented, memory flat after the first caption cycle, the
// music's interrupts exactly as many as the programmed timer rate gives for the time
// shown, and a clean shutdown on Esc.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "intro/intro.h"
#include "intro/intro_state.h"
#include "tests/support/headless_pc.h"

namespace {

constexpr int64_t kFrames = 100000;
constexpr int64_t kLoadingRetraces = 60;  // the loading screen's fade-in
constexpr int64_t kCycleFrames = 1536;    // one cycle of all captions
constexpr int64_t kMusicDivisor = 23863;

// Read with plain system calls into a buffer on the stack: measuring must not allocate.
long ResidentKiB() {
  char text[128] = {};
  const int fd = open("/proc/self/statm", O_RDONLY);
  if (fd < 0) return 0;
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  long pages = 0, resident = 0;
  if (n <= 0 || std::sscanf(text, "%ld %ld", &pages, &resident) != 2) return 0;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

TEST(Soak, HundredThousandFramesWithMusic) {
  test_support::HeadlessPc rig;
  pc::Machine& machine = rig.machine;
  host::HeadlessHost& host = rig.host;
  machine.SetBiosTicks(12345);

  // Frame f waits for retrace 60 + f; Esc read after frame kFrames's present ends the loop.
  host.KeyAtRetrace(kLoadingRetraces + kFrames, pc::kScanEscPress);
  int64_t frames_seen = 0, wrong_frames = 0, wrong_blocks = 0;
  int64_t start_clock = 0, start_ticks = 0;
  long resident_after_first_cycle = 0, resident_peak_later = 0;
  int64_t peak_sample = 0;
  host.SetAudioSink([&](const int16_t* samples, size_t count) {
    for (size_t i = 0; i < count; ++i)
      peak_sample = std::max<int64_t>(peak_sample, std::abs(samples[i]));
  });
  host.SetRetraceObserver([&](int64_t retrace, pc::Machine& m) {
    const int64_t frame = retrace - kLoadingRetraces;
    if (frame < 1) return;
    ++frames_seen;
    if (PulseCounter != frame) ++wrong_frames;  // the loop draws exactly one frame a retrace
    if (frame == 1) {
      start_clock = host.now();
      start_ticks = m.program_timer_interrupts();
    }
    if (frame == kCycleFrames + 1) resident_after_first_cycle = ResidentKiB();
    if (frame > kCycleFrames + 1 && frame % 997 == 0)
      resident_peak_later = std::max(resident_peak_later, ResidentKiB());
    if (m.live_blocks() != 4) ++wrong_blocks;  // two images, the module copy, the player state
  });

  EXPECT_EQ(pc::RunProgram(&RunIntro), 0);

  EXPECT_EQ(frames_seen, kFrames);
  EXPECT_EQ(wrong_frames, 0);
  EXPECT_EQ(PulseCounter, kFrames);
  EXPECT_EQ(machine.live_blocks(), 0u);
  EXPECT_FALSE(machine.program_timer_handler_installed());
  EXPECT_EQ(machine.video_mode(), 0x03);
  EXPECT_GT(peak_sample, 1000);  // the music played
  // Memory: the program's blocks stay the same four, and the process does not grow after
  // the first cycle (a little slack for the C library's allocator).
  EXPECT_EQ(wrong_blocks, 0);
  EXPECT_LE(resident_peak_later, resident_after_first_cycle + 256);
  // The music's interrupts: one every 23,863 timer clocks of show time, to within one.
  const int64_t shown = host.now() - start_clock;
  const int64_t ticks = machine.program_timer_interrupts() - start_ticks;
  EXPECT_NEAR(double(ticks), double(shown) / double(kMusicDivisor), 1.0);
}

}  // namespace
