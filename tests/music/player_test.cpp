// StartMusic, StopMusic, the chip's reset, OplWrite and the timer handler.
#include <gtest/gtest.h>

#include <algorithm>

#include "music/opl_io.h"
#include "music/player.h"
#include "music/player_state.h"
#include "tests/music/fixture_module.h"
#include "tests/support/player_harness.h"

namespace {

using Access = RecordingChip::Access;

// Every register from 01h to FFh in turn, 3Fh to the total-level registers 40h-5Fh and 00h
// elsewhere, then 20h to register 01h: 256 writes in all.
std::vector<RegisterWrite> ResetWrites() {
  std::vector<RegisterWrite> writes;
  for (int r = 0x01; r <= 0xFF; ++r)
    writes.push_back({uint8_t(r), uint8_t(r >= 0x40 && r <= 0x5F ? 0x3F : 0x00)});
  writes.push_back({0x01, 0x20});
  return writes;
}

// A module whose channel 0 starts note 10 in octave 3 with instrument 1 on row 0.
std::vector<uint8_t> OneNoteModule() {
  return FixtureModule()
      .Instrument(1, kAdditiveInstrument)
      .Channel(0, 0, 1)
      .Track(1, {{0, Ev{10, 3, 1, 0, 0}}})
      .Bytes();
}

TEST(OplWrite, ReadsTheStatusSixTimesAfterTheRegisterAndTwentyTwoAfterTheValue) {
  PlayerHarness h;
  OplWrite(0xA3, 0x5C);
  std::vector<RecordingChip::PortAccess> expected = {{Access::kAddress, 0xA3}};
  // Each register write costs 1 + 6 + 1 + 22 = 30 port accesses.
  expected.insert(expected.end(), 6, {Access::kStatus, 0x00});
  expected.push_back({Access::kData, 0x5C});
  expected.insert(expected.end(), 22, {Access::kStatus, 0x00});
  EXPECT_EQ(h.chip.accesses(), expected);
}

TEST(ResetChip, TestsPresenceThenResetsEveryRegisterAndEnablesWaveforms) {
  PlayerHarness h;
  ResetChip();
  const auto& a = h.chip.accesses();
  // Guards the indexing of the first three accesses below.
  ASSERT_GE(a.size(), 3u);
  // The presence test: register 2 gets 01h with no status reads between, then one read.
  EXPECT_EQ(a[0], (RecordingChip::PortAccess{Access::kAddress, 0x02}));
  EXPECT_EQ(a[1], (RecordingChip::PortAccess{Access::kData, 0x01}));
  EXPECT_EQ(a[2], (RecordingChip::PortAccess{Access::kStatus, 0x00}));
  // The 3 presence accesses, then 30 for each of the 256 writes that ResetWrites lists.
  EXPECT_EQ(a.size(), 3u + 256u * 30u);
  EXPECT_EQ(h.chip.Writes(), ResetWrites());
  EXPECT_EQ(ChipPresent, 1);
}

TEST(ResetChip, WritesNothingMoreWhenTheStatusShowsBit6) {
  // Status 40h answers the presence read with bit 6 set, which the reset takes as no chip.
  PlayerHarness h(true, 0x40);
  ClearPlayerGlobals();
  ResetChip();
  EXPECT_EQ(h.chip.accesses().size(), 3u);
  EXPECT_EQ(ChipPresent, 0);
}

TEST(StartMusic, SetsEverythingUpBeforeInstallingTheHandlerAtFiftyHertz) {
  PlayerHarness h;
  const std::vector<uint8_t> module = OneNoteModule();
  h.Start(module);
  // Two blocks, the module's copy first; the divisor 5D37h = 23863 gives 1193180 / 23863 ≈ 50
  // interrupts per second, and it is written between cli and sti.
  const std::vector<std::string> expected = {"getmem " + std::to_string(module.size()),
                                             "getmem 1314",
                                             "cli",
                                             "getvec 08",
                                             "setvec 08 program",
                                             "pit 37",
                                             "pit 5D",
                                             "sti"};
  EXPECT_EQ(h.events, expected);
  EXPECT_EQ(h.machine.timer_divisor(), 23863u);
  EXPECT_TRUE(h.machine.program_timer_handler_installed());
  EXPECT_EQ(h.chip.Writes(), ResetWrites());
  // tick_counter starts at the speed, so the first row waits for the sixth interrupt.
  EXPECT_EQ(h.state().tick_counter, 6);
  EXPECT_EQ(h.state().speed, 6);
  EXPECT_EQ(h.state().order_position, 0);
  EXPECT_EQ(h.state().row, 0);
  EXPECT_EQ(SongRecord.length, module.size());
  // The player plays its own copy: the caller's bytes may go away.
  EXPECT_NE(ActiveModule, module.data());
  EXPECT_TRUE(std::equal(module.begin(), module.end(), ActiveModule));
  h.Stop();
}

TEST(StartMusic, LocatesEveryStoredTrackByWalkingTheStreams) {
  PlayerHarness h;
  const FixtureModule fixture = FixtureModule()
                                    .RawTrack(5, {0x00, 0x10, 0x00, 0xBF})  // 1 + 63 rows
                                    .RawTrack(575, {0x90, 0xFF});           // 16 + 127
  h.Start(fixture.Bytes());
  // Stored in increasing number: 0 (1 byte), 5 (4 bytes), 575 (2 bytes), after the track
  // table of one pattern and the track count.
  const uint16_t first = 1072 + 18 + 2 + 2;
  EXPECT_EQ(h.state().track_start[0], first);
  EXPECT_EQ(h.state().track_start[5], first + 1 + 2);
  EXPECT_EQ(h.state().track_start[575], first + 1 + 2 + 4 + 2);
  int stored = 0;
  // Entries left 0 are tracks not stored, so exactly the three stored ones count.
  for (uint16_t start : h.state().track_start) stored += start != 0;
  EXPECT_EQ(stored, 3);
  h.Stop();
}

TEST(TimerHandler, PlaysTheFirstRowOnTheSixthInterrupt) {
  PlayerHarness h;
  h.Start(OneNoteModule());
  h.TakeWrites();
  // Five interrupts count tick_counter from 6 down to 1 and touch no register.
  h.RunInterrupts(5);
  EXPECT_TRUE(h.TakeWrites().empty());
  EXPECT_EQ(h.state().tick_counter, 1);
  h.RunInterrupts(1);
  // The row's one note: the 16 register writes NoteOn makes.
  EXPECT_EQ(h.TakeWrites().size(), 16u);
  EXPECT_EQ(h.state().row, 1);
  h.Stop();
}

TEST(TimerHandler, AcknowledgesEveryInterruptAndNeverChainsToTheBios) {
  PlayerHarness h;
  // A nonzero start, so any chained BIOS tick would show as a change.
  h.machine.SetBiosTicks(1000);
  h.Start(OneNoteModule());
  h.RunInterrupts(120);
  EXPECT_EQ(h.machine.bios_ticks(), 1000u);  // the time of day stands still
  EXPECT_EQ(h.machine.program_timer_interrupts(), 120);
  h.Stop();
}

TEST(StopMusic, BeforeTheFirstRowRestoresTheTimerSilencesTheChipAndReleasesTheBlocks) {
  PlayerHarness h;
  const std::vector<uint8_t> module = OneNoteModule();
  h.Start(module);
  h.RunInterrupts(3);
  // Drops what Start and the interrupts logged, so only Stop's events and writes are compared.
  h.events.clear();
  h.TakeWrites();
  h.Stop();
  const std::vector<std::string> expected = {
      "cli",         "pit FF",
      "pit FF",      "setvec 08 bios",
      "sti",         "freemem " + std::to_string(module.size()),
      "freemem 1314"};
  EXPECT_EQ(h.events, expected);
  EXPECT_EQ(h.TakeWrites(), ResetWrites());
  EXPECT_EQ(h.machine.timer_divisor(), 65535u);
  EXPECT_FALSE(h.machine.program_timer_handler_installed());
  EXPECT_EQ(h.machine.live_blocks(), 0u);
  EXPECT_EQ(SongRecord.length, 0);
  // The BIOS's handler runs again.
  const uint32_t ticks = h.machine.bios_ticks();
  h.host.AdvanceSamples(65535 / 24 * 3);
  EXPECT_GT(h.machine.bios_ticks(), ticks);
}

TEST(StopMusic, WritesTheSlowestDivisorWhateverRateTheModuleSet) {
  PlayerHarness h;
  // Row 0's command 7 with parameter 100 moves the divisor to 1193180 / 100 = 11931 before Stop
  // runs.
  h.Start(FixtureModule().Channel(0, 0, 1).Track(1, {{0, Ev{0, 0, 0, 7, 100}}}).Bytes());
  h.RunInterrupts(6);
  EXPECT_EQ(h.machine.timer_divisor(), 1193180u / 100);
  h.Stop();
  EXPECT_EQ(h.machine.timer_divisor(), 65535u);
}

TEST(NoChip, TheTimerStillRunsButNothingPlaysOrAdvances) {
  // Both ways the presence test can fail: nothing on the ports, and a chip whose status shows bit
  // 6.
  for (const bool attach : {false, true}) {
    SCOPED_TRACE(attach ? "chip answering 40h" : "no device on the ports");
    PlayerHarness h(attach, 0x40);
    h.Start(OneNoteModule());
    EXPECT_EQ(ChipPresent, 0);
    EXPECT_TRUE(h.machine.program_timer_handler_installed());
    EXPECT_EQ(h.machine.timer_divisor(), 23863u);
    h.RunInterrupts(50);
    EXPECT_EQ(h.machine.program_timer_interrupts(), 50);
    // The handler keeps being called, yet tick_counter and row never move, so no row plays.
    EXPECT_EQ(h.state().tick_counter, 6);
    EXPECT_EQ(h.state().row, 0);
    h.Stop();
    EXPECT_EQ(h.machine.timer_divisor(), 65535u);
    EXPECT_FALSE(h.machine.program_timer_handler_installed());
    EXPECT_EQ(h.machine.live_blocks(), 0u);
    // Only the two presence tests reached the ports.
    if (attach) {
      // Start's and Stop's resets each stop after their 3 presence accesses: 2 * 3 = 6.
      EXPECT_EQ(h.chip.accesses().size(), 6u);
    }
  }
}

}  // namespace
