// Block letters: placement, the three modes and the block primitives.
#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

#include "tests/show/reference.h"
#include "video/glyph_atlas.h"
#include "video/text_renderer.h"

namespace {

// Each test gets a fresh zeroed surface set as DrawTarget. The glyph atlas is built once for the
// suite, before any test.
class TextRendererTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { BuildGlyphAtlas(); }
  // The surface is 65536 bytes while the screen is 64000. Tests fill or inspect the bytes past
  // 64000 to catch writes beyond the visible area.
  TextRendererTest() : surface_(65536, 0) { DrawTarget = surface_.data(); }

  std::vector<uint8_t> Visible() const { return {surface_.begin(), surface_.begin() + 64000}; }

  std::vector<uint8_t> surface_;
};

// Returns the leftmost or rightmost glyph column (0 to 7) with ink in any row, or -1 for a blank
// glyph. For the leftmost, found is set only while still negative. For the rightmost, each later
// column overwrites it, so the last one wins.
int InkColumn(char c, bool rightmost) {
  int found = -1;
  for (int column = 0; column < 8; ++column)
    for (int row = 0; row < 8; ++row)
      if (GlyphInk(uint8_t(c), row, column) && (found < 0 || rightmost)) found = column;
  return found;
}

TEST_F(TextRendererTest, LinesAreCentredAndShifted) {
  struct Case {
    std::string_view text;
    int16_t x, y;
    uint8_t xs, ys;
    int left, width;
  };
  // left and width are the span of the character cells, 8 * xs wide each, centred and then moved
  // by x. For example, "SysOp:" has 6 cells of 24, so 144 wide at (320 - 144) / 2 = 88; x = 7
  // gives 95 and x = -5 gives 83. "THE BOARD" is 9 * 32 = 288 wide at left 16.
  const Case cases[] = {
      {"K-ORCHID", 0, 10, 5, 3, 0, 320},       {"THE BOARD", 0, 40, 4, 2, 16, 288},
      {"[555]5550123", 0, 140, 3, 4, 16, 288}, {"SysOp:", 0, 85, 3, 4, 88, 144},
      {"SysOp:", 7, 85, 3, 4, 95, 144},        {"SysOp:", -5, 85, 3, 4, 83, 144},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::fill(surface_.begin(), surface_.end(), 0);
    DrawText(c.x, c.y, c.text, 1, {c.xs, c.ys}, TextMode::kSet);
    EXPECT_EQ(Visible(), TextCoverage(c.text, c.x, c.y, c.xs, c.ys));
    int min_x = 320, max_x = -1, min_y = 200, max_y = -1;
    for (int offset = 0; offset < 64000; ++offset) {
      if (!surface_[offset]) continue;
      min_x = std::min(min_x, offset % 320), max_x = std::max(max_x, offset % 320);
      min_y = std::min(min_y, offset / 320), max_y = std::max(max_y, offset / 320);
    }
    // Ink begins xs pixels per blank leading column into the first cell. The last cell starts at
    // left + width - 8 * xs, and its ink ends xs * (rightmost column + 1) - 1 pixels after that.
    EXPECT_EQ(min_x, c.left + c.xs * InkColumn(c.text.front(), false));
    EXPECT_EQ(max_x, c.left + c.width - 8 * c.xs + c.xs * (InkColumn(c.text.back(), true) + 1) - 1);
    EXPECT_GE(min_y, c.y);
    EXPECT_LE(max_y, c.y + 8 * c.ys - 1);
  }
}

TEST_F(TextRendererTest, ModesChangeCoveredPixelsOnly) {
  struct Case {
    const char* what;
    TextMode mode;
    uint8_t colour, before, after;
  };
  // kAdd adds the colour modulo 256 (240 + 30 = 270 gives 14). kSet writes it. kDarken subtracts 1
  // whatever the colour, wrapping 0 to 255. Mode value 3 changes nothing.
  const Case cases[] = {
      {"add wraps", TextMode::kAdd, 30, 240, 14},
      {"add", TextMode::kAdd, 1, 100, 101},
      {"set", TextMode::kSet, 77, 200, 77},
      {"darken wraps", TextMode::kDarken, 0, 0, 255},
      {"darken", TextMode::kDarken, 0, 10, 9},
      {"darken ignores colour", TextMode::kDarken, 99, 10, 9},
      {"unknown mode", TextMode{3}, 5, 10, 10},
  };
  const std::vector<uint8_t> cover = TextCoverage("#QUIRT", 0, 85, 3, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::fill(surface_.begin(), surface_.end(), c.before);
    DrawText(0, 85, "#QUIRT", c.colour, {3, 4}, c.mode);
    for (int offset = 0; offset < 65536; ++offset) {
      // Offsets past 64000 have no coverage entry and must keep their fill.
      const bool covered = offset < 64000 && cover[offset];
      ASSERT_EQ(surface_[offset], covered ? c.after : c.before) << "offset " << offset;
    }
  }
}

// 29 adds of 1 followed by 29 darkens of 1 give a net change of zero modulo 256 on every covered
// pixel, even where a byte wraps. Seed 7 makes the random fill the same on each run.
TEST_F(TextRendererTest, RisingAndSinkingTheSameTimesRestoresEveryPixel) {
  std::mt19937 random(7);
  for (uint8_t& p : surface_) p = uint8_t(random());
  const std::vector<uint8_t> before = surface_;
  for (int i = 0; i < 29; ++i) DrawText(0, 85, "QMX-TPW-HNV", 1, {3, 4}, TextMode::kAdd);
  EXPECT_NE(surface_, before);
  for (int i = 0; i < 29; ++i) DrawText(0, 85, "QMX-TPW-HNV", 1, {3, 4}, TextMode::kDarken);
  EXPECT_EQ(surface_, before);
}

// Empty and all-space text, in each of the three modes, must leave all 65536 bytes at 50.
TEST_F(TextRendererTest, EmptyAndBlankTextsDrawNothing) {
  std::fill(surface_.begin(), surface_.end(), 50);
  for (TextMode mode : {TextMode::kAdd, TextMode::kSet, TextMode::kDarken}) {
    DrawText(0, 85, "", 9, {3, 4}, mode);
    DrawText(0, 85, "       ", 9, {3, 4}, mode);
  }
  EXPECT_EQ(std::count(surface_.begin(), surface_.end(), 50), 65536);
}

TEST_F(TextRendererTest, BlocksSkipZeroMaskBytesAndStepDownARow) {
  const uint8_t mask[] = {1, 0, 1,  //
                          0, 2, 0};
  // Rows run on across the row boundary: mask row 0 lands at (318,3), (319,3) (skipped) and (0,4).
  // Mask row 1 starts 320 bytes later and puts its only non-zero byte at (319,4). Each of those
  // three pixels goes through 40, then 45, then 44 after the darken, whatever the mask byte is,
  // since the mask value 2 also gives 44.
  PutBlock(318, 3, 3, 2, mask, 40, BlockOperation::kSet);  // column 320 is column 0 of the next row
  PutBlock(318, 3, 3, 2, mask, 5, BlockOperation::kAdd);
  DarkenBlock(318, 3, 3, 2, mask);
  EXPECT_EQ(surface_[3 * 320 + 318], 44);
  EXPECT_EQ(surface_[3 * 320 + 319], 0);
  EXPECT_EQ(surface_[4 * 320 + 0], 44);
  EXPECT_EQ(surface_[4 * 320 + 319], 44);
  EXPECT_EQ(std::count(surface_.begin(), surface_.end(), 0), 65536 - 3);
}

}  // namespace
