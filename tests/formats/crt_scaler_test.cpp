// The window picture: 4:3, sharp, every VGA row and column the same size.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "picture/crt_scaler.h"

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
    const auto r = picture::CrtScaler::Fit(c.window_w, c.window_h);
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
  // Window sizes whose columns split into runs of 2 or 3, of 3 or 4, exactly 5, and 6 or 7
  // window pixels with shared edge pixels between them.
  struct Size {
    int w, h;
  };
  constexpr Size kSizes[] = {{800, 600}, {1066, 800}, {1600, 1200}, {2133, 1600}};
  picture::CrtScaler scaler;  // one scaler through every size, as when the window is resized
  for (const Size size : kSizes) {
    SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
    const int w = size.w, h = size.h, rows_per_vga_row = h / 200;
    std::vector<uint32_t> out(size_t(w) * size_t(h));
    scaler.Scale(screen.data(), dac, out.data(), w, h, w * 4);
    // Whole rows: each VGA row is exactly that many window rows, never a mixed one.
    for (int y = 0; y < h; ++y) {
      const uint32_t first = y / rows_per_vga_row % 2 ? 0xFFFFFFFFu : 0xFF000000u;
      ASSERT_EQ(out[size_t(y) * size_t(w)], first) << "row " << y;
    }
    // Columns: the summed brightness of each VGA column is the same to within one edge
    // pixel's rounding.
    std::map<int, int> weight;  // VGA column -> brightness of its own colour over its pixels
    for (int x = 0; x < w; ++x) {
      const int red = int(out[size_t(x)] >> 16 & 0xFF);
      const int vga = x * 320 / w;
      weight[vga] += (vga % 2 == 0 ? 255 - red : red);
    }
    ASSERT_EQ(weight.size(), 320u);
    for (const auto& [column, sum] : weight) EXPECT_NEAR(sum, 255.0 * w / 320, 260) << column;
    // Pure pixels keep their colour exactly, to the row's last pixel.
    EXPECT_EQ(out[0], 0xFF000000u);
    EXPECT_EQ(out[size_t(w - 1)], 0xFFFFFFFFu);
    EXPECT_EQ(out[size_t(h - 1) * size_t(w) + size_t(w - 1)], 0xFF000000u);
  }
}

// Every output pixel is the area-weighted average of the (at most four) VGA pixels it
// covers, worked out here one pixel at a time: the scaler's row-at-a-time fast paths (runs,
// blended columns and rows, four pixels per step) must give exactly that, also where the
// picture starts off any alignment, as when centred in a window.
TEST(CrtScaler, EachPixelIsTheAreaWeightedAverageOfWhatItCovers) {
  std::vector<uint8_t> screen(65536);
  for (size_t i = 0; i < screen.size(); ++i) screen[i] = uint8_t(i * 2654435761u >> 13);
  std::array<uint8_t, 768> dac{};
  for (size_t i = 0; i < dac.size(); ++i) dac[i] = uint8_t(i * 37 % 64);
  const auto colour = [&](int x, int y) {
    const uint8_t* rgb = &dac[size_t(screen[size_t(y) * 320 + size_t(x)]) * 3];
    return std::array<int, 3>{rgb[0] * 255 + 31, rgb[1] * 255 + 31, rgb[2] * 255 + 31};
  };
  // Where output pixel i of n starts in the source, and the next source pixel's share (of 256).
  const auto tap = [](int i, int n, int source) {
    const int first = std::min(i * source / n, source - 1);
    const int over = (i + 1) * source - (first + 1) * n;
    return std::pair<int, int>{first, over > 0 && first + 1 < source ? over * 256 / source : 0};
  };
  const auto blend = [](int a, int b, int share) { return (a * (256 - share) + b * share) >> 8; };
  constexpr int kSizes[][2] = {{997, 743}, {1280, 960}, {333, 250}};
  for (const auto& [w, h] : kSizes) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    const int pitch_pixels = w + 5, offset = 3;  // rows start 12 bytes past 16-byte alignment
    std::vector<uint32_t> out(size_t(pitch_pixels) * size_t(h) + 8);
    picture::CrtScaler scaler;
    scaler.Scale(screen.data(), dac, out.data() + offset, w, h, pitch_pixels * 4);
    for (int y = 0; y < h; ++y) {
      const auto [top, down] = tap(y, h, 200);
      for (int x = 0; x < w; ++x) {
        const std::pair<int, int> column = tap(x, w, 320);  // a lambda can't capture bindings
        const int left = column.first, right = column.second;
        uint32_t expected = 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
          const auto across = [&](int row) {
            const int a = colour(left, row)[size_t(c)] / 63;
            return right ? blend(a, colour(left + 1, row)[size_t(c)] / 63, right) : a;
          };
          const int value = down ? blend(across(top), across(top + 1), down) : across(top);
          expected |= uint32_t(value) << (16 - 8 * c);
        }
        ASSERT_EQ(out[size_t(y) * size_t(pitch_pixels) + size_t(offset + x)], expected)
            << "pixel " << x << ", " << y;
      }
    }
  }
}

}  // namespace

namespace {

// The CRT look over a white screen: darker lines between the beam's lines (two lines per VGA
// row once there is room), and each column of a triad passing its own primary in full.
TEST(CrtScaler, CrtLookDrawsScanlinesAndAMaskOverTheSharpPicture) {
  std::vector<uint8_t> screen(65536, 1);
  std::array<uint8_t, 768> dac{};
  dac[3] = dac[4] = dac[5] = 63;
  constexpr int w = 1600, h = 1200;  // six rows per VGA row: three per line
  std::vector<uint32_t> sharp(size_t(w) * h), crt(size_t(w) * h);
  picture::CrtScaler scaler;
  scaler.Scale(screen.data(), dac, sharp.data(), w, h, w * 4);
  scaler.SetLook(picture::Look::kCrt);
  scaler.Scale(screen.data(), dac, crt.data(), w, h, w * 4);
  const auto red = [&](int x, int y) { return int(crt[size_t(y) * w + size_t(x)] >> 16 & 0xFF); };
  const auto green = [&](int x, int y) { return int(crt[size_t(y) * w + size_t(x)] >> 8 & 0xFF); };
  for (int y = 0; y < h; y += 6) {
    // Within one VGA row: bright in the middle of each of its two lines, dark at their edges.
    EXPECT_EQ(red(0, y + 1), 255) << y;
    EXPECT_LT(red(0, y), 200) << y;
    EXPECT_LT(red(0, y + 3), 200) << y;
    EXPECT_EQ(red(0, y + 4), 255) << y;
  }
  EXPECT_EQ(red(0, 1), 255);  // a red column
  EXPECT_LT(green(0, 1), 255);
  EXPECT_LT(red(1, 1), 255);  // a green column
  EXPECT_EQ(green(1, 1), 255);
  for (size_t i = 0; i < crt.size(); ++i) ASSERT_LE(crt[i] & 0xFF, sharp[i] & 0xFF);
  // Back to sharp: the plain picture again.
  scaler.SetLook(picture::Look::kSharp);
  scaler.Scale(screen.data(), dac, crt.data(), w, h, w * 4);
  EXPECT_EQ(crt, sharp);
}

}  // namespace

namespace {

// Into an output that still holds the last picture, only what changed is written again: the
// result must be the picture a fresh output gets, and the rectangle returned must hold every
// pixel that changed. The changes sit where a chunk's last pixel blends with the next chunk's
// first column, on rows that mix two VGA rows, at the picture's corners, and in the DAC.
TEST(CrtScaler, AnOutputThatKeepsTheLastPictureGetsExactlyTheChanges) {
  std::vector<uint8_t> screen(65536);
  for (size_t i = 0; i < screen.size(); ++i) screen[i] = uint8_t(i * 2654435761u >> 13);
  std::array<uint8_t, 768> dac{};
  for (size_t i = 0; i < dac.size(); ++i) dac[i] = uint8_t(i * 37 % 64);
  using Change = void (*)(std::vector<uint8_t>&, std::array<uint8_t, 768>&);
  const std::pair<const char*, Change> changes[] = {
      {"nothing", [](std::vector<uint8_t>&, std::array<uint8_t, 768>&) {}},
      {"a chunk's first column", [](auto& s, auto&) { s[77 * 320 + 16] ^= 0x55; }},
      {"a chunk's last column", [](auto& s, auto&) { s[78 * 320 + 47] ^= 0x55; }},
      {"the corners",
       [](auto& s, auto&) {
         s[0] ^= 1;
         s[199 * 320 + 319] ^= 1;
       }},
      {"a palette entry", [](auto& s, auto& d) { d[size_t(s[100 * 320 + 100]) * 3] ^= 0x21; }},
  };
  constexpr int kSizes[][2] = {{997, 743}, {1333, 1000}};
  for (const picture::Look look : {picture::Look::kSharp, picture::Look::kCrt}) {
    for (const auto& [w, h] : kSizes) {
      SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
      picture::CrtScaler kept_scaler;
      kept_scaler.SetLook(look);
      std::vector<uint32_t> kept(size_t(w) * size_t(h));
      kept_scaler.Scale(screen.data(), dac, kept.data(), w, h, w * 4);
      for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        const std::vector<uint32_t> before = kept;
        change(screen, dac);
        const picture::CrtScaler::Rect r = kept_scaler.Scale(
            screen.data(), dac, kept.data(), w, h, w * 4, picture::CrtScaler::Target::kLastPicture);
        picture::CrtScaler fresh_scaler;
        fresh_scaler.SetLook(look);
        std::vector<uint32_t> fresh(kept.size());
        fresh_scaler.Scale(screen.data(), dac, fresh.data(), w, h, w * 4);
        ASSERT_EQ(kept, fresh);
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) {
            const size_t at = size_t(y) * size_t(w) + size_t(x);
            if (kept[at] == before[at]) continue;
            ASSERT_TRUE(x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h)
                << "pixel " << x << ", " << y << " changed outside the rectangle";
          }
        }
        const std::string what = name;
        if (what == "nothing") {
          EXPECT_EQ(r.w * r.h, 0);
        } else if (what == "a chunk's first column") {
          // A pixel's change reaches no further than its chunks and its neighbours' rows.
          EXPECT_LT(int64_t(r.w) * r.h * 50, int64_t(w) * h);
        }
      }
    }
  }
}

}  // namespace
