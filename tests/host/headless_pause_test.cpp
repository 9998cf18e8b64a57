// Pause on the headless host: k frames of pause after retrace r, then exactly the frames and
// the samples of a run without pause, k frames later.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/headless/headless_host.h"
#include "intro/intro.h"
#include "pc/machine.h"
#include "soundcard/bus_device.h"

namespace {

struct IntroRun {
  std::vector<uint64_t> frames;  // a fingerprint of the screen and the DAC at every retrace
  std::vector<int16_t> samples;
  int status = -1;
};

uint64_t Fingerprint(const pc::Machine& machine) {
  uint64_t hash = 1469598103934665603u;  // FNV-1a
  const auto add = [&hash](const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 1099511628211u;
  };
  add(machine.screen(), 64000);
  add(machine.dac().data(), machine.dac().size());
  return hash;
}

// The intro with its music until Esc at the given retrace; paused after retrace `pause_at`
// for `pause_frames` frames when that is not 0.
IntroRun RunIntroUntil(int64_t esc_retrace, int64_t pause_at, int64_t pause_frames) {
  IntroRun run;
  pc::Machine machine;
  machine.MakeCurrent();
  host::HeadlessHost host(machine);
  soundcard::BusDevice chip;
  machine.AttachFm(&chip);
  host.SetRetraceObserver([&run](int64_t retrace, pc::Machine& m) {
    EXPECT_EQ(retrace, int64_t(run.frames.size()) + 1);
    run.frames.push_back(Fingerprint(m));
  });
  host.SetAudioSink([&run](const int16_t* samples, size_t count) {
    run.samples.insert(run.samples.end(), samples, samples + count);
  });
  host.KeyAtRetrace(esc_retrace, pc::kScanEscPress);
  if (pause_frames > 0) host.PauseAfterRetrace(pause_at, pause_frames);
  run.status = pc::RunProgram(&RunIntro);
  machine.AttachFm(nullptr);
  return run;
}

TEST(HeadlessPause, ResumesWithTheSameFramesAndSamplesShiftedByThePause) {
  constexpr int64_t kEsc = 420, kPauseAt = 300;
  const IntroRun plain = RunIntroUntil(kEsc, 0, 0);
  ASSERT_EQ(plain.status, 0);
  ASSERT_GE(plain.frames.size(), size_t(kEsc));
  for (const int64_t k : {1, 37}) {
    SCOPED_TRACE("pause of " + std::to_string(k) + " frames");
    const IntroRun paused = RunIntroUntil(kEsc + k, kPauseAt, k);
    ASSERT_EQ(paused.status, 0);
    // Frames: the same up to the pause, the still picture through it, then the same again.
    ASSERT_EQ(paused.frames.size(), plain.frames.size() + size_t(k));
    for (size_t i = 0; i < paused.frames.size(); ++i) {
      const size_t retrace = i + 1;
      const size_t same_as = retrace <= size_t(kPauseAt)       ? retrace
                             : retrace <= size_t(kPauseAt + k) ? size_t(kPauseAt)
                                                               : retrace - size_t(k);
      ASSERT_EQ(paused.frames[i], plain.frames[same_as - 1]) << "retrace " << retrace;
    }
    // Samples: silence for the pause's length, at the retrace where it began.
    const size_t at =
        size_t(pc::timing::RetraceStart(kPauseAt) / pc::timing::kTimerClocksPerSample);
    const size_t length =
        size_t(pc::timing::RetraceStart(kPauseAt + k) / pc::timing::kTimerClocksPerSample) - at;
    ASSERT_EQ(paused.samples.size(), plain.samples.size() + length);
    const auto begin = paused.samples.begin();
    EXPECT_TRUE(std::equal(begin, begin + long(at), plain.samples.begin()));
    EXPECT_TRUE(
        std::all_of(begin + long(at), begin + long(at + length), [](int16_t s) { return s == 0; }));
    EXPECT_TRUE(std::equal(begin + long(at + length), paused.samples.end(),
                           plain.samples.begin() + long(at)));
  }
  // The music plays around the pause, so the comparison means something.
  const size_t at = size_t(pc::timing::RetraceStart(kPauseAt) / pc::timing::kTimerClocksPerSample);
  EXPECT_TRUE(std::any_of(plain.samples.begin() + long(at) - 2000, plain.samples.begin() + long(at),
                          [](int16_t s) { return s != 0; }));
  EXPECT_NE(plain.frames[kPauseAt - 1], plain.frames[kPauseAt]);
}

}  // namespace
