// The check that a module from outside is safe to play.
#include <gtest/gtest.h>

#include <functional>

#include "music/module_check.h"
#include "tests/music/fixture_module.h"

namespace {

// One pattern; track 0 (a 64-row skip) and track 1 (an event on row 0, then 63 empty rows).
// Track table 1072-1089, track count 1090, track 0's number 1092 and stream 1094,
// track 1's number 1095 and event 1097-1099, its skip 1100; 1,101 bytes.
std::vector<uint8_t> Base(const Ev& event = Ev{1, 4, 1, 0, 0}) {
  // Instrument 1 is given distinct register bytes, and channel 0 of pattern 0 plays track 1.
  return FixtureModule()
      .Instrument(1, kAdditiveInstrument)
      .Channel(0, 0, 1)
      .Track(1, {{0, event}})
      .Bytes();
}

// Stores the value low byte first, as the module's 16-bit fields are read.
void SetWord(std::vector<uint8_t>& m, size_t offset, uint16_t value) {
  m[offset] = uint8_t(value & 0xFF);
  m[offset + 1] = uint8_t(value >> 8);
}

// The 0xEEEE filler shows any entry the check leaves unwritten. There are 576 entries, for track
// numbers 0 to 575. Track 2 is not stored and is set to 0, while each stored track reports the
// offset of its first stream byte.
TEST(CheckModule, PassesAWellFormedModuleAndReportsWhereItsTracksStart) {
  const std::vector<uint8_t> m = Base();
  ASSERT_EQ(m.size(), 1101u);
  std::vector<uint16_t> track_start(576, 0xEEEE);
  const ModuleVerdict verdict = CheckModule(m.data(), m.size(), track_start.data());
  EXPECT_TRUE(verdict.ok) << verdict.limit;
  EXPECT_EQ(track_start[0], 1094);
  EXPECT_EQ(track_start[1], 1097);
  EXPECT_EQ(track_start[2], 0);
}

// The song length is at 932, the pattern count field at 933, and order entries from 934. Byte 935
// is position 1, which lies past the length of 1, so it is never read.
TEST(CheckModule, PassesWhatThePlayerNeverReads) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> change;
  } cases[] = {
      {"an order entry past the song length", [](auto& m) { m[935] = 200; }},
      {"song length 0 with a valid first entry", [](auto& m) { m[932] = 0; }},
      {"song length 128", [](auto& m) { m[932] = 128; }},
      {"bytes after the last track", [](auto& m) { m.push_back(0x80); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> m = Base();
    c.change(m);
    EXPECT_TRUE(CheckModule(m.data(), m.size()).ok) << c.what;
  }
  // A pattern that no played position names may name tracks that are not stored.
  const std::vector<uint8_t> m = FixtureModule().Channel(1, 4, 99).Bytes();
  EXPECT_TRUE(CheckModule(m.data(), m.size()).ok);
}

// Each case breaks one field of a fresh Base and expects the offset where the check stops. For
// example, a pattern count field of 10 means 11 patterns of 18 table bytes, 198 bytes from 1072.
// That ends past the 1,101-byte file, so the offset is the file's end. Byte 1088 is channel 8's
// word in pattern 0.
TEST(CheckModule, RefusesEachBrokenLimitNamingItAndItsOffset) {
  struct Case {
    std::function<void(std::vector<uint8_t>&)> change;
    size_t offset;
    const char* limit;
  } cases[] = {
      {[](auto& m) { m.resize(65536); }, 65535, "above 65,535 bytes"},
      {[](auto& m) { m.resize(1000); }, 1000, "ends inside the header"},
      {[](auto& m) { m[933] = 255; }, 933, "pattern count field 255"},
      {[](auto& m) { m[932] = 129; }, 932, "song length 129 above 128"},
      {[](auto& m) { m[933] = 10; }, 1101, "ends inside the track table of 11 patterns"},
      {[](auto& m) { m.resize(1091); }, 1091, "ends inside the track count"},
      {[](auto& m) { SetWord(m, 1090, 3); }, 1101, "ends inside the number of stored track 2"},
      {[](auto& m) { SetWord(m, 1095, 576); }, 1095, "track number 576 above 575"},
      {[](auto& m) { m[1094] = 0x80; }, 1094, "skip byte 80h in track 0"},
      {[](auto& m) { m.resize(1100); }, 1100, "ends inside the stream of track 1"},
      {[](auto& m) { m.resize(1099); }, 1099, "ends inside an event of track 1"},
      {[](auto& m) { m[934] = 1; }, 934, "order position 0 names pattern 1 beyond the track table"},
      {[](auto& m) { m[932] = 0, m[934] = 1; }, 934, "order position 0 names pattern 1"},
      {[](auto& m) { m[932] = 3, m[936] = 5; }, 936, "order position 2 names pattern 5"},
      {[](auto& m) { SetWord(m, 1088, 7); }, 1088,
       "names track 7, which the module does not store"},
      {[](auto& m) { SetWord(m, 1088, 600); }, 1088, "names track number 600 above 575"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    std::vector<uint8_t> m = Base();
    c.change(m);
    const ModuleVerdict verdict = CheckModule(m.data(), m.size());
    EXPECT_FALSE(verdict.ok);
    EXPECT_EQ(verdict.offset, c.offset);
    EXPECT_NE(verdict.limit.find(c.limit), std::string::npos) << verdict.limit;
  }
}

// Every case changes only track 1's event, so each refusal points at its first byte, 1097. The
// check compares the instrument with 26 and the note with 12.
TEST(CheckModule, RefusesEventFieldsBeyondThePlayersTables) {
  struct Case {
    Ev event;
    const char* limit;
  } cases[] = {
      {Ev{1, 4, 27, 0, 0}, "instrument 27 in track 1 above 26"},
      {Ev{0, 0, 31, 0, 0}, "instrument 31"},
      {Ev{13, 4, 1, 0, 0}, "note 13 in track 1 above 12"},
      {Ev{15, 0, 0, 0, 0}, "note 15"},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> m = Base(c.event);
    const ModuleVerdict verdict = CheckModule(m.data(), m.size());
    EXPECT_FALSE(verdict.ok);
    EXPECT_EQ(verdict.offset, 1097u);
    EXPECT_NE(verdict.limit.find(c.limit), std::string::npos) << verdict.limit;
  }
}

}  // namespace
