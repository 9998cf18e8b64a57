// Focused checks of the chip: cheap tests that point at the part that broke.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "opl2/chip.h"
#include "opl2/tables.h"
#include "tests/opl2/stream_render.h"

namespace opl2::testing {
namespace {

using Writes = std::vector<std::pair<uint8_t, uint8_t>>;

void Apply(Chip& chip, const Writes& writes) {
  for (auto [reg, value] : writes) chip.Write(reg, value);
}

std::vector<int16_t> Generate(Chip& chip, size_t count) {
  std::vector<int16_t> out(count);
  chip.Generate(out.data(), count);
  return out;
}

// One sine carrier on channel 0 (slot 3), modulator silent: F-number 577, block 4, AR 15,
// sustained at full level, RR 5.
const Writes kSineNote = {{0x01, 0x20}, {0x20, 0x01}, {0x40, 0x3F}, {0x23, 0x21}, {0x43, 0x00},
                          {0x63, 0xF0}, {0x83, 0x05}, {0xA0, 0x41}, {0xB0, 0x32}};

TEST(Opl2Tables, RomsFollowTheirFormulas) {
  for (int j = 0; j < 256; ++j) {
    EXPECT_EQ(tables::kLogSin[j], std::lround(-std::log2(std::sin((j + 0.5) * M_PI / 512)) * 256))
        << j;
    EXPECT_EQ(tables::kExp[j], std::lround((std::exp2(j / 256.0) - 1) * 1024)) << j;
  }
  EXPECT_EQ(tables::kLogSin[0], 2137);
  EXPECT_EQ(tables::kLogSin[9], 1050);
  EXPECT_EQ(tables::kExp[255], 1018);
}

TEST(Opl2Chip, FirstSamplesOfASineNote) {
  // Sample 0 is the key-on sample and still shows the old state; the phase index then
  // advances 4616 / 512 per sample.
  Chip chip;
  Apply(chip, kSineNote);
  EXPECT_EQ(Generate(chip, 14), (std::vector<int16_t>{0, 238, 463, 686, 906, 1124, 1340, 1548, 1760,
                                                      1960, 2152, 2344, 2520, 2696}));
  Chip pre_dac;
  Apply(pre_dac, kSineNote);
  std::vector<int16_t> sums(14);
  pre_dac.GeneratePreDac(sums.data(), sums.size());
  EXPECT_EQ(sums, (std::vector<int16_t>{0, 238, 463, 686, 906, 1126, 1342, 1550, 1760, 1961, 2156,
                                        2344, 2522, 2700}));
}

TEST(Opl2Chip, AttackFollowsTheEnvelopeTimer) {
  // AR 12 at block 4 without KSR: effective rate h = 12, lo = 2.
  Chip chip;
  Apply(chip, {{0x23, 0x01}, {0x63, 0xC0}, {0xA0, 0x41}, {0xB0, 0x32}});
  std::vector<int> levels;
  for (int i = 0; i < 14; ++i) {
    Generate(chip, 1);
    levels.push_back(chip.EnvelopeLevel(3));
  }
  EXPECT_EQ(levels, (std::vector<int>{511, 511, 447, 391, 342, 342, 299, 261, 228, 228, 199, 174,
                                      152, 152}));
}

TEST(Opl2Chip, ReleaseStepsOnTheTimersLowestSetBit) {
  // RR 5 at block 4: one unit whenever the envelope timer's lowest set bit gives h + z = 12,
  // plus the extra steps of lo = 2 at h + z = 13.
  Chip chip;
  Apply(chip, kSineNote);
  Generate(chip, 24858);
  chip.Write(0xB0, 0x12);  // key off
  std::vector<int> rises;
  for (int sample = 24858; rises.size() < 8 && sample < 27000; ++sample) {
    const int before = chip.EnvelopeLevel(3);
    Generate(chip, 1);
    if (chip.EnvelopeLevel(3) != before) rises.push_back(sample);
  }
  EXPECT_EQ(rises, (std::vector<int>{24960, 25216, 25344, 25472, 25728, 25856, 25984, 26240}));
}

TEST(Opl2Chip, DacKeepsTenSignificantBits) {
  const std::pair<int32_t, int16_t> cases[] = {
      {0, 0},       {511, 511},     {-512, -512},   {-513, -514},     {1126, 1124},
      {2156, 2152}, {32767, 32704}, {40000, 32704}, {-32768, -32768}, {-40000, -32768},
  };
  for (auto [sum, dac] : cases) EXPECT_EQ(Chip::Dac(sum), dac) << sum;
}

TEST(Opl2Chip, WaveformSelectIsGatedAtWriteTime) {
  struct Case {
    const char* what;
    Writes writes;
    uint8_t stored;
    bool negative_half;  // a sine still shows its negative half-wave
  };
  const Case cases[] = {
      {"enabled", {{0x01, 0x20}, {0xE3, 0x02}}, 2, false},
      {"stays after the enable is cleared", {{0x01, 0x20}, {0xE3, 0x02}, {0x01, 0x00}}, 2, false},
      {"dropped while disabled", {{0x01, 0x00}, {0xE3, 0x02}}, 0, true},
      {"not kept for later", {{0x01, 0x00}, {0xE3, 0x02}, {0x01, 0x20}}, 0, true},
  };
  for (const Case& c : cases) {
    Chip chip;
    Apply(chip, kSineNote);
    Apply(chip, c.writes);
    EXPECT_EQ(chip.Register(0xE3), c.stored) << c.what;
    const std::vector<int16_t> out = Generate(chip, 2000);
    EXPECT_EQ(*std::min_element(out.begin(), out.end()) < -1000, c.negative_half) << c.what;
  }
}

TEST(Opl2Chip, PresenceTestFindsTimerOneIdle) {
  Chip chip;
  chip.Write(0x02, 0x01);  // timer 1 preset, not started
  EXPECT_EQ(chip.ReadStatus() & Chip::kStatusTimer1, 0);
  Generate(chip, 5000);
  EXPECT_EQ(chip.ReadStatus(), 0);
}

TEST(Opl2Chip, TimersRaiseTheirFlagsOnOverflow) {
  struct Case {
    const char* what;
    size_t overflow_sample;  // the status changes once this many samples are made
    uint8_t preset_reg, preset, control, status;
  };
  const Case cases[] = {
      {"timer 1, 16 counts of 4 samples", 64, 0x02, 0xF0, 0x01, 0xC0},
      {"timer 1, 256 counts", 1024, 0x02, 0x00, 0x01, 0xC0},
      {"timer 2, 16 counts of 16 samples", 256, 0x03, 0xF0, 0x02, 0xA0},
      {"timer 1 masked", 64, 0x02, 0xF0, 0x41, 0x00},
  };
  for (const Case& c : cases) {
    Chip chip;
    chip.Write(c.preset_reg, c.preset);
    chip.Write(0x04, c.control);
    Generate(chip, c.overflow_sample - 1);
    EXPECT_EQ(chip.ReadStatus(), 0) << c.what;
    Generate(chip, 1);
    EXPECT_EQ(chip.ReadStatus(), c.status) << c.what;
  }
}

TEST(Opl2Chip, IrqResetClearsTheFlagsWhileTheTimerRuns) {
  Chip chip;
  chip.Write(0x02, 0xF0);
  chip.Write(0x04, 0x01);
  Generate(chip, 64);
  ASSERT_EQ(chip.ReadStatus(), 0xC0);
  chip.Write(0x04, 0x80);
  EXPECT_EQ(chip.ReadStatus(), 0);
  Generate(chip, 63);  // reloaded from the preset: 16 more counts
  EXPECT_EQ(chip.ReadStatus(), 0);
  Generate(chip, 1);
  EXPECT_EQ(chip.ReadStatus(), 0xC0);
}

TEST(Opl2Chip, ResetReturnsToTheStartState) {
  std::string error;
  const std::vector<int16_t> fresh =
      RenderStreamFile(DataPath("streams/16_nine_channels.txt"), error);
  ASSERT_TRUE(error.empty()) << error;

  Chip chip;
  Apply(chip, kSineNote);
  chip.Write(0x02, 0xF0);
  chip.Write(0x04, 0x01);
  Generate(chip, 3000);
  chip.Reset();
  EXPECT_EQ(chip.ReadStatus(), 0);
  EXPECT_EQ(chip.Register(0xB0), 0);
  for (int slot = 0; slot < 18; ++slot) EXPECT_EQ(chip.EnvelopeLevel(slot), 511);
  EXPECT_TRUE(RenderStreamFile(DataPath("streams/16_nine_channels.txt"), error, chip) == fresh)
      << error;
}

// The meters' query: the carrier's envelope plus total level, and the modulator's too only
// when the connection adds the two. Channel 4 uses the second row of operator offsets.
TEST(Opl2Chip, ChannelAttenuationIsTheLoudestAudibleOperator) {
  struct Case {
    const char* what;
    uint8_t connection;                      // C4h
    uint8_t modulator_level, carrier_level;  // 49h, 4Ch: TL in 0.75 dB steps
    int attenuation;
  };
  const Case cases[] = {
      {"FM: the carrier alone", 0x00, 0x00, 0x10, 4 * 0x10},
      {"additive: the louder modulator", 0x01, 0x08, 0x10, 4 * 0x08},
      {"additive: the louder carrier", 0x01, 0x20, 0x04, 4 * 0x04},
      {"key-scale bits do not count", 0x00, 0x00, 0xC0 | 0x02, 4 * 0x02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Chip chip;
    // Both operators attack at once and hold (EGT) at full level.
    Apply(chip, {{0x29, 0x21},
                 {0x2C, 0x21},
                 {0x69, 0xF0},
                 {0x6C, 0xF0},
                 {0x49, c.modulator_level},
                 {0x4C, c.carrier_level},
                 {0xC4, c.connection},
                 {0xA4, 0x41},
                 {0xB4, 0x32}});
    Generate(chip, 64);
    ASSERT_EQ(chip.EnvelopeLevel(7), 0);  // slots in register offset order: 09h, 0Ch
    ASSERT_EQ(chip.EnvelopeLevel(10), 0);
    EXPECT_EQ(chip.ChannelAttenuation(4), c.attenuation);
    EXPECT_EQ(chip.ChannelAttenuation(0), 511) << "a channel never keyed on is silent";
  }
}

}  // namespace
}  // namespace opl2::testing
