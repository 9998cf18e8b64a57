// The frame loop on the headless host: caption schedule and relief, the light, the title
// pulse and the palette as the screen shows it.
#include <gtest/gtest.h>

#include <algorithm>

#include "intro/intro.h"
#include "tests/show/reference.h"
#include "tests/show/show_run.h"

namespace {

// The band starts at row 85 and is 32 rows tall, so it holds 32 × 320 = 10,240 bytes.
constexpr int kCaptionTop = 85, kCaptionBytes = 32 * 320;

// First frames of the captions as the schedule makes them: 2..10 hold 79 frames, 11..25
// hold 55, then 2 again.
std::vector<int> CaptionStarts(int frames) {
  // Traced: frame 1 is caption 2. Captions 2..10 take 9 × 79 frames, so caption 11 starts at 712
  // and caption 12 at 767. Captions 11..25 take 15 × 55 frames, so caption 2 returns at 1537.
  std::vector<int> starts;
  for (int frame = 1, caption = 2; frame <= frames;) {
    starts.push_back(frame);
    frame += caption <= 10 ? 79 : 55;
    caption = caption == 25 ? 2 : caption + 1;
  }
  return starts;
}

// The caption is drawn from x 0 at row 85, scaled 3 by 4, so its 8 glyph rows fill exactly the 32
// rows of the band.
std::vector<uint8_t> CaptionMask(int caption) {
  const std::vector<uint8_t> cover = TextCoverage(CaptionLines[caption], 0, kCaptionTop, 3, 4);
  return {cover.begin() + kCaptionTop * 320, cover.begin() + kCaptionTop * 320 + kCaptionBytes};
}

// HeightField's caption rows with `rising` levels of one caption and `sinking` of the one
// before, over the surface of the start-up.
std::vector<uint8_t> ExpectedCaptionRows(const ShowRecording& show, int caption, int rising,
                                         int previous, int sinking) {
  std::vector<uint8_t> rows(
      show.loop_start.height_field.begin() + kCaptionTop * 320,
      show.loop_start.height_field.begin() + kCaptionTop * 320 + kCaptionBytes);
  const std::vector<uint8_t> now = CaptionMask(caption), before = CaptionMask(previous);
  for (int i = 0; i < kCaptionBytes; ++i) {
    // In every stage the rising and sinking levels sum to 29 (1 + 28, 15 + 14, 28 + 1). A pixel
    // covered by both captions therefore stays at 29 throughout the change. The sum wraps as a
    // byte.
    rows[i] = uint8_t(rows[i] + (now[i] && before[i] ? 29 : rising * now[i] + sinking * before[i]));
  }
  return rows;
}

// at() throws unless the frame was listed in memory_frames for this recording.
std::vector<uint8_t> CaptionRowsAt(const ShowRecording& show, int frame) {
  const std::vector<uint8_t>& h = show.memory.at(frame).height_field;
  return {h.begin() + kCaptionTop * 320, h.begin() + kCaptionTop * 320 + kCaptionBytes};
}

TEST(FrameLoop, CaptionsBeginOnTheirScheduledFrames) {
  const ShowRecording& show = LongShow();
  std::vector<int> starts;
  for (size_t i = 0; i < show.frame.size(); ++i)
    if (show.frame[i].caption_timer == 1) starts.push_back(int(i) + 1);
  EXPECT_EQ(starts, CaptionStarts(3200));
  ASSERT_GE(starts.size(), 25u);
  EXPECT_EQ(starts[0], 1);    // caption 2
  EXPECT_EQ(starts[9], 712);  // caption 11, the first of 55 frames
  EXPECT_EQ(starts[10], 767);
  EXPECT_EQ(starts[24], 1537);  // caption 2 again
}

TEST(FrameLoop, EveryCaptionRisesInTurnAndHoldsItsRelief) {
  const ShowRecording& show = LongShow();
  const std::vector<int> starts = CaptionStarts(3200);
  ASSERT_EQ(show.captions.size(), starts.size());
  for (size_t n = 0; n < show.captions.size(); ++n) {
    // One cycle runs captions 2..25, which is 24 captions, so relief n belongs to caption 2 + n %
    // 24.
    const int caption = 2 + int(n % 24);
    SCOPED_TRACE(testing::Message() << "caption " << caption << " from frame " << starts[n]);
    const CaptionRelief& relief = show.captions[n];
    // The relief is taken at caption timer 29, which is 28 frames after the start. With rising 29
    // and sinking 0, every covered pixel gets 29 whatever the previous caption, so passing 1 there
    // changes nothing.
    EXPECT_EQ(relief.first_frame, starts[n] + 28);
    EXPECT_EQ(relief.rows, ExpectedCaptionRows(show, caption, 29, 1, 0));
    EXPECT_TRUE(relief.unchanged_until_next);
  }
  // After the blank caption 25 the surface is clean again for the next cycle.
  EXPECT_EQ(show.memory.at(1536).height_field, show.loop_start.height_field);
}

TEST(FrameLoop, CaptionsRiseAndSinkOneLevelPerFrame) {
  const ShowRecording& show = ShortShow();
  struct Stage {
    int frame, caption, rising, sinking;
  };
  // Caption 3 starts on frame 80 (1 + 79) with caption 2 sinking from 28. At frame 94, its 15th
  // frame, it is at 15 while caption 2 is at 14, and from frame 108 it is fully risen. Frames
  // 29..79 hold caption 2 at 29.
  const Stage kStages[] = {{1, 2, 1, 0},    {2, 2, 2, 0},    {29, 2, 29, 0},
                           {30, 2, 29, 0},  {79, 2, 29, 0},  {80, 3, 1, 28},
                           {94, 3, 15, 14}, {107, 3, 28, 1}, {108, 3, 29, 0}};
  for (const Stage& s : kStages) {
    SCOPED_TRACE(s.frame);
    EXPECT_EQ(CaptionRowsAt(show, s.frame),
              ExpectedCaptionRows(show, s.caption, s.rising, s.caption - 1, s.sinking));
    // Nothing outside the caption rows changes.
    const std::vector<uint8_t>& h = show.memory.at(s.frame).height_field;
    EXPECT_TRUE(
        std::equal(h.begin(), h.begin() + kCaptionTop * 320, show.loop_start.height_field.begin()));
    EXPECT_TRUE(
        std::equal(h.begin() + kCaptionTop * 320 + kCaptionBytes, h.end(),
                   show.loop_start.height_field.begin() + kCaptionTop * 320 + kCaptionBytes));
  }
}

TEST(FrameLoop, LightShadesOddColumnsFirstThenEven) {
  const ShowRecording& show = ShortShow();
  const Memory& first = show.memory.at(1);
  const Memory& second = show.memory.at(2);
  // Frames 1 and 2 use the same positions that LightPassTest pins for path indices 1 and 2.
  EXPECT_EQ(show.frame[0].light_x, 239);
  EXPECT_EQ(show.frame[0].light_y, 104);
  EXPECT_EQ(show.frame[1].light_x, 238);
  EXPECT_EQ(show.frame[1].light_y, 109);
  // Below the title lines, which are painted over the light.
  for (int y = 56; y <= 190; ++y) {
    for (int x = 2; x < 320; ++x) {
      const int i = y * 320 + x;
      const uint8_t odd = LightAt(first.height_field.data(), x, y, 239, 104);
      // Odd columns are shaded on frame 1 and keep that value on frame 2. Even columns are still 0
      // on frame 1 and get frame 2's light on frame 2.
      if (x % 2) {
        ASSERT_EQ(first.back_buffer[i], odd) << x << "," << y;
        ASSERT_EQ(second.back_buffer[i], odd) << x << "," << y;
      } else {
        ASSERT_EQ(first.back_buffer[i], 0) << x << "," << y;
        ASSERT_EQ(second.back_buffer[i], LightAt(second.height_field.data(), x, y, 238, 109))
            << x << "," << y;
      }
    }
  }
}

TEST(FrameLoop, LightPathRestartsAfter126Frames) {
  const ShowRecording& show = ShortShow();
  EXPECT_EQ(show.frame[15].light_x, 157);  // index 16
  EXPECT_EQ(show.frame[15].light_y, 149);
  // frame[126] is frame 127 and repeats frame 1's position, so the path has 126 positions.
  EXPECT_EQ(show.frame[126].light_x, show.frame[0].light_x);
  EXPECT_EQ(show.frame[126].light_y, show.frame[0].light_y);
  EXPECT_EQ(show.frame[125].light_y, 101);  // index 126, just past two turns
  EXPECT_EQ(show.frame[0].light_y, 104);
}

TEST(FrameLoop, TitlePulsesAndSubtitleStays) {
  struct Point {
    int32_t pulse;
    uint8_t colour;
  };
  // The pulse colour rises from 128 at pulse 0 to 178 at 78 and 79, then falls back to 128 at 157.
  const Point kPoints[] = {{0, 128}, {78, 178}, {79, 178}, {157, 128}};
  for (const Point& p : kPoints) {
    EXPECT_EQ(TitlePulseColour(p.pulse), p.colour) << p.pulse;
  }
  const ShowRecording& show = ShortShow();
  for (size_t i = 0; i < show.frame.size(); ++i) {
    // Frame f uses pulse f - 1, and the subtitle pixel stays 170 on every frame.
    ASSERT_EQ(show.frame[i].title_pixel, TitlePulseColour(int32_t(i))) << "frame " << i + 1;
    ASSERT_EQ(show.frame[i].subtitle_pixel, 170) << "frame " << i + 1;
  }
}

TEST(FrameLoop, PaletteFadesInFromBlackAndDriftsOnlyOnFadeFrames) {
  const ShowRecording& show = LongShow();
  for (int f = 1; f <= 3; ++f) {
    EXPECT_EQ(std::count(show.frame[f - 1].dac.begin(), show.frame[f - 1].dac.end(), 0), 768);
  }
  for (size_t i = 1; i < show.frame.size(); ++i) {
    const int frame = int(i) + 1;
    const FrameRecord& now = show.frame[i];
    const FrameRecord& before = show.frame[i - 1];
    // For example, frame 96 gives 95 % 95 = 0 and is a fade frame, frame 97 gives 1 and is not,
    // and frame 99 gives 3 % 3 = 0 and is. On a fade frame each byte moves by at most 1; on any
    // other frame no byte moves.
    const bool fade_frame = (frame - 1) % 95 % 3 == 0;
    for (int b = 0; b < 768; ++b) {
      const int step = now.dac[b] - before.dac[b];
      ASSERT_LE(std::abs(step), fade_frame ? 1 : 0) << "frame " << frame << " byte " << b;
      // The first 318 bytes, entries 0..105, never leave black.
      if (b < 106 * 3) {
        ASSERT_EQ(now.dac[b], 0) << "frame " << frame << " byte " << b;
      }
    }
    // The goal may change only on frames where (frame - 1) % 95 is 0, such as frame 96.
    if ((frame - 1) % 95 != 0) {
      ASSERT_EQ(now.goal, before.goal) << "frame " << frame;
    }
  }
  EXPECT_NE(show.frame[95].goal, show.frame[94].goal) << "a new goal on frame 96";
}

TEST(FrameLoop, ScreenRow199StaysBlackAndTheLongRunEndsOnEsc) {
  const ShowRecording& show = LongShow();
  EXPECT_EQ(show.exit_status, 0);
  // Esc was latched at frame 3200's retrace, and the loop stopped after exactly that many frames.
  EXPECT_EQ(show.frames, 3200);
  EXPECT_TRUE(std::all_of(show.frame.begin(), show.frame.end(),
                          [](const FrameRecord& r) { return r.screen_row_199_clear; }));
  ASSERT_FALSE(show.trace.empty());
  EXPECT_EQ(show.trace.back(), "mode 03");
}

}  // namespace
