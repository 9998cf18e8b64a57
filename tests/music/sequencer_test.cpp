// Rows, skips, patterns, the order list, jumps and breaks.
#include <gtest/gtest.h>

#include "music/player_state.h"
#include "music/voice.h"
#include "tests/music/fixture_module.h"
#include "tests/support/player_harness.h"

namespace {

constexpr int kRow = 6;  // interrupts per row at the start speed

// Instrument 1 and no command, octave 4 unless given.
Ev Note(uint8_t note, uint8_t octave = 4) { return Ev{note, octave, 1, 0, 0}; }
// No note and no instrument: the row carries only the command.
Ev Command(uint8_t command, uint8_t parameter) { return Ev{0, 0, 0, command, parameter}; }

// Compared as one value, so a failure shows both the order position and the row.
struct Position {
  int order_position, row;
  bool operator==(const Position&) const = default;
};

Position Where(PlayerHarness& h) { return {h.state().order_position, h.state().row}; }

// Plays the first row tick of a module.
void PlayFirstRow(PlayerHarness& h, const std::vector<uint8_t>& module) {
  h.Start(module);
  // tick_counter starts at 6, so the sixth interrupt plays row 0 and nothing after it.
  h.RunInterrupts(kRow);
}

TEST(Sequencer, PatternBreakWithSeventyGoesToRowSixOfTheNextPosition) {
  PlayerHarness h;
  PlayFirstRow(h, FixtureModule()
                      .Instrument(1, kAdditiveInstrument)
                      .SongLength(2)
                      .Order({0, 1})
                      .Channel(0, 0, 1)
                      .Channel(1, 0, 2)
                      .Track(1, {{0, Command(6, 70)}})
                      .Track(2, {{5, Note(1)}, {6, Note(3)}})
                      .Bytes());
  // row is the next row to play: the break makes it 6 instead of 1, on the next position.
  EXPECT_EQ(Where(h), (Position{1, 6}));
  // Drops row 0's pitches, so the check below sees only the row the break landed on.
  h.TakePitches(0);
  h.RunInterrupts(kRow);
  EXPECT_EQ(h.TakePitches(0), (std::vector<int>{NoteToPitch(3, 4)}));  // row 5 passed over
  EXPECT_EQ(Where(h), (Position{1, 7}));
}

TEST(Sequencer, AdvancingToTheTargetRowCountsAcrossARunOfEmptyRows) {
  PlayerHarness h;
  // Track 2: rows 0-1 empty, an event on row 2, rows 3-12 empty, an event on row 13.
  PlayFirstRow(h, FixtureModule()
                      .Instrument(1, kAdditiveInstrument)
                      .SongLength(2)
                      .Order({0, 1})
                      .Channel(0, 0, 1)
                      .Channel(1, 1, 2)
                      .Track(1, {{0, Command(6, 8)}})
                      .Track(2, {{2, Note(5)}, {13, Note(8)}})
                      .Bytes());
  EXPECT_EQ(Where(h), (Position{1, 8}));
  EXPECT_EQ(h.state().skip_counter[1], 0x80 | 5);   // rows 8 to 12 still empty
  // Channel 0 of pattern 1 holds empty track 0, one 64-row skip; at row 8, 64 - 8 = 56 rows
  // remain.
  EXPECT_EQ(h.state().skip_counter[0], 0x80 | 56);  // inside the 64-row skip of track 0
  h.TakePitches(1);
  // Rows 8 to 12 of channel 1 carry no note.
  h.RunInterrupts(5 * kRow);
  EXPECT_TRUE(h.TakePitches(1).empty());
  h.RunInterrupts(kRow);  // row 13
  EXPECT_EQ(h.TakePitches(1), (std::vector<int>{NoteToPitch(8, 4)}));
}

TEST(Sequencer, PatternBreakOnTheLastPositionRestartsAtPositionZeroRowZero) {
  PlayerHarness h;
  h.Start(FixtureModule()
              .SongLength(2)
              .Order({0, 1})
              .Channel(1, 3, 1)
              .Track(1, {{4, Command(6, 10)}})
              .Bytes());
  h.RunInterrupts(64 * kRow + 4 * kRow);  // position 0, then rows 0 to 3 of position 1
  EXPECT_EQ(Where(h), (Position{1, 4}));
  h.RunInterrupts(kRow);
  // From the last position the break wraps to position 0, and its target row 10 gives way to row
  // 0.
  EXPECT_EQ(Where(h), (Position{0, 0}));
}

TEST(Sequencer, OfAJumpAndABreakInOneRowTheHigherChannelWins) {
  struct Case {
    int jump_channel, break_channel;
    // With a jump to position 2 and a break to row 3 in one row, the break alone gives position 1,
    // row 3, and the jump alone position 2, row 0.
    Position after;
  } cases[] = {
      {2, 5, {1, 3}},  // the break on channel 5
      {5, 2, {2, 0}},  // the jump on channel 5
  };
  for (const Case& c : cases) {
    PlayerHarness h;
    PlayFirstRow(h, FixtureModule()
                        .SongLength(3)
                        .Order({0, 1, 2})
                        .Channel(2, 0, 0)
                        .Channel(0, c.jump_channel, 1)
                        .Channel(0, c.break_channel, 2)
                        .Track(1, {{0, Command(5, 2)}})
                        .Track(2, {{0, Command(6, 3)}})
                        .Bytes());
    EXPECT_EQ(Where(h), c.after);
  }
}

TEST(Sequencer, AJumpBeyondTheSongRestartsItAndAJumpToRowZeroLoadsAtTheNextRowTick) {
  struct Case {
    uint8_t target;
    Position after;
  } cases[] = {{1, {1, 0}}, {2, {0, 0}}, {127, {0, 0}}};
  for (const Case& c : cases) {
    PlayerHarness h;
    PlayFirstRow(h, FixtureModule()
                        .Instrument(1, kAdditiveInstrument)
                        .SongLength(2)
                        .Order({0, 1})
                        .Channel(0, 0, 1)
                        .Channel(1, 0, 2)
                        .Track(1, {{0, Command(5, c.target)}})
                        .Track(2, {{0, Note(12)}})
                        .Bytes());
    EXPECT_EQ(Where(h), c.after);
    h.TakePitches(0);
    h.RunInterrupts(kRow);
    // Only a landing on position 1 reaches track 2's note on row 0; position 0 plays pattern 0,
    // whose channel 0 has only the jump command.
    EXPECT_EQ(h.TakePitches(0).size(), c.after.order_position == 1 ? 1u : 0u);
  }
}

TEST(Sequencer, SongLengthZeroRepeatsThePatternAtPositionZero) {
  PlayerHarness h;
  PlayFirstRow(h, FixtureModule()
                      .Instrument(1, kAdditiveInstrument)
                      .SongLength(0)
                      .Order({1, 0})
                      .Channel(1, 0, 1)
                      .Track(1, {{0, Note(7)}})
                      .Bytes());
  EXPECT_EQ(h.TakePitches(0), (std::vector<int>{NoteToPitch(7, 4)}));
  // Rows 1 to 63 of the only position; length 0 then keeps position 0 instead of advancing.
  h.RunInterrupts(63 * kRow);
  EXPECT_EQ(Where(h), (Position{0, 0}));
  h.RunInterrupts(kRow);
  // The same note again: position 0's pattern replays from row 0.
  EXPECT_EQ(h.TakePitches(0), (std::vector<int>{NoteToPitch(7, 4)}));
  EXPECT_EQ(Where(h), (Position{0, 1}));
}

TEST(Sequencer, AfterTheLastPositionTheSongLoopsKeepingItsSpeed) {
  PlayerHarness h;
  PlayFirstRow(h, FixtureModule()
                      .SongLength(2)
                      .Order({0, 0, 0})
                      .Channel(0, 0, 1)
                      .Track(1, {{0, Command(7, 2)}})
                      .Bytes());
  EXPECT_EQ(h.state().speed, 2);
  // At speed 2, the 63 remaining rows of position 0 and the 64 of position 1 take two interrupts
  // each, back to position 0, row 0.
  h.RunInterrupts(63 * 2 + 64 * 2);
  EXPECT_EQ(Where(h), (Position{0, 0}));
  EXPECT_EQ(h.state().speed, 2);
}

TEST(Sequencer, AWholePatternSkipLeavesTheChannelEmptyUntilTheNextPatternLoads) {
  PlayerHarness h;
  PlayFirstRow(h, FixtureModule()
                      .Instrument(1, kAdditiveInstrument)
                      .SongLength(2)
                      .Order({0, 1})
                      .Channel(1, 0, 1)  // pattern 0 keeps the empty track 0 (C0h)
                      .Track(1, {{0, Note(1)}})
                      .Bytes());
  // Track 0 is one 64-row skip; row 0 used one, so 63 remain.
  EXPECT_EQ(h.state().skip_counter[0], 0x80 | 63);
  h.RunInterrupts(63 * kRow);
  EXPECT_TRUE(h.TakePitches(0).empty());
  // Row 0 of position 1, where track 1's note plays.
  h.RunInterrupts(kRow);
  EXPECT_EQ(h.TakePitches(0), (std::vector<int>{NoteToPitch(1, 4)}));
}

TEST(Sequencer, PerTickActionsRunOnlyWhileTheChannelsRowHasAnEvent) {
  PlayerHarness h;
  PlayFirstRow(h, FixtureModule()
                      .Instrument(1, kAdditiveInstrument)
                      .Channel(0, 0, 1)
                      .Track(1, {{0, Ev{1, 4, 1, 1, 5}}, {2, Command(0, 0)}})
                      .Bytes());
  // Note 1 in octave 4 is pitch 4 * 344 + 1 = 1377; the row tick leaves it one slide step of 5 on,
  // at 1382.
  EXPECT_EQ(h.TakePitches(0).size(), 2u);  // the slide's first step, then the note
  h.RunInterrupts(kRow - 1);
  // Each of the row's five remaining ticks adds another 5.
  EXPECT_EQ(h.TakePitches(0), (std::vector<int>{1387, 1392, 1397, 1402, 1407}));
  h.RunInterrupts(kRow);  // row 1 is empty: the stored slide rests
  EXPECT_TRUE(h.TakePitches(0).empty());
  EXPECT_EQ(h.channel(0).command, 1);
}

TEST(Sequencer, ABreakToAnotherRowStopsThePerTickActionsForTheRestOfTheRow) {
  struct Case {
    uint8_t break_row;
    size_t slide_ticks;
  } cases[] = {{0, 5}, {1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.break_row));
    PlayerHarness h;
    PlayFirstRow(h, FixtureModule()
                        .Instrument(1, kAdditiveInstrument)
                        .SongLength(2)
                        .Order({0, 0})
                        .Channel(0, 0, 1)
                        .Channel(0, 1, 2)
                        .Track(1, {{0, Ev{1, 4, 1, 1, 5}}})
                        .Track(2, {{0, Command(6, c.break_row)}})
                        .Bytes());
    // Drops row 0's writes, so only the ticks after the row tick are counted.
    h.TakePitches(0);
    h.RunInterrupts(kRow - 1);
    EXPECT_EQ(h.TakePitches(0).size(), c.slide_ticks);
  }
}

}  // namespace
