// The window picture: 4:3, sharp, every VGA row and column the same size.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/crt_scaler.h"

namespace {

TEST(CrtScaler, FitsTheLargestFourByThreeAreaWithWholeRowsWhenCheap) {
  struct Case {
    int window_w, window_h, x, y, w, h;
  };
  const Case cases[] = {
      {800, 600, 0, 0, 800, 600},         // three window rows per VGA row
      {1066, 800, 0, 0, 1066, 800},       // four
      {1920, 1080, 293, 40, 1333, 1000},  // 1080 would be 5.4 rows: 1000 loses under a tenth
      {1000, 500, 167, 0, 666, 500},      // 2.5 rows: 400 would lose a fifth, so it mixes
  };
  for (const Case& c : cases) {
    const auto r = pc::CrtScaler::Fit(c.window_w, c.window_h);
    EXPECT_EQ(r.x, c.x);
    EXPECT_EQ(r.y, c.y);
    EXPECT_EQ(r.w, c.w) << c.window_w << "x" << c.window_h;
    EXPECT_EQ(r.h, c.h) << c.window_w << "x" << c.window_h;
  }
}

TEST(CrtScaler, EveryVgaRowAndColumnComesOutTheSameSize) {
  // A checkerboard of two palette entries shows every VGA pixel's extent.
  std::vector<uint8_t> screen(65536);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) screen[size_t(y) * 320 + size_t(x)] = uint8_t((x + y) & 1);
  std::array<uint8_t, 768> dac{};
  dac[3] = dac[4] = dac[5] = 63;  // entry 1 white, entry 0 black
  const int w = 1066, h = 800;
  std::vector<uint32_t> out(size_t(w) * size_t(h));
  pc::CrtScaler scaler;
  scaler.Scale(screen.data(), dac, out.data(), w, h, w * 4);
  // Whole rows: each VGA row is exactly four window rows, never a mixed one.
  for (int y = 0; y < h; ++y) EXPECT_EQ(out[size_t(y * w)], y / 4 % 2 ? 0xFFFFFFFFu : 0xFF000000u);
  // Columns: 3.33 window columns each, so pure runs of 3 or 2 plus shared edge pixels; the
  // summed brightness of each VGA column is the same to within one edge pixel's rounding.
  std::map<int, int> weight;  // VGA column -> sum of red over its window pixels
  for (int x = 0; x < w; ++x) {
    const int red = int(out[size_t(x)] >> 16 & 0xFF);
    const int vga = x * 320 / w;
    weight[vga] += (vga % 2 == 0 ? 255 - red : red);  // brightness of the column's own colour
  }
  for (const auto& [column, sum] : weight) EXPECT_NEAR(sum, 255.0 * w / 320, 260) << column;
  // Pure pixels keep their colour exactly.
  EXPECT_EQ(out[0], 0xFF000000u);
  EXPECT_EQ(out[size_t(w - 1)], 0xFFFFFFFFu);
}

}  // namespace
