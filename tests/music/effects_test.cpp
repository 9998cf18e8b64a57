// The effect commands, each played from a fixture module at speed 6.
#include <gtest/gtest.h>

#include "music/player_state.h"
#include "music/voice.h"
#include "tests/music/fixture_module.h"
#include "tests/support/player_harness.h"

namespace {

// Channel 0 plays the given rows; every other channel is empty.
std::vector<uint8_t> ChannelZero(const TrackRows& rows) {
  return FixtureModule().Instrument(1, kAdditiveInstrument).Channel(0, 0, 1).Track(1, rows).Bytes();
}

class EffectsTest : public ::testing::Test {
 protected:
  // Starts the module and plays up to and including the row tick of row `row`.
  void PlayThroughRowTick(const std::vector<uint8_t>& module, int row) {
    h.Start(module);
    h.TakeWrites();
    h.RunInterrupts(6 + 6 * row);
  }
  std::vector<int> Pitches() { return h.TakePitches(0); }

  PlayerHarness h;
};

TEST_F(EffectsTest, SlideUpStopsAtTheTopOfTheRangeAndStaysThere) {
  // Note 11 in octave 7 is pitch 2677; steps of 20.
  PlayThroughRowTick(ChannelZero({{0, Ev{11, 7, 1, 1, 20}}}), 0);
  // The row action writes the first step, then NoteOn the plain note over it.
  EXPECT_EQ(Pitches(), (std::vector<int>{2697, 2677}));
  EXPECT_EQ(int(h.channel(0).pitch_offset), 20);
  h.RunInterrupts(5);
  EXPECT_EQ(Pitches(), (std::vector<int>{2713, 2713, 2713, 2713, 2713}));
  EXPECT_EQ(int(h.channel(0).pitch_offset), 2713 - 2677);
}

TEST_F(EffectsTest, SlideDownStopsAtZeroAndASlideUpAfterwardsStartsFromZero) {
  PlayThroughRowTick(ChannelZero({{0, Ev{2, 0, 1, 2, 9}}, {1, Ev{0, 0, 0, 1, 4}}}), 0);
  // Note 2 in octave 0 is pitch 21.
  EXPECT_EQ(Pitches(), (std::vector<int>{12, 21}));
  h.RunInterrupts(5);
  EXPECT_EQ(Pitches(), (std::vector<int>{3, 0, 0, 0, 0}));
  EXPECT_EQ(int(h.channel(0).pitch_offset), -21);
  h.RunInterrupts(3);
  EXPECT_EQ(Pitches(), (std::vector<int>{4, 8, 12}));
}

TEST_F(EffectsTest, PortamentoLandsExactlyOnItsTargetFromEitherSide) {
  struct Case {
    Ev start, glide;
    std::vector<int> pitches;
  } cases[] = {
      // From note 1 octave 4 (1377) up to note 3 octave 4 (1419) at 30 per tick.
      {Ev{1, 4, 1, 0, 0}, Ev{3, 4, 0, 8, 30}, {1407, 1419, 1419, 1419, 1419, 1419}},
      // Down from note 3 octave 4 to note 1 octave 4 at 100 per tick.
      {Ev{3, 4, 1, 0, 0}, Ev{1, 4, 0, 8, 100}, {1377, 1377, 1377, 1377, 1377, 1377}},
      // From note 12 octave 5 (2025) to a target far below, at 127 per tick.
      {Ev{12, 5, 1, 0, 0}, Ev{1, 2, 0, 8, 127}, {1898, 1771, 1644, 1517, 1390, 1263}},
  };
  for (const Case& c : cases) {
    PlayerHarness local;
    local.Start(ChannelZero({{0, c.start}, {1, c.glide}}));
    local.RunInterrupts(11);  // row 0 and its ticks
    local.TakePitches(0);
    local.RunInterrupts(6);  // row 1 and its ticks
    EXPECT_EQ(local.TakePitches(0), c.pitches);
    // The note stays the old one; the offset carries the glide.
    EXPECT_EQ(local.channel(0).note, c.start.note);
  }
}

TEST_F(EffectsTest, PortamentoWithoutParameterGoesOnAtTheLastNonzeroParameter) {
  // Command 4 with 40 sets the volume and, being nonzero, the portamento speed.
  PlayThroughRowTick(ChannelZero({{0, Ev{1, 4, 1, 4, 40}}, {1, Ev{1, 5, 0, 8, 0}}}), 1);
  EXPECT_EQ(Pitches(), (std::vector<int>{1377, 1417}));
  h.RunInterrupts(2);
  EXPECT_EQ(Pitches(), (std::vector<int>{1457, 1497}));
  EXPECT_EQ(int(h.channel(0).portamento_target), 1721);
}

TEST_F(EffectsTest, ArpeggioCyclesThroughTheNoteAndItsTwoRaises) {
  // 47 on note 10 octave 3: note 10 octave 3, note 2 octave 4, note 5 octave 4, ...
  PlayThroughRowTick(ChannelZero({{0, Ev{10, 3, 1, 0, 47}}}), 0);
  Pitches();
  h.RunInterrupts(5);
  EXPECT_EQ(Pitches(), (std::vector<int>{NoteToPitch(10, 3), NoteToPitch(2, 4), NoteToPitch(5, 4),
                                         NoteToPitch(10, 3), NoteToPitch(2, 4)}));
}

TEST_F(EffectsTest, ArpeggioAboveTheTopOctaveHoldsTheTopNote) {
  PlayThroughRowTick(ChannelZero({{0, Ev{12, 7, 1, 0, 5}}}), 0);
  Pitches();
  h.RunInterrupts(5);
  EXPECT_EQ(Pitches(), (std::vector<int>(5, 2713)));
}

TEST_F(EffectsTest, ArpeggioWithParameterZeroWritesNothing) {
  PlayThroughRowTick(ChannelZero({{0, Ev{12, 7, 1, 0, 0}}}), 0);
  h.TakeWrites();
  h.RunInterrupts(5);
  EXPECT_TRUE(h.TakeWrites().empty());
}

TEST_F(EffectsTest, CommandSevenSetsTheTimerDivisorOrTheSpeed) {
  struct Case {
    uint8_t parameter;
    uint32_t divisor;
  } cases[] = {{50, 23863}, {32, 37286}, {127, 9395}, {0, 65535}};
  for (const Case& c : cases) {
    PlayerHarness local;
    local.Start(ChannelZero({{0, Ev{0, 0, 0, 7, c.parameter}}}));
    local.RunInterrupts(6);
    EXPECT_EQ(local.machine.timer_divisor(), c.divisor) << int(c.parameter);
    const std::string low = "pit " + std::string(1, "0123456789ABCDEF"[c.divisor >> 4 & 15]) +
                            "0123456789ABCDEF"[c.divisor & 15];
    EXPECT_EQ(local.events.end()[-2], low);
    EXPECT_EQ(local.state().speed, 6);
  }
}

TEST_F(EffectsTest, CommandSevenBelowThirtyTwoMakesTheCurrentRowLastTheNewSpeed) {
  PlayThroughRowTick(ChannelZero({{0, Ev{0, 0, 0, 7, 3}}, {1, Ev{1, 4, 1, 0, 0}}}), 0);
  EXPECT_EQ(h.state().speed, 3);
  EXPECT_EQ(h.machine.timer_divisor(), 23863u);
  h.RunInterrupts(2);
  EXPECT_EQ(h.state().row, 1);
  EXPECT_TRUE(Pitches().empty());
  h.RunInterrupts(1);
  EXPECT_EQ(Pitches(), (std::vector<int>{1377}));
}

TEST_F(EffectsTest, CommandNineSetsAndClearsTheDepthBitsOfRegisterBD) {
  PlayThroughRowTick(ChannelZero({{0, Ev{0, 0, 0, 9, 11}},
                                  {1, Ev{0, 0, 0, 9, 1}},
                                  {2, Ev{0, 0, 0, 9, 10}},
                                  {3, Ev{0, 0, 0, 9, 0}}}),
                     0);
  EXPECT_EQ(h.TakeWrites(), (std::vector<RegisterWrite>{{0xBD, 0x40}}));
  for (uint8_t expected : {0xC0, 0x80, 0x00}) {
    h.RunInterrupts(6);
    EXPECT_EQ(h.TakeWrites(), (std::vector<RegisterWrite>{{0xBD, expected}}));
  }
  EXPECT_EQ(DepthShadow, 0);
}

TEST_F(EffectsTest, CommandNineVolumeSlidesActOnTheRowTickAndEveryTickAfter) {
  struct Case {
    uint8_t start_volume, parameter, after_row_tick, after_row;
  } cases[] = {
      {40, 21, 41, 46},   // 9/2x: up by units on every tick
      {40, 33, 37, 22},   // 9/3x: down
      {60, 29, 63, 63},   // up stops at 63
      {10, 34, 6, 0},     // down stops at 0
      {40, 45, 45, 45},   // 9/4x: fine up, row tick only
      {40, 55, 35, 35},   // 9/5x: fine down
      {40, 65, 40, 40},   // 9/6x: nothing
      {40, 105, 40, 40},  // parameters 100 to 127: nothing
      {100, 32, 98, 88},  // from a volume above 63, as command 4 set it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.parameter));
    PlayerHarness local;
    local.Start(
        ChannelZero({{0, Ev{1, 4, 1, 4, c.start_volume}}, {1, Ev{0, 0, 0, 9, c.parameter}}}));
    local.RunInterrupts(12);
    EXPECT_EQ(local.channel(0).volume, c.after_row_tick);
    local.RunInterrupts(5);
    EXPECT_EQ(local.channel(0).volume, c.after_row);
  }
}

TEST_F(EffectsTest, CommandThreeReplacesTheBaseLevelsOfTheNoteItStarts) {
  struct Case {
    uint8_t parameter, carrier, modulator;
  } cases[] = {
      {90, 0, 2},  // tens 9: carrier 0; units 0: the instrument's modulator level
      {12, 56, 49}, {7, 7, 14}, {105, 7, 2},  // parameters 100 to 127: the instrument's own levels
      {127, 7, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.parameter));
    PlayerHarness local;
    local.Start(ChannelZero({{0, Ev{1, 4, 1, 3, c.parameter}}}));
    local.RunInterrupts(6);
    EXPECT_EQ(local.state().carrier_level[0], c.carrier);
    EXPECT_EQ(local.state().modulator_level[0], c.modulator);
    const auto writes = local.TakeWrites();
    ASSERT_EQ(writes.size(), 256u + 16u);  // the reset, then NoteOn
    // NoteOn's level writes at volume 63 carry the new levels.
    EXPECT_EQ(writes[256 + 10], (RegisterWrite{0x43, uint8_t(0x80 | c.carrier)}));
    EXPECT_EQ(writes[256 + 11], (RegisterWrite{0x40, uint8_t(0x40 | c.modulator)}));
  }
}

TEST_F(EffectsTest, APitchCommandOnAChannelWithoutANoteStartsFromTheBottomOfItsOctave) {
  PlayThroughRowTick(ChannelZero({{0, Ev{0, 0, 0, 1, 10}}}), 0);
  EXPECT_EQ(Pitches(), (std::vector<int>{10}));
}

}  // namespace
