// The VGM writer, read back with our own reader.
#include "sound/vgm_writer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pc/timing.h"
#include "tests/formats/vgm_reader.h"

namespace {

// Timer clocks of a time in seconds.
int64_t Clocks(double seconds) { return int64_t(std::llround(seconds * pc::timing::kTimerHz)); }

TEST(VgmWriter, WritesEveryRegisterAtItsOwnRoundedTimeAndLoops) {
  sound::VgmWriter writer;
  struct Case {
    int64_t clock;
    uint8_t reg, value;
  };
  // Gaps of every kind of wait: none, short, the 60 and 50 Hz frames, long, and longer
  // than one wait command holds; and times that fall between two samples.
  const Case cases[] = {
      {0, 0x01, 0x20},
      {1, 0x20, 0x01},
      {30, 0xA0, 0x44},
      {Clocks(1.0 / 60), 0xB0, 0x32},
      {Clocks(1.0 / 60 + 0.02), 0xB0, 0x12},
      {Clocks(0.5), 0x40, 0x10},
      {Clocks(0.5) + 13, 0x43, 0x00},
      {Clocks(3.0), 0xB0, 0x00},
  };
  const int64_t loop = Clocks(0.5);
  for (const Case& c : cases) {
    if (c.clock == loop) writer.MarkLoop(loop);
    writer.Write(c.clock, c.reg, c.value);
  }
  const int64_t end = Clocks(3.25);
  const VgmFile vgm = ReadVgm(writer.Finish(end, {"K-ORCHID", "korchid-play", "notes"}));
  ASSERT_EQ(vgm.error, "");
  EXPECT_EQ(vgm.version, 0x151u);
  EXPECT_EQ(vgm.ym3812_clock, 3579545u);
  ASSERT_EQ(vgm.writes.size(), std::size(cases));
  for (size_t i = 0; i < vgm.writes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(vgm.writes[i].reg, cases[i].reg);
    EXPECT_EQ(vgm.writes[i].value, cases[i].value);
    const double exact = double(cases[i].clock) / pc::timing::kTimerHz * 44100;
    EXPECT_LE(std::abs(double(vgm.writes[i].sample) - exact), 0.5);
  }
  EXPECT_EQ(vgm.total_samples, 143325u);  // 3.25 s
  EXPECT_EQ(vgm.samples_waited, vgm.total_samples);
  EXPECT_EQ(vgm.loop_offset, vgm.writes[5].offset);
  EXPECT_EQ(vgm.loop_samples, 143325u - 22050u);
  ASSERT_EQ(vgm.tag.size(), 11u);
  EXPECT_EQ(vgm.tag[0], "K-ORCHID");
  EXPECT_EQ(vgm.tag[9], "korchid-play");
  EXPECT_EQ(vgm.tag[10], "notes");
}

TEST(VgmWriter, WithoutALoopTheLoopFieldsAreZero) {
  sound::VgmWriter writer;
  writer.Write(100, 0xB0, 0x20);
  const VgmFile vgm = ReadVgm(writer.Finish(Clocks(1), {"K-ORCHID", "korchid-capture", ""}));
  ASSERT_EQ(vgm.error, "");
  EXPECT_EQ(vgm.loop_offset, 0u);
  EXPECT_EQ(vgm.loop_samples, 0u);
  EXPECT_EQ(vgm.total_samples, 44100u);
}

}  // namespace
