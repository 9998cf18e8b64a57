// The start-up as the frame loop finds it: the wave surface with the title relief, the
// loading screen with its progress bar, the palette; and the loading frame's fade-in.
#include <gtest/gtest.h>

#include <algorithm>

#include "intro/intro.h"
#include "tests/show/reference.h"
#include "tests/show/show_run.h"

namespace {

// Every startup test reads the same shared short-show recording. The EXPECT flags a run whose
// frame loop never started, but the snapshot is returned anyway.
const Memory& LoopStart() {
  const ShowRecording& show = ShortShow();
  EXPECT_TRUE(show.loop_started);
  return show.loop_start;
}

// Offsets are row * 320 + column: 32160 is row 100, column 160, and 61760 is row 193, column 0.
// Every byte from row 193, column 1 to the end of the field must be zero.
TEST(Startup, SurfaceSamplesAtTheNamedOffsets) {
  const std::vector<uint8_t>& h = LoopStart().height_field;
  struct Sample {
    int offset;
    uint8_t value;
  };
  // Outside the title lines, which begin at row 10.
  const Sample kSamples[] = {{2, 174},     {32160, 106},        {320, 162},
                             {61760, 113}, {189 * 320 + 1, 59}, {190 * 320 + 1, 61},
                             {0, 0}};
  for (const Sample& s : kSamples) {
    EXPECT_EQ(h[s.offset], s.value) << "offset " << s.offset;
  }
  EXPECT_TRUE(std::all_of(h.begin() + 61761, h.end(), [](uint8_t p) { return p == 0; }));
}

TEST(Startup, SurfaceIsTheWavesWithTheTitleLinesPressedIn) {
  // The expected field adds 30 times each title line's coverage to the waves. The telephone line
  // then overwrites its pixels with 30, so the wave height is gone there.
  std::vector<uint8_t> expected = WaveSurface();
  for (const auto& [text, y, xs, ys] :
       {std::tuple{kTitleLine, 10, 5, 3}, std::tuple{kSubtitleLine, 40, 4, 2}}) {
    const std::vector<uint8_t> cover = TextCoverage(text, 0, y, xs, ys);
    // The uint8_t cast wraps modulo 256, as an 8-bit add on the field would.
    for (int i = 0; i < 64000; ++i) expected[i] = uint8_t(expected[i] + 30 * cover[i]);
  }
  const std::vector<uint8_t> telephone = TextCoverage(kTelephoneLine, 0, 140, 3, 4);
  for (int i = 0; i < 64000; ++i)
    if (telephone[i]) expected[i] = 30;
  EXPECT_EQ(LoopStart().height_field, expected);
}

// The bar fills rows 191 to 194. Its colour rises from 180 at the left to 250 at column 319, while
// rows 190 and 195 form a border of colour 2.
TEST(Startup, LoadingScreenLinesAndProgressBar) {
  const std::vector<uint8_t>& screen = LoopStart().screen;
  auto at = [&](int x, int y) { return int(screen[y * 320 + x]); };
  struct Column {
    int x;
    int colour;
  };
  const Column kColumns[] = {{1, 180},  {20, 180},  {40, 180},  {41, 180}, {42, 181},
                             {46, 182}, {100, 195}, {200, 220}, {319, 250}};
  for (const Column& c : kColumns) {
    for (int y = 191; y <= 194; ++y) EXPECT_EQ(at(c.x, y), c.colour) << c.x << "," << y;
  }
  EXPECT_EQ(at(0, 191), 180);
  // Column 0 carries the right end's colour 250 in rows 192 to 195, which is why the row 195
  // border check starts at x = 1.
  for (int y = 192; y <= 195; ++y) EXPECT_EQ(at(0, y), 250) << "column 0, row " << y;
  for (int x = 0; x < 320; ++x) {
    EXPECT_EQ(at(x, 190), 2);
    if (x > 0) {
      EXPECT_EQ(at(x, 195), 2);
    }
  }
  // Nothing else: the start-up's text went into HeightField, never onto the screen.
  int drawn = 0;
  for (uint8_t p : screen) drawn += p != 0;
  // 6 * 320 = 1920 non-zero pixels is exactly rows 190 to 195 filled, so no other pixel is drawn.
  EXPECT_EQ(drawn, 6 * 320);
}

// Entry 2 of the DAC is recorded after each of the 60 retraces. Retrace r + 1 holds grey r, so it
// runs from 0 at the first retrace to 59 at the sixtieth.
TEST(Startup, LoadingFrameFadesEntry2InOneGreyLevelPerRetrace) {
  const ShowRecording& show = ShortShow();
  ASSERT_EQ(show.loading_dac2.size(), 60u);
  for (size_t r = 0; r < 60; ++r) {
    EXPECT_EQ(show.loading_dac2[r], (std::array<uint8_t, 3>{uint8_t(r), uint8_t(r), uint8_t(r)}))
        << "retrace " << r + 1;
  }
}

TEST(Startup, FrameLoopFindsItsDocumentedState) {
  const ShowRecording& show = ShortShow();
  EXPECT_TRUE(show.draw_target_was_height_field);
  EXPECT_TRUE(std::all_of(show.loop_start.back_buffer.begin(), show.loop_start.back_buffer.end(),
                          [](uint8_t p) { return p == 0; }));
  std::vector<uint8_t> palette = StartPalette();
  // Three bytes a DAC entry, so bytes 6 to 8 are entry 2. It stands at 60 when the loop starts,
  // one step past the fade's last level.
  palette[6] = palette[7] = palette[8] = 60;
  // Only the palette's length is compared, starting from the DAC snapshot's beginning.
  EXPECT_TRUE(std::equal(palette.begin(), palette.end(), show.loop_start.dac.begin()));
}

}  // namespace
