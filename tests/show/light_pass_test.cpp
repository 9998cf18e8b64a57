// The light's path and the bump-mapped pass.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "intro/intro.h"
#include "intro/intro_state.h"
#include "tests/show/reference.h"

namespace {

// The back buffer is filled with this value, so any pixel the pass leaves alone can be told apart
// from a written one.
constexpr uint8_t kUntouched = 0x5A;

class LightPassTest : public testing::Test {
 protected:
  // HeightField and BackBuffer are pointed at the fixture's 65,536-byte vectors, so the passes
  // under test read and write them.
  LightPassTest() : height_(65536, 0), back_(65536, kUntouched) {
    HeightField = height_.data();
    BackBuffer = back_.data();
    BuildPathTables();
  }
  void SetLight(int x, int y) { LightX = int16_t(x), LightY = int16_t(y); }
  int At(int x, int y) const { return back_[y * 320 + x]; }

  std::vector<uint8_t> height_, back_;
};

TEST_F(LightPassTest, PathPositions) {
  struct Step {
    uint16_t index;
    int x, y;
  };
  for (const Step s :
       {Step{1, 239, 104}, {2, 238, 109}, {16, 157, 149}, {31, 80, 102}, {47, 159, 50}}) {
    UpdateLightPosition(s.index);
    EXPECT_EQ(LightX, s.x) << "index " << s.index;
    EXPECT_EQ(LightY, s.y) << "index " << s.index;
  }
}

TEST_F(LightPassTest, FlatSurfaceGivesTheDiamondOfTheNamedPixels) {
  std::fill(height_.begin(), height_.end(), 77);
  struct Pixel {
    int light_x, light_y, x, y, value;
  };
  // On a flat surface both gradients are 0, so the value is (127 - |x - lx|) + (127 - |y - ly|).
  // At (139, 104), a = 100 gives 27 + 127 = 154. At (300, 180), a = 141 gives 0 and b = 130 gives
  // the clamped 1. At (286, 177), a = b = 127 gives 0.
  const Pixel kPixels[] = {{239, 104, 239, 104, 254},
                           {239, 104, 139, 104, 154},
                           {159, 50, 300, 180, 1},
                           {159, 50, 286, 177, 0}};
  for (const Pixel& p : kPixels) {
    SetLight(p.light_x, p.light_y);
    // x % 2 selects the column parity that contains the checked pixel.
    RenderLightPass(uint16_t(p.x % 2));
    EXPECT_EQ(At(p.x, p.y), p.value) << p.x << "," << p.y;
  }
}

TEST_F(LightPassTest, EveryVariantShadesOneParityOfTheWindowAndNothingElse) {
  std::mt19937 random(3);
  for (uint8_t& h : height_) h = uint8_t(random());
  SetLight(200, 60);
  for (ShadeWindowFunction shade : AvailableShadeWindows()) {
    std::fill(back_.begin(), back_.end(), kUntouched);
    // Shade(1) writes only odd columns from 3 and rows 2..190. Shade(0) then adds even columns
    // from 2 on top, and the earlier odd columns stay.
    shade(1);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const bool lit = x >= 3 && x % 2 == 1 && y >= 2 && y <= 190;
        ASSERT_EQ(At(x, y), lit ? LightAt(height_.data(), x, y, 200, 60) : kUntouched)
            << x << "," << y;
      }
    }
    shade(0);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const bool lit = x >= 2 && y >= 2 && y <= 190;
        ASSERT_EQ(At(x, y), lit ? LightAt(height_.data(), x, y, 200, 60) : kUntouched)
            << x << "," << y;
      }
    }
    // The largest value either term pair can give is 254, so no pixel should be 255.
    EXPECT_EQ(std::count(back_.begin(), back_.end(), 255), 0);
  }
}

TEST_F(LightPassTest, NeighboursAtTheEdgesOfTheWindow) {
  std::fill(height_.begin(), height_.end(), 100);
  SetLight(319, 50);
  height_[51 * 320 + 0] = 140;    // right neighbour of (319, 50): first pixel of row 51
  height_[49 * 320 + 318] = 100;  // upper sample of (319, 50) lies up and to the left
  height_[49 * 320 + 319] = 0;    // ... so the pixel straight above does not count
  RenderLightPass(1);
  // gx = 140 - 100 = 40 gives a = 40, so the first term is 87. gy = 100 - 100 = 0 gives b = 0, so
  // the second term is 127.
  EXPECT_EQ(At(319, 50), (127 - 40) + 127);
}

TEST_F(LightPassTest, SteepReliefGivesTheSecondTermOne) {
  std::fill(height_.begin(), height_.end(), 0);
  SetLight(100, 150);
  height_[101 * 320 + 100] = 220;  // below (100, 100): b = |-50 - 220| = 270
  RenderLightPass(0);
  // a = 0 gives 127. b over 127 gives 1, where the first term would give 0.
  EXPECT_EQ(At(100, 100), 127 + 1);
}

}  // namespace
