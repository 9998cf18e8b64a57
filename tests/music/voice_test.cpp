// NoteToPitch, SetPitch, NoteOn and UpdateLevels.
#include <gtest/gtest.h>

#include "music/player_state.h"
#include "music/voice.h"
#include "tests/music/fixture_module.h"
#include "tests/support/player_harness.h"

namespace {

constexpr uint8_t kB6KeyScale = 0x80;  // of kAdditiveInstrument's b6
constexpr uint8_t kB1KeyScale = 0x40;  // of kAdditiveInstrument's b1

// A started player with the test instruments, ready for direct calls.
class VoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.Start(
        FixtureModule().Instrument(1, kAdditiveInstrument).Instrument(2, kFmInstrument).Bytes());
    h.TakeWrites();
  }

  PlayerHarness h;
};

TEST_F(VoiceTest, SetPitchSplitsThePitchIntoBlockAndFNumberAndKeepsTheKeyOn) {
  struct Case {
    int pitch;
    uint8_t a0, b0;
  } cases[] = {
      {0, 0x56, 0x21},                         // F-number 342 (156h), block 0
      {343, 0xAD, 0x22},                       // F-number 685 (2ADh), block 0
      {344, 0x56, 0x25},                       // F-number 342, block 1
      {2713, 0x87, 0x3E},                      // F-number 647 (287h), block 7
      {2714, 0x87, 0x3E},                      // above the range: the top
      {32767, 0x87, 0x3E},  {-1, 0x56, 0x21},  // below the range: pitch 0
      {-32768, 0x56, 0x21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    SetPitch(4, int16_t(c.pitch));
    EXPECT_EQ(h.TakeWrites(), (std::vector<RegisterWrite>{{0xA4, c.a0}, {0xB4, c.b0}}));
  }
}

TEST(NoteToPitch, CountsThreeHundredFortyFourStepsPerOctave) {
  EXPECT_EQ(NoteToPitch(12, 7), 2713);  // the top of the range
  EXPECT_EQ(NoteToPitch(1, 0), 1);
  EXPECT_EQ(NoteToPitch(1, 1), 345);
  EXPECT_EQ(NoteToPitch(10, 3), 3 * 344 + 577 - 342);
  // A channel without a note yet: the bottom of its octave.
  EXPECT_EQ(NoteToPitch(0, 0), 0);
  EXPECT_EQ(NoteToPitch(0, 3), 3 * 344);
}

TEST_F(VoiceTest, UpdateLevelsScalesTheBaseLevelsByTheVolumeCurve) {
  struct Case {
    uint8_t volume, base, level;
  } cases[] = {
      {0, 0, 63},   // silent
      {32, 0, 17},  // strength 46
      {63, 0, 0},   // the base level unchanged
      {63, 25, 25},
      {32, 50, 63},  // attenuation and base together stop at 63
      {1, 2, 62},
      // Volumes above 63 (command 4 takes up to 127) are looked up as 63.
      {64, 9, 9},
      {127, 9, 9},
  };
  h.channel(3).instrument = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << int(c.volume) << " base " << int(c.base));
    h.channel(3).volume = c.volume;
    h.state().carrier_level[3] = c.base;
    h.state().modulator_level[3] = c.base;
    UpdateLevels(3);
    // Channel 3's modulator is at 48h, its carrier at 4Bh; the carrier comes first.
    EXPECT_EQ(h.TakeWrites(), (std::vector<RegisterWrite>{{0x4B, uint8_t(kB6KeyScale | c.level)},
                                                          {0x48, uint8_t(kB1KeyScale | c.level)}}));
    EXPECT_EQ(h.channel(3).volume, c.volume);  // the stored volume stays
  }
}

TEST_F(VoiceTest, UpdateLevelsLeavesTheModulatorUnscaledWhenItOnlyShapesTheCarrier) {
  h.channel(8).instrument = 2;  // connection bit clear
  h.channel(8).volume = 32;
  h.state().carrier_level[8] = 4;
  h.state().modulator_level[8] = 30;
  UpdateLevels(8);
  // Channel 8: modulator 52h, carrier 55h. Key scale bits: b6 40h, b1 C0h.
  EXPECT_EQ(h.TakeWrites(), (std::vector<RegisterWrite>{{0x55, 0x40 | 21}, {0x52, 0xC0 | 30}}));
}

TEST_F(VoiceTest, UpdateLevelsWritesNothingWithoutAnInstrument) {
  h.channel(0).volume = 10;
  UpdateLevels(0);
  EXPECT_TRUE(h.TakeWrites().empty());
}

TEST(NoteOn, WritesSixteenRegistersInOrder) {
  PlayerHarness h;
  h.Start(FixtureModule()
              .Instrument(3, kAdditiveInstrument)
              .Channel(0, 4, 1)
              .Track(1, {{0, Ev{10, 3, 3, 0, 0}}})
              .Bytes());
  h.TakeWrites();
  h.RunInterrupts(6);
  const auto& b = kAdditiveInstrument;
  // Channel 4: modulator slot 29h, carrier 2Ch. Note 10 is F-number 577 (241h).
  const std::vector<RegisterWrite> expected = {
      {0x29, b[0]},
      {0x2C, b[5]},
      {0x49, b[1]},
      {0x4C, b[6]},
      {0x69, b[2]},
      {0x6C, b[7]},
      {0x89, b[3]},
      {0x8C, b[8]},
      {0xE9, b[4]},
      {0xEC, b[9]},
      {0x4C, b[6]},
      {0x49, b[1]},  // volume 63: the base levels with their key scale bits
      {0xC4, b[10]},
      {0xA4, 0x41},
      {0xB4, 0x02},  // key off at the new F-number
      {0xB4, 0x02 | 3 << 2 | 0x20}};
  EXPECT_EQ(h.TakeWrites(), expected);
  EXPECT_EQ(h.state().carrier_level[4], 7);
  EXPECT_EQ(h.state().modulator_level[4], 2);
}

TEST(NoteOn, ANoteWithoutAnInstrumentWritesNothingButTakesTheNote) {
  PlayerHarness h;
  h.Start(FixtureModule().Channel(0, 0, 1).Track(1, {{0, Ev{5, 4, 0, 0, 0}}}).Bytes());
  h.TakeWrites();
  h.RunInterrupts(12);
  EXPECT_TRUE(h.TakeWrites().empty());
  EXPECT_EQ(h.channel(0).note, 5);
  EXPECT_EQ(h.channel(0).octave, 4);
}

TEST(NoteOn, ANoteWithoutAnInstrumentUnderASlideOnlyBendsWithTheKeyOn) {
  PlayerHarness h;
  h.Start(FixtureModule()
              .Instrument(1, kAdditiveInstrument)
              .Channel(0, 0, 1)
              .Track(1, {{0, Ev{1, 4, 1, 0, 0}}, {1, Ev{5, 4, 0, 1, 10}}})
              .Bytes());
  h.RunInterrupts(6);
  h.TakeWrites();
  h.RunInterrupts(6);
  // The row action writes the new note's pitch plus one step, key on, envelope untouched.
  EXPECT_EQ(h.TakeWrites(), (std::vector<RegisterWrite>{{0xA0, uint8_t((432 + 10) & 0xFF)},
                                                        {0xB0, uint8_t(0x20 | 4 << 2 | 1)}}));
}

TEST(NoteOn, AnInstrumentWithoutANoteRewritesTheLevelsAtOnceWithTheOldBaseLevels) {
  PlayerHarness h;
  h.Start(FixtureModule()
              .Instrument(1, kAdditiveInstrument)
              .Instrument(2, kFmInstrument)
              .Channel(0, 2, 1)
              .Track(1, {{0, Ev{1, 4, 1, 4, 20}}, {1, Ev{0, 0, 2, 0, 0}}})
              .Bytes());
  h.RunInterrupts(6);
  EXPECT_EQ(h.channel(2).volume, 20);
  h.TakeWrites();
  h.RunInterrupts(6);
  // Instrument 2's key scale bits and connection bit, volume 63, and the base levels that
  // instrument 1's note stored (carrier 7, modulator 2, the modulator now unscaled).
  EXPECT_EQ(h.TakeWrites(), (std::vector<RegisterWrite>{{0x45, 0x40 | 7}, {0x42, 0xC0 | 2}}));
  EXPECT_EQ(h.channel(2).volume, 63);
  EXPECT_EQ(h.channel(2).instrument, 2);
}

}  // namespace
