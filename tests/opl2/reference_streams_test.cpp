// Every reference stream, rendered and compared with the real chip's output sample for sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/opl2/stream_render.h"

namespace opl2::testing {
namespace {

// Each name is used for streams/NAME.txt, for expected/NAME.s16 and as the test's name, so it must
// be unique and made only of letters, digits and underscores.
const char* const kStreams[] = {
    "01_sine_basic",
    "02_waveforms_wse_on",
    "03_waveforms_wse_off",
    "03b_waveforms_wse_off_sine",
    "04_multipliers",
    "05_feedback",
    "06_connection",
    "07_ksl_tl",
    "08_ksr",
    "09_attack_rates",
    "10_decay_sustain",
    "11_release_egtype",
    "12_keyon_retrigger",
    "13_pitch_slides",
    "14_tremolo",
    "15_vibrato",
    "16_nine_channels",
    "17_reset_sequence",
    "18_inst_1to3",
    "19_inst_4to5",
    "20_inst_6",
    "21_inst_7",
    "22_inst_8",
    "23_inst_9",
    "24_clip_nine_full",
};

class ReferenceStream : public ::testing::TestWithParam<const char*> {};

TEST_P(ReferenceStream, MatchesTheChipSampleForSample) {
  // Each case renders through a fresh chip in its start state, so no case depends on another.
  const std::string name = GetParam();
  std::string error;
  const std::vector<int16_t> rendered =
      RenderStreamFile(DataPath("streams/" + name + ".txt"), error);
  // The message has the form "path:line: message".
  ASSERT_TRUE(error.empty()) << error;
  const std::vector<int16_t> expected = ReadSamples(DataPath("expected/" + name + ".s16"));
  // If the reference file is missing or empty and the stream gives no samples either, the sizes
  // match and no sample differs; this check keeps that case from passing.
  ASSERT_FALSE(expected.empty());
  // Equal sizes keep expected[i] in range in the loop below.
  ASSERT_EQ(rendered.size(), expected.size());

  // first starts past the end. The message below is built only when the check fails, so it reads
  // rendered[first] only after a differing sample has set it.
  size_t first = rendered.size(), differing = 0;
  int largest = 0;
  for (size_t i = 0; i < rendered.size(); ++i) {
    if (rendered[i] == expected[i]) continue;
    first = std::min(first, i);
    ++differing;
    // The difference is taken in int because it can reach 65535 (32767 - -32768), which int16_t
    // cannot hold.
    largest = std::max(largest, std::abs(int(rendered[i]) - int(expected[i])));
  }
  EXPECT_EQ(differing, 0u) << "first differing sample " << first << " (got " << rendered[first]
                           << ", expected " << expected[first] << "), largest difference "
                           << largest;
}

INSTANTIATE_TEST_SUITE_P(Opl2, ReferenceStream, ::testing::ValuesIn(kStreams),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // The test is named after its stream, for example .../05_feedback.
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace opl2::testing
