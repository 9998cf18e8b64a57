// The embedded module, byte for byte: every fixed value of its header, its
// track table and its instruments, and the rules its tracks keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "music/module_image.h"
#include "tests/module/module_reader.h"

namespace {

// Checks the embedded module against fixed offsets of its layout: 26 instrument blocks of 34 bytes
// from offset 48, the song length at 932, the pattern count less one at 933, the order list at 934
// and the track table at 1072. The stored tracks are walked once per test by the separate reader,
// and the tests then check their numbers, their events and their use by the played patterns. The
// image must also match the module file that the build leaves on disk.
constexpr size_t kLength = 2623;

// Copies `count` bytes from `offset`; callers keep offset plus count within the 2,623 bytes.
std::vector<uint8_t> Bytes(size_t offset, size_t count) {
  return std::vector<uint8_t>(ModuleImage + offset, ModuleImage + offset + count);
}

TEST(ModuleImage, HasItsLengthAndMatchesTheFileLeftInTheBuild) {
  EXPECT_EQ(ModuleImageLength, kLength);
  std::ifstream file(KORCHID_MODULE_FILE, std::ios::binary);
  ASSERT_TRUE(file) << KORCHID_MODULE_FILE;
  std::vector<uint8_t> on_disk((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
  EXPECT_EQ(on_disk, Bytes(0, kLength));
}

TEST(ModuleImage, SongNameAndAuthorAreZero) {
  EXPECT_EQ(Bytes(0, 48), std::vector<uint8_t>(48, 0));
}

TEST(ModuleImage, EveryInstrumentIsUnnamed) {
  const std::string unnamed = "unnamed";
  // A name field is "unnamed" followed by 0xFF filler up to its 23 bytes.
  std::vector<uint8_t> name(23, 0xFF);
  std::copy(unnamed.begin(), unnamed.end(), name.begin());
  for (int instrument = 1; instrument <= 26; ++instrument) {
    // Instrument n starts at 48 + 34 × (n − 1); 26 blocks end at offset 932, where the song length
    // lies.
    EXPECT_EQ(Bytes(48 + 34 * (instrument - 1), 23), name) << "instrument " << instrument;
  }
}

TEST(ModuleImage, InstrumentRegisterBytes) {
  using Registers = std::array<uint8_t, 11>;
  const Registers bell = {0x22, 0x08, 0xF4, 0xF4, 0x01, 0x42, 0x08, 0xF4, 0xF5, 0x00, 0x01};
  const Registers pad = {0xE0, 0x08, 0x21, 0xF5, 0x03, 0xC0, 0x08, 0x21, 0xF4, 0x02, 0x01};
  const std::array<Registers, 9> expected = {{
      bell,
      bell,
      bell,
      pad,
      pad,
      {0xF1, 0x08, 0x40, 0xF3, 0x02, 0xE1, 0x10, 0x30, 0xF4, 0x03, 0x01},
      {0xC1, 0x08, 0xF6, 0x84, 0x03, 0xE0, 0x08, 0xF6, 0x84, 0x02, 0x01},
      {0xC2, 0x08, 0xF6, 0x84, 0x03, 0xE1, 0x08, 0xF6, 0x84, 0x03, 0x03},
      {0xC0, 0x00, 0xFF, 0x56, 0x00, 0x30, 0x08, 0xF0, 0xF4, 0x00, 0x04},
  }};
  for (int instrument = 1; instrument <= 26; ++instrument) {
    std::vector<uint8_t> want(11, 0);
    if (instrument <= 9)
      want.assign(expected[instrument - 1].begin(), expected[instrument - 1].end());
    // The 11 register bytes follow the 23-byte name, at 71 + 34 × (n − 1); instruments 10 to 26
    // must be all zero.
    EXPECT_EQ(Bytes(71 + 34 * (instrument - 1), 11), want) << "instrument " << instrument;
  }
}

TEST(ModuleImage, SongLengthPatternCountAndOrderList) {
  // Song length 12, with byte 933 holding the pattern count less one, so six patterns (0 to 5).
  EXPECT_EQ(ModuleImage[932], 12);
  EXPECT_EQ(ModuleImage[933], 5);
  const uint8_t listed[] = {1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4, 5, 5};
  std::vector<uint8_t> orders(128, 0);
  std::copy(std::begin(listed), std::end(listed), orders.begin());
  // The order list has 128 entries: the 13 listed ones, then 255 in entries 13 to 50, and 0 in the
  // rest.
  std::fill(orders.begin() + 13, orders.begin() + 13 + 38, 255);
  EXPECT_EQ(Bytes(934, 128), orders);
}

TEST(ModuleImage, IdentificationAndVersion) {
  EXPECT_EQ(Bytes(1062, 9),
            (std::vector<uint8_t>{0x3C, 0x6F, 0xEF, 0x51, 0x55, 0xEE, 0x52, 0x6F, 0x52}));
  EXPECT_EQ(ModuleImage[1071], 0x11);
}

TEST(ModuleImage, TrackTable) {
  const std::vector<std::vector<uint16_t>> table = {
      {0, 1, 2, 2, 2, 2, 6, 7, 8},          {9, 10, 11, 2, 2, 2, 15, 16, 17},
      {18, 19, 2, 2, 2, 23, 2, 2, 26},      {27, 28, 29, 30, 31, 23, 33, 34, 26},
      {36, 37, 38, 39, 40, 41, 42, 43, 44}, {45, 46, 47, 48, 49, 50, 51, 52, 53},
  };
  for (int pattern = 0; pattern < 6; ++pattern) {
    // Each pattern row of the table is nine words, channel 0 first; track 2 fills channels that
    // play nothing.
    EXPECT_EQ(PatternTracks(ModuleImage, pattern), table[pattern]) << "pattern " << pattern;
  }
}

class StoredTracks : public ::testing::Test {
 protected:
  void SetUp() override {
    // Walking must reach every stream without error, or no test of this fixture goes on.
    walked_ = WalkTracks(ModuleImage, kLength);
    ASSERT_EQ(walked_.error, "");
  }

  const ModuleTrack* Find(uint16_t number) const {
    for (const ModuleTrack& track : walked_.tracks) {
      if (track.number == number) return &track;
    }
    return nullptr;
  }

  static std::set<uint16_t> PatternZeroTracks() {
    std::vector<uint16_t> tracks = PatternTracks(ModuleImage, 0);
    return {tracks.begin(), tracks.end()};
  }

  WalkedTracks walked_;
};

TEST_F(StoredTracks, CountNumbersAndEnd) {
  // With six patterns, the track count lies at 1072 + 18 × 6 = 1180: 41 tracks, the first of them
  // numbered 0.
  EXPECT_EQ(ReadWord(ModuleImage, 1180), 41);
  EXPECT_EQ(ReadWord(ModuleImage, 1182), 0);
  std::vector<uint16_t> numbers = {0, 1, 2};
  for (uint16_t n : {6, 7, 8, 9, 10, 11, 15, 16, 17, 18, 19, 23, 26, 27, 28, 29, 30, 31, 33, 34}) {
    numbers.push_back(n);
  }
  for (uint16_t n = 36; n <= 53; ++n) numbers.push_back(n);
  std::vector<uint16_t> stored;
  for (const ModuleTrack& track : walked_.tracks) stored.push_back(track.number);
  EXPECT_EQ(stored, numbers);
  ASSERT_FALSE(walked_.tracks.empty());
  // The last stream must end exactly at the module's end, so no bytes follow the tracks.
  EXPECT_EQ(walked_.tracks.back().stream_end, kLength);
}

TEST_F(StoredTracks, TrackTwoIsOneSkipOfSixtyFourRows) {
  const ModuleTrack* empty = Find(2);
  ASSERT_NE(empty, nullptr);
  ASSERT_EQ(empty->stream_end - empty->stream_start, 1u);
  // A single byte 0xC0 is a skip of 0x40 = 64 rows, so track 2 has no events.
  EXPECT_EQ(ModuleImage[empty->stream_start], 0xC0);
}

TEST_F(StoredTracks, OnlyPatternZeroChangesSpeedAndTimerRate) {
  const ModuleTrack* first = Find(0);
  const ModuleTrack* second = Find(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  struct Want {
    const ModuleTrack* track;
    uint8_t parameter;
  };
  // Tracks 0 and 1 must each start with command 7 on row 0, with parameters 2 and 0.
  for (const Want& want : {Want{first, 2}, Want{second, 0}}) {
    ASSERT_FALSE(want.track->events.empty());
    const ModuleEvent& e = want.track->events.front();
    EXPECT_EQ(e.row, 0) << "track " << want.track->number;
    EXPECT_EQ(e.command, 7) << "track " << want.track->number;
    EXPECT_EQ(e.parameter, want.parameter) << "track " << want.track->number;
  }
  const std::set<uint16_t> pattern_zero = PatternZeroTracks();
  int other_commands = 0;
  for (const ModuleTrack& track : walked_.tracks) {
    for (const ModuleEvent& e : track.events) {
      if (e.command == 0) continue;
      ++other_commands;
      EXPECT_TRUE(pattern_zero.count(track.number))
          << "command " << int(e.command) << " in track " << track.number << " row " << e.row;
    }
  }
  // Exactly those two events have a nonzero command in the whole module.
  EXPECT_EQ(other_commands, 2);
}

TEST_F(StoredTracks, NotesAreNaturalsInOctavesTwoToFiveWithAnInstrument) {
  // Note numbers allowed here; a note of 0 starts nothing, and only its instrument is checked.
  const std::set<uint8_t> naturals = {1, 3, 5, 6, 8, 10, 12};
  for (const ModuleTrack& track : walked_.tracks) {
    for (const ModuleEvent& e : track.events) {
      SCOPED_TRACE("track " + std::to_string(track.number) + " row " + std::to_string(e.row));
      if (e.instrument != 0) {
        EXPECT_GE(e.instrument, 1);
        EXPECT_LE(e.instrument, 9);
      }
      if (e.note == 0) continue;
      EXPECT_TRUE(naturals.count(e.note)) << "note " << int(e.note);
      EXPECT_GE(e.octave, 2);
      EXPECT_LE(e.octave, 5);
      EXPECT_NE(e.instrument, 0);
    }
  }
}

// A channel that the track table gives a track other than the empty one must
// sound in every played pattern.
TEST_F(StoredTracks, EveryPlayedTrackButTheEmptyOneStartsNotes) {
  // Only the first song-length positions of the order list are played; each names a pattern whose
  // tracks are looked up.
  for (int position = 0; position < ModuleImage[932]; ++position) {
    const int pattern = ModuleImage[934 + position];
    for (uint16_t number : PatternTracks(ModuleImage, pattern)) {
      if (number == 2) continue;
      const ModuleTrack* track = Find(number);
      ASSERT_NE(track, nullptr) << "pattern " << pattern << " names unstored track " << number;
      EXPECT_TRUE(
          std::any_of(track->events.begin(), track->events.end(),
                      [](const ModuleEvent& e) { return e.note != 0 && e.instrument != 0; }))
          << "track " << number << " of pattern " << pattern << " starts no note";
    }
  }
}

}  // namespace
