// Display services on the PC model: palette, retrace wait, images, present.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "tests/show/reference.h"
#include "tests/support/headless_pc.h"
#include "video/display.h"

namespace {

class DisplayTest : public testing::Test {
 protected:
  // Makes machine_ current before each test, so the free display functions the test calls act on
  // the DAC that the test then reads back from machine_.
  DisplayTest() { machine_.MakeCurrent(); }
  pc::Machine machine_;
};

TEST_F(DisplayTest, StartPaletteHasItsTellingEntries) {
  SetVideoMode(kGraphicsMode);
  SetStartPalette();
  struct Entry {
    int index;
    uint8_t green;
  };
  // Green follows StartPalette: entries 0..128 are 0, and entry 128 + k has k / 2. For example,
  // 130 gives 1, 180 gives 52 / 2 = 26, 250 gives 61, and 254 and 255 both give 63.
  const Entry kEntries[] = {{0, 0},   {2, 0},    {127, 0},  {128, 0},  {129, 0},
                            {130, 1}, {180, 26}, {250, 61}, {254, 63}, {255, 63}};
  for (const Entry& e : kEntries) {
    SCOPED_TRACE(e.index);
    // The DAC holds three bytes per entry: red at index * 3, green at + 1, blue at + 2.
    EXPECT_EQ(machine_.dac()[e.index * 3 + 0], 0);
    EXPECT_EQ(machine_.dac()[e.index * 3 + 1], e.green);
    EXPECT_EQ(machine_.dac()[e.index * 3 + 2], 0);
  }
  const std::vector<uint8_t> expected = StartPalette();
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), machine_.dac().begin()));
}

TEST_F(DisplayTest, SetDacEntryShowsAtOnce) {
  SetDacEntry(2, 60, 30, 10);
  // Entry 2 occupies bytes 6..8, which hold red, green and blue.
  EXPECT_EQ(machine_.dac()[6], 60);
  EXPECT_EQ(machine_.dac()[7], 30);
  EXPECT_EQ(machine_.dac()[8], 10);
}

TEST_F(DisplayTest, RetraceWaitReturnsAtTheStartOfTheNextRetrace) {
  struct Case {
    const char* when;
    int64_t clock;
    int64_t returns_at;
  };
  // All three cases expect RetraceStart(6). Even at a retrace's first clock, the wait does not
  // return in the current retrace.
  const Case cases[] = {
      {"inside a retrace", pc::timing::RetraceStart(5) + 10, pc::timing::RetraceStart(6)},
      {"at a retrace's first clock", pc::timing::RetraceStart(5), pc::timing::RetraceStart(6)},
      {"between retraces", pc::timing::RetraceStart(5) + 1000, pc::timing::RetraceStart(6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    // Each case uses a new rig, so the clock advanced by one case does not carry into the next.
    test_support::HeadlessPc rig(test_support::HeadlessPc::Fm::kNone);
    rig.host.AdvanceTo(c.clock);
    WaitVerticalRetrace();
    EXPECT_EQ(rig.host.now(), c.returns_at);
  }
}

TEST_F(DisplayTest, ImagesAreWholeSegmentsObtainedAndReleasedInOrder) {
  std::vector<std::string> trace;
  machine_.SetTrace(&trace);
  ObtainImages();
  ASSERT_NE(HeightField, nullptr);
  ASSERT_NE(BackBuffer, nullptr);
  ClearImage(HeightField, 0);
  ClearImage(BackBuffer, 0x3C);
  // 64,000 bytes is 320 by 200, one byte per pixel.
  EXPECT_EQ(std::count(HeightField, HeightField + 64000, 0), 64000);
  EXPECT_EQ(std::count(BackBuffer, BackBuffer + 64000, 0x3C), 64000);
  EXPECT_NE(BackBuffer[64000], 0x3C) << "the clear stops at 64,000 bytes";
  ReleaseImages();
  EXPECT_EQ(machine_.live_blocks(), 0u);
  // Both blocks are obtained before either is released, each is 64,000 bytes, and no block remains
  // live afterwards.
  EXPECT_EQ(trace, (std::vector<std::string>{"getmem 64000", "getmem 64000", "freemem 64000",
                                             "freemem 64000"}));
}

TEST_F(DisplayTest, PresentCopiesRowsZeroTo198Only) {
  std::vector<uint8_t> source(65536, 0x77), screen(65536, 0x11);
  PresentImage(source.data(), screen.data());
  // Rows 0..198 are 199 × 320 = 63,680 bytes. Everything from row 199 on keeps the screen's 0x11.
  EXPECT_EQ(std::count(screen.begin(), screen.begin() + 199 * 320, 0x77), 199 * 320);
  EXPECT_EQ(std::count(screen.begin() + 199 * 320, screen.end(), 0x11), 65536 - 199 * 320);
}

TEST_F(DisplayTest, PutPixelAtColumn320IsColumn0OfTheNextRow) {
  std::vector<uint8_t> surface(65536, 0);
  // PutPixel takes a linear offset, so 5 × 320 + 320 = 1920 = 6 × 320 is row 6, column 0. Only
  // that one byte of the 65,536 changes.
  PutPixel(surface.data(), 5 * 320 + 320, 9);
  EXPECT_EQ(surface[6 * 320], 9);
  EXPECT_EQ(std::count(surface.begin(), surface.end(), 0), 65535);
}

}  // namespace
