// korchid-play --vgm: the file read back holds every register write of --log, in order,
// each at its own time, and loops at the song's loop point.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/timing.h"
#include "soundcard/bus_device.h"
#include "tests/formats/vgm_reader.h"
#include "tests/music/fixture_module.h"
#include "tests/support/files.h"
#include "tests/support/run_command.h"
#include "tools/korchid-play/headless_player.h"
#include "tools/korchid-play/wav_render.h"

namespace {

// korchid-play with the words of `args`, to its end; stopped should it play in real time.
test_support::CommandRun RunPlayer(const std::string& args) {
  std::vector<std::string> argv = {KORCHID_PLAY};
  for (std::string& word : test_support::Words(args)) argv.push_back(std::move(word));
  return test_support::RunCommand(argv, {.time_limit_seconds = 120});
}

// Speed 1, notes on two channels, 60 interrupts a second from row 40 on: 64 row ticks a loop.
std::vector<uint8_t> Song() {
  return FixtureModule()
      .Instrument(1, kOrganInstrument)
      .Channel(0, 0, 1)
      .Channel(0, 3, 2)
      .Track(1, {{0, Ev{1, 4, 1, 7, 1}}, {8, Ev{5, 4, 1, 1, 3}}, {33, Ev{9, 3, 1, 0, 0}}})
      .Track(2, {{1, Ev{8, 3, 1, 0, 37}}, {40, Ev{0, 0, 0, 7, 60}}})
      .Bytes();
}

struct ChipWrite {
  int64_t clock;  // bus time, in timer clocks
  int64_t tick;   // the player's interrupts so far, as --log counts them
  uint8_t reg, value;
};

// Every chip write of the module's first `clocks`, seen on the bus as the player makes it.
std::vector<ChipWrite> WritesOnTheBus(const std::vector<uint8_t>& module, int64_t clocks) {
  std::vector<ChipWrite> writes;
  soundcard::BusDevice chip;
  play::HeadlessPlayer player;
  chip.SetWriteObserver([&](int64_t clock, uint8_t reg, uint8_t value) {
    writes.push_back({clock, player.machine().program_timer_interrupts(), reg, value});
  });
  player.AttachChip(&chip);
  player.Start(module);
  player.RenderSamples(clocks / pc::timing::kTimerClocksPerSample + 1);
  player.Stop();
  chip.SetWriteObserver(nullptr);
  std::erase_if(writes, [&](const ChipWrite& w) { return w.clock >= clocks; });
  return writes;
}

double VgmSamples(int64_t clock) { return double(clock) * 44100.0 / pc::timing::kTimerHz; }

TEST(KorchidPlayVgm, HoldsEveryWriteOfTheLogAtItsTimeAndLoopsAtTheSongsLoopPoint) {
  const std::vector<uint8_t> module = Song();
  const test_support::ScratchFolder scratch;
  const std::string module_path = scratch / "song.mod";
  std::ofstream(module_path, std::ios::binary)
      .write(reinterpret_cast<const char*>(module.data()), std::streamsize(module.size()));
  const std::string vgm_path = scratch / "song.vgm";
  ASSERT_EQ(RunPlayer("--vgm " + vgm_path + " " + module_path).status, 0);
  const VgmFile vgm = ReadVgm(test_support::ReadBytes(vgm_path));
  ASSERT_EQ(vgm.error, "");

  // The file runs to the second return to position 0, row 0 and loops back to the first.
  const std::vector<int64_t> loop = SongLoopClocks(module, 600, 2);
  ASSERT_EQ(loop.size(), 2u);
  EXPECT_EQ(vgm.version, 0x151u);
  EXPECT_EQ(vgm.ym3812_clock, 3579545u);
  EXPECT_EQ(vgm.total_samples, uint32_t(std::lround(VgmSamples(loop[1]))));
  EXPECT_EQ(vgm.samples_waited, vgm.total_samples);
  EXPECT_EQ(vgm.loop_samples, vgm.total_samples - uint32_t(std::lround(VgmSamples(loop[0]))));
  ASSERT_EQ(vgm.tag.size(), 11u);
  EXPECT_EQ(vgm.tag[0], "K-ORCHID");
  EXPECT_EQ(vgm.tag[9], "korchid-play");

  // The log of the same span: every interrupt before the end.
  const std::vector<ChipWrite> bus = WritesOnTheBus(module, loop[1]);
  ASSERT_FALSE(bus.empty());
  const test_support::CommandRun logged_run =
      RunPlayer("--log " + std::to_string(bus.back().tick) + " " + module_path);
  ASSERT_EQ(logged_run.status, 0);
  std::istringstream log(logged_run.out);
  std::vector<ChipWrite> logged;
  for (std::string line; std::getline(log, line);) {
    if (line.find("pit") != std::string::npos) continue;
    unsigned reg = 0, value = 0;
    long long tick = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lld %x %x", &tick, &reg, &value), 3) << line;
    logged.push_back({0, tick, uint8_t(reg), uint8_t(value)});
  }
  // The bus has one write more than the log: the presence test's, before the reset.
  ASSERT_EQ(bus.size(), logged.size() + 1);
  EXPECT_EQ(bus[0].reg, 0x02);
  ASSERT_EQ(vgm.writes.size(), bus.size());
  size_t loop_index = bus.size();
  for (size_t i = 0; i < vgm.writes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(vgm.writes[i].reg, bus[i].reg);
    EXPECT_EQ(vgm.writes[i].value, bus[i].value);
    if (i > 0) {
      EXPECT_EQ(logged[i - 1].tick, bus[i].tick);
      EXPECT_EQ(logged[i - 1].reg, bus[i].reg);
      EXPECT_EQ(logged[i - 1].value, bus[i].value);
    }
    EXPECT_LE(std::abs(double(vgm.writes[i].sample) - VgmSamples(bus[i].clock)), 1.0);
    if (loop_index == bus.size() && bus[i].clock >= loop[0]) loop_index = i;
  }
  // The loop starts after the last write before the loop point, at most with the wait
  // up to the first write after it.
  ASSERT_LT(loop_index, bus.size());
  ASSERT_GT(loop_index, 0u);
  EXPECT_GT(vgm.loop_offset, vgm.writes[loop_index - 1].offset);
  EXPECT_LE(vgm.loop_offset, vgm.writes[loop_index].offset);
}

}  // namespace
