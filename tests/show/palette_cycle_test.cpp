// The palette cycling: the gradient, the fade step, the goal colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "intro/intro.h"
#include "intro/intro_state.h"

namespace {

class PaletteCycleTest : public testing::Test {
 protected:
  // Globals are cleared before each test, so no goal or seed carries over between tests.
  PaletteCycleTest() { ClearIntroGlobals(); }
  static std::array<int, 3> Entry(const uint8_t* palette, int index) {
    return {palette[index * 3], palette[index * 3 + 1], palette[index * 3 + 2]};
  }
};

TEST_F(PaletteCycleTest, TargetIsBlackBeforeTheFirstGoal) {
  // Filling with 9 shows that InitTargetPalette writes every one of the 768 bytes.
  std::fill(std::begin(TargetPalette), std::end(TargetPalette), 9);
  InitTargetPalette();
  EXPECT_EQ(std::count(std::begin(TargetPalette), std::end(TargetPalette), 0), 768);
}

TEST_F(PaletteCycleTest, GoalColourGradient) {
  // A fixed seed makes the goal colour the same on every run.
  RandomSeed = 12345;
  NewGoalColour();
  const int r = GoalColour[0], g = GoalColour[1], b = GoalColour[2];
  for (int c : {r, g, b}) EXPECT_LE(c, 62);
  EXPECT_EQ(Entry(TargetPalette, 255), (std::array{r, g, b}));
  EXPECT_EQ(Entry(TargetPalette, 180), (std::array{r / 2, g / 2, b / 2}));
  // Entry 105 + i gets i × goal / 150, using integer division. Entry 180 is i = 75, which halves
  // the goal; for example, 62 becomes 31.
  for (int i = 0; i <= 150; ++i) {
    EXPECT_EQ(Entry(TargetPalette, 105 + i), (std::array{i * r / 150, i * g / 150, i * b / 150}));
  }
  for (int index = 0; index <= 105; ++index)
    EXPECT_EQ(Entry(TargetPalette, index), (std::array{0, 0, 0}));
}

TEST_F(PaletteCycleTest, BlackGoalTurnsTheTargetBlack) {
  std::fill(std::begin(TargetPalette), std::end(TargetPalette), 40);
  GoalColour[0] = GoalColour[1] = GoalColour[2] = 0;
  InitTargetPalette();
  EXPECT_EQ(std::count(std::begin(TargetPalette), std::end(TargetPalette), 0), 768);
}

TEST_F(PaletteCycleTest, FadeStepsTowardsTheTargetNeverPast) {
  struct Case {
    uint8_t current, target, after;
  };
  // Each byte moves one step toward its target and stops on it, so 62 → 0 gives 61 and equal
  // values stay.
  const Case cases[] = {{0, 0, 0},    {5, 5, 5},    {0, 62, 1},  {62, 0, 61},
                        {10, 11, 11}, {11, 10, 10}, {63, 63, 63}};
  uint8_t current[768] = {}, target[768] = {};
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The cases are spaced 100 bytes apart in one palette, so a single FadePaletteStep covers them
    // all. Every other byte is 0 with target 0 and stays 0.
    current[i * 100] = cases[i].current;
    target[i * 100] = cases[i].target;
  }
  FadePaletteStep(current, target);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(current[i * 100], cases[i].after)
        << int(cases[i].current) << "->" << int(cases[i].target);
  }
}

TEST_F(PaletteCycleTest, RandomCoversZeroTo62Evenly) {
  RandomSeed = 1;
  int counts[63] = {};
  // 63 × 400 = 25,200 draws, so each value 0..62 should appear about 400 times, within 100.
  for (int i = 0; i < 63 * 400; ++i) {
    const uint16_t value = Random(63);
    ASSERT_LT(value, 63);
    ++counts[value];
  }
  for (int count : counts) EXPECT_NEAR(count, 400, 100);
}

}  // namespace
