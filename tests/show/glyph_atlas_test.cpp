// The glyph atlas and the platform character set behind it.
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "pc/pc.h"
#include "tests/show/reference.h"
#include "video/glyph_atlas.h"

namespace {

class GlyphAtlasTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { BuildGlyphAtlas(); }

  static bool HasInk(int code) {
    for (const auto& row : GlyphAtlas[code])
      for (uint8_t pixel : row)
        if (pixel) return true;
    return false;
  }
  static bool RowHasInk(int code, int row) {
    for (uint8_t pixel : GlyphAtlas[code][row])
      if (pixel) return true;
    return false;
  }
};

TEST_F(GlyphAtlasTest, EveryPixelComesFromItsSourceAsZeroOrOne) {
  for (int code = 0; code < 256; ++code) {
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 8; ++column) {
        ASSERT_EQ(GlyphAtlas[code][row][column], GlyphInk(uint8_t(code), row, column) ? 1 : 0)
            << "code " << code << " row " << row << " column " << column;
      }
    }
  }
}

TEST_F(GlyphAtlasTest, PinnedShapes) {
  // A, row 0 is 0Eh: columns 4, 5 and 6.
  EXPECT_EQ((std::vector<uint8_t>(GlyphAtlas['A'][0], GlyphAtlas['A'][0] + 8)),
            (std::vector<uint8_t>{0, 0, 0, 0, 1, 1, 1, 0}));
  for (int row = 0; row < 7; ++row) EXPECT_FALSE(RowHasInk('_', row));
  EXPECT_EQ((std::vector<uint8_t>(GlyphAtlas['_'][7], GlyphAtlas['_'][7] + 8)),
            std::vector<uint8_t>(8, 1));
  EXPECT_FALSE(HasInk(' '));
  // The brackets of the telephone line are the intro's own: 78h 00h 60h ...
  EXPECT_FALSE(RowHasInk('[', 1));
  EXPECT_EQ(GlyphAtlas[']'][2][3], 1);
  for (int code = 128; code < 256; ++code) EXPECT_FALSE(HasInk(code)) << code;
}

TEST_F(GlyphAtlasTest, OnlyDescendersAndTheLowLineReachRow7) {
  const std::string_view descenders = "gjpqy_";
  for (int code = 65; code <= 122; ++code) {
    EXPECT_EQ(RowHasInk(code, 7), descenders.find(char(code)) != std::string_view::npos)
        << char(code);
  }
}

// The platform set: what the captions show of it must be there, distinct and in the
// letters' seven rows; control codes are blank.
TEST_F(GlyphAtlasTest, PlatformSetDrawsDigitsAndCaptionSigns) {
  const uint8_t* font = pc::RomFont8x8();
  std::set<std::vector<uint8_t>> shapes;
  for (char c : std::string_view("0123456789#*+-/:")) {
    const std::vector<uint8_t> shape(font + c * 8, font + c * 8 + 8);
    EXPECT_TRUE(HasInk(c)) << c;
    EXPECT_EQ(shape[7], 0) << c;
    shapes.insert(shape);
  }
  EXPECT_EQ(shapes.size(), 16u);
  for (int code = 33; code < 127; ++code) EXPECT_TRUE(HasInk(code)) << char(code);
  for (int code : {0, 9, 13, 27, 31, 127}) EXPECT_FALSE(HasInk(code)) << code;
}

}  // namespace
