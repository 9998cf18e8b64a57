// korchid-play --wav of the intro's song as a listener gets it: centred, nothing clipped,
// at the rates asked for; and with --chip-samples the chip's own output, sample for sample.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "music/module_image.h"
#include "pc/timing.h"
#include "soundcard/bus_device.h"
#include "tools/korchid-play/headless_player.h"
#include "tools/korchid-play/wav_render.h"

namespace {

// The same module bytes feed both the player run as a separate program and the in-process renderer
// in ChipSamples, so the two outputs can be compared sample for sample.
const std::vector<uint8_t> kSong(ModuleImage, ModuleImage + ModuleImageLength);

// The process id in the name keeps test processes that run at once from writing over each other's
// files.
std::string TempPath(const std::string& name) {
  return testing::TempDir() + "korchid_play_sound_" + std::to_string(getpid()) + "_" + name;
}

std::string SongFile() {
  std::string path = TempPath("korchid.mod");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(kSong.data()), std::streamsize(kSong.size()));
  return path;
}

// The player gets no terminal on standard input, and timeout ends a run that would otherwise play
// on without stopping. A player ended by a signal gives -1, which no test expects.
int RunPlayer(const std::string& args) {
  const std::string line = "timeout 300 " + std::string(KORCHID_PLAY) + " " + args + " </dev/null";
  const int raw = std::system(line.c_str());  // NOLINT(concurrency-mt-unsafe)
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

struct Wav {
  uint32_t rate = 0;
  std::vector<int16_t> samples;
};

// Reads the file as the canonical 44-byte header: the rate is the four bytes at offset 24, and the
// samples run from byte 44 to the end of the file. A file shorter than the header gives rate 0 and
// no samples, so the checks that follow fail.
Wav ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string b = bytes.str();
  Wav wav;
  if (b.size() < 44) return wav;
  std::memcpy(&wav.rate, b.data() + 24, 4);
  wav.samples.resize((b.size() - 44) / 2);
  std::memcpy(wav.samples.data(), b.data() + 44, wav.samples.size() * 2);
  return wav;
}

// The chip's output for the song's first `count` samples, made here.
std::vector<int16_t> ChipSamples(int64_t count) {
  std::vector<int16_t> samples;
  soundcard::BusDevice chip;
  play::HeadlessPlayer player;
  player.AttachChip(&chip);
  player.host().SetAudioSink(
      [&](const int16_t* s, size_t n) { samples.insert(samples.end(), s, s + n); });
  player.Start(kSong);
  player.RenderSamples(count);
  player.Stop();
  player.host().SetAudioSink(nullptr);
  return samples;
}

TEST(KorchidPlaySound, TheSongIsCentredAndUnclippedAtEveryRate) {
  const std::string song = SongFile();
  // The length of one loop of the song, in samples at the chip's rate. Every check below depends
  // on it, so the test stops if there is none.
  const auto loop = SongLoopSamples(kSong, 600);
  ASSERT_TRUE(loop.has_value());
  for (const uint32_t rate : {49716u, 48000u, 44100u}) {
    SCOPED_TRACE(rate);
    const std::string path = TempPath(std::to_string(rate) + ".wav");
    std::string args = "--wav " + path;
    args += " --rate " + std::to_string(rate);
    args += " " + song;
    ASSERT_EQ(RunPlayer(args), 0);
    const Wav wav = ReadWav(path);
    EXPECT_EQ(wav.rate, rate);
    // One loop of the song, in the file's own samples (the chip's rate: exactly its own).
    const double expected =
        rate == 49716 ? double(*loop) : double(*loop) * rate / pc::timing::kSampleRate;
    EXPECT_NEAR(double(wav.samples.size()), expected, 1.0);
    double sum = 0;
    int16_t low = 0, high = 0;
    for (const int16_t s : wav.samples) {
      sum += s;
      low = std::min(low, s);
      high = std::max(high, s);
    }
    // The mean sample as a fraction of full scale; it must stay within 0.1%.
    const double offset = sum / double(wav.samples.size()) / 32768.0;
    EXPECT_LT(std::abs(offset), 0.001) << offset;
    // The bounds are strict because a sample at either end of the 16-bit range counts as clipped.
    EXPECT_GT(low, -32768);
    EXPECT_LT(high, 32767);
    std::printf("%u Hz: DC offset %.4f %% of full scale, samples %d to %d\n", rate, offset * 100,
                low, high);
  }
}

TEST(KorchidPlaySound, ChipSamplesAreTheChipsOwnOutput) {
  const std::string path = TempPath("chip.wav");
  // --chip-samples writes at the chip's own 49716 Hz, so 20 seconds is exactly 994,320 samples.
  ASSERT_EQ(RunPlayer("--wav " + path + " --seconds 20 --chip-samples " + SongFile()), 0);
  const Wav wav = ReadWav(path);
  EXPECT_EQ(wav.rate, 49716u);
  ASSERT_EQ(wav.samples.size(), size_t(20 * 49716));
  // The file must equal, element by element, the same count rendered here from the chip.
  EXPECT_TRUE(wav.samples == ChipSamples(20 * 49716));
}

}  // namespace
