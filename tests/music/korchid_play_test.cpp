// build/korchid-play as a user runs it: the log, the WAV file, refusals and usage.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/music/fixture_module.h"
#include "tests/support/files.h"
#include "tests/support/run_command.h"

namespace {

using test_support::CommandRun;
using test_support::ReadText;

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// Files of this test process only: several builds may run the tests at once.
std::string TempPath(const std::string& name) {
  return testing::TempDir() + "korchid_play_" + std::to_string(getpid()) + "_" + name;
}

CommandRun RunPlayer(const std::string& args) {
  std::vector<std::string> argv = {KORCHID_PLAY};
  for (std::string& word : test_support::Words(args)) argv.push_back(std::move(word));
  // A run that should end at once but plays in real time instead is stopped.
  return test_support::RunCommand(argv, {.time_limit_seconds = 120});
}

std::string WriteModule(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string path = TempPath(name);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// A plain organ-like sound: quick attack, slow decay.
constexpr std::array<uint8_t, 11> kAudibleInstrument = {0x21, 0x10, 0xF2, 0x54, 0x00, 0x21,
                                                        0x00, 0xF2, 0x54, 0x00, 0x00};

// Speed 1 from row 0 on and notes on two channels; one loop is 64 row ticks.
std::vector<uint8_t> Song() {
  return FixtureModule()
      .Instrument(1, kAudibleInstrument)
      .Channel(0, 0, 1)
      .Channel(0, 3, 2)
      .Track(1, {{0, Ev{1, 4, 1, 7, 1}}, {8, Ev{5, 4, 1, 1, 3}}})
      .Track(2, {{1, Ev{8, 3, 1, 0, 37}}, {40, Ev{0, 0, 0, 7, 60}}})
      .Bytes();
}

uint32_t U32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 |
         uint32_t(uint8_t(s[at + 2])) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}
uint16_t U16(const std::string& s, size_t at) {
  return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}

TEST(KorchidPlay, LogIsTheSameFromRunToRun) {
  const std::string module = WriteModule("song.mod", Song());
  const CommandRun first = RunPlayer("--log 200 " + module);
  const CommandRun second = RunPlayer("--log 200 " + module);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, second.out);

  std::istringstream lines(first.out);
  std::string line;
  std::vector<std::string> all;
  while (std::getline(lines, line)) all.push_back(line);
  ASSERT_GT(all.size(), 258u);
  EXPECT_EQ(all[0], "0 01 00");  // the reset, without the presence test
  EXPECT_EQ(all[0x3F], "0 40 3f");
  EXPECT_EQ(all[255], "0 01 20");
  EXPECT_EQ(all[256], "0 pit 37");
  EXPECT_EQ(all[257], "0 pit 5d");
  EXPECT_EQ(all[258].rfind("6 ", 0), 0u);  // the first row plays on the sixth interrupt
  EXPECT_NE(first.out.find("\n46 pit ae\n46 pit 4d\n"), std::string::npos);  // 1193180 / 60
  // Tick numbers never go back and stop at 200.
  long previous = 0;
  for (const std::string& l : all) {
    const long tick = std::stol(l);
    EXPECT_GE(tick, previous);
    EXPECT_LE(tick, 200);
    previous = tick;
  }
}

TEST(KorchidPlay, WavHasAValidHeaderAndTheRequestedLength) {
  const std::string module = WriteModule("song.mod", Song());
  const std::string wav = TempPath("song.wav");
  ASSERT_EQ(RunPlayer("--wav " + wav + " --seconds 0.5 " + module).status, 0);
  const std::string bytes = ReadText(wav);
  ASSERT_GE(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(U32(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(U32(bytes, 16), 16u);
  EXPECT_EQ(U16(bytes, 20), 1);  // PCM
  EXPECT_EQ(U16(bytes, 22), 1);  // mono
  EXPECT_EQ(U32(bytes, 24), 49716u);
  EXPECT_EQ(U32(bytes, 28), 49716u * 2);
  EXPECT_EQ(U16(bytes, 32), 2);
  EXPECT_EQ(U16(bytes, 34), 16);
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(U32(bytes, 40), 24858u * 2);
  EXPECT_EQ(bytes.size(), 44u + 24858u * 2);
  // The notes sound.
  bool sound = false;
  for (size_t i = 44; i + 1 < bytes.size(); i += 2) sound |= U16(bytes, i) != 0;
  EXPECT_TRUE(sound);
}

TEST(KorchidPlay, WavWithoutLengthHoldsOneLoopOfTheSong) {
  const std::string module = WriteModule("song.mod", Song());
  const std::string wav = TempPath("loop.wav");
  ASSERT_EQ(RunPlayer("--wav " + wav + " " + module).status, 0);
  // The first interrupt comes when the BIOS's count of 65,536 runs out, then every 23,863
  // clocks. Row 0 plays on interrupt 6 and, at speed 1, row 40 on interrupt 46: it sets 60
  // ticks a second (19,886 clocks), which the timer takes from interrupt 48 on, when the
  // count running at interrupt 46 has ended. Position 0 row 0 comes back on interrupt 70.
  const int64_t clock = 65536 + (47 - 1) * int64_t(23863) + (70 - 47) * int64_t(1193180 / 60);
  const int64_t samples = (clock + 23) / 24;
  EXPECT_EQ(U32(ReadText(wav), 40), uint32_t(samples * 2));
}

TEST(KorchidPlay, RefusesABrokenModuleNamingTheLimitAndLeavesNoFile) {
  std::vector<uint8_t> bytes = Song();
  bytes[933] = 255;
  const std::string module = WriteModule("broken.mod", bytes);
  const std::string wav = TempPath("broken.wav");
  std::remove(wav.c_str());
  const CommandRun run = RunPlayer("--wav " + wav + " " + module);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("offset 933"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("pattern count field 255"), std::string::npos) << run.err;
  EXPECT_FALSE(Exists(wav));
  EXPECT_EQ(RunPlayer("--log 10 " + module).out, "");
}

TEST(KorchidPlay, AMalformedCommandLineGetsTheUsageAndStatusTwo) {
  const std::string module = WriteModule("song.mod", Song());
  EXPECT_EQ(RunPlayer("").status, 2);
  for (const char* options :
       {"--log", "--log -3", "--log 1x", "--seconds 3", "--wav x.wav --seconds 0",
        "--wav x.wav --seconds 9999", "--bogus", "--log 5 --wav x.wav", module.c_str()}) {
    const std::string args = std::string(options) + " " + module;
    const CommandRun run = RunPlayer(args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_EQ(run.err.rfind("usage:", 0), 0u) << args;
  }
}

}  // namespace
