// build/korchid-capture on the real intro: what it writes, and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "files/indexed_png.h"
#include "intro/intro.h"
#include "intro/intro_state.h"
#include "pc/timing.h"
#include "soundcard/bus_device.h"
#include "tests/formats/vgm_reader.h"
#include "tests/support/files.h"
#include "tests/support/headless_pc.h"
#include "tests/support/png_reader.h"
#include "tests/support/run_command.h"
#include "tools/korchid-capture/capture_options.h"
#include "tools/korchid-capture/video_encoder.h"

namespace capture {
namespace {

using test_support::ReadBytes;
using test_support::ReadIndexedPngFile;
using test_support::ScratchFolder;
using test_support::Words;

// build/korchid-capture with the options, run in the folder; environment holds NAME=value
// words (e.g. "PATH=/nowhere").
test_support::CommandRun RunCapture(const std::filesystem::path& folder, const std::string& args,
                                    const std::string& environment = "") {
  // KORCHID_CAPTURE_PATH is a macro naming the built command. The option string and the
  // environment are split by Words, and the command runs in the given folder, so its relative
  // output names land there.
  std::vector<std::string> argv = {KORCHID_CAPTURE_PATH};
  for (std::string& word : Words(args)) argv.push_back(std::move(word));
  return test_support::RunCommand(argv, {.folder = folder, .environment = Words(environment)});
}

// Dumps and PNG pixels hold one palette index per byte, 320 bytes to a row. The present copies 199
// rows to the screen, so the last row is left out of the check below.
constexpr size_t kRowBytes = 320;
constexpr size_t kPresentedRows = 199;

// Pixel (x, y) of such an image; for example (100, 190) is byte 190 * 320 + 100 = 60900.
uint8_t At(const std::vector<uint8_t>& image, size_t x, size_t y) {
  return image[y * kRowBytes + x];
}

// Little-endian reads from a byte buffer; for example the bytes 44 AC 00 00 give 0xAC44 = 44100.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

TEST(CaptureCommand, SameOptionsGiveTheSameFilesAndTheSeedChangesTheColours) {
  // 80 frames with PNGs of frames 1, 40 and 80, the loading refreshes, and the sound.
  const std::string args = "--frames 80 --png 1,40,80 --loading --wav s.wav";
  ScratchFolder first, second, other_seed;
  ASSERT_EQ(RunCapture(first.path(), args).status, 0);
  ASSERT_EQ(RunCapture(second.path(), args).status, 0);
  ASSERT_EQ(RunCapture(other_seed.path(), args + " --seed 12345").status, 0);

  // Two runs with the same options must give the same file names and the same bytes in each file.
  ASSERT_EQ(first.Files(), second.Files());
  EXPECT_EQ(first.Files().size(), 60u + 3u + 1u);  // the loading refreshes, 3 frames, the sound
  for (const std::string& name : first.Files()) {
    EXPECT_TRUE(ReadBytes(first / name) == ReadBytes(second / name)) << name;
  }
  // Another seed leaves the sound as it was but changes frame 80's picture.
  EXPECT_TRUE(ReadBytes(first / "s.wav") == ReadBytes(other_seed / "s.wav"));
  EXPECT_FALSE(ReadBytes(first / "frame-80.png") == ReadBytes(other_seed / "frame-80.png"));
}

TEST(CaptureCommand, FrameOneIsTheShowsFirstPresentWithItsPalette) {
  ScratchFolder folder;
  // Each of the 3 frames writes its PNG and, with --dump-memory, five dumps (.back, .screen, .dac,
  // .height, .atlas): 18 files.
  const auto result = RunCapture(folder.path(), "--frames 3 --png 1-3 --dump-memory");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(folder.Files().size(), 3u * 6u);

  for (int frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE(frame);
    const std::string stem = "frame-" + std::to_string(frame);
    const auto back = ReadBytes(folder / (stem + ".back"));
    const auto screen = ReadBytes(folder / (stem + ".screen"));
    const auto dac = ReadBytes(folder / (stem + ".dac"));
    // 64000 = 320 * 200 one-byte pixels; 768 = 256 palette entries * 3 colour levels.
    ASSERT_EQ(ReadBytes(folder / (stem + ".height")).size(), 64000u);
    ASSERT_EQ(back.size(), 64000u);
    ASSERT_EQ(screen.size(), 64000u);
    ASSERT_EQ(dac.size(), 768u);
    EXPECT_EQ(ReadBytes(folder / (stem + ".atlas")).size(), 16384u);
    // The screen is this frame's BackBuffer after the present, which copies 199 rows.
    EXPECT_TRUE(
        std::equal(back.begin(), back.begin() + kPresentedRows * kRowBytes, screen.begin()));

    const auto png = ReadIndexedPngFile(folder / (stem + ".png"));
    ASSERT_EQ(png.error, "");
    EXPECT_EQ(png.pixels, screen);
    ASSERT_EQ(png.palette.size(), 768u);
    // Each palette byte is the DAC's level widened by pc::WidenDacLevel, in the same order.
    for (size_t i = 0; i < 768; ++i) ASSERT_EQ(png.palette[i], pc::WidenDacLevel(dac[i])) << i;
  }

  // Frame 1 is shown all black, and its light pass shaded only the odd columns; frame 2
  // shades the even ones. Rows 56..190 lie below the title and the subtitle.
  const auto dac1 = ReadBytes(folder / "frame-1.dac");
  // Every DAC level in frame 1 is zero.
  EXPECT_TRUE(std::all_of(dac1.begin(), dac1.end(), [](uint8_t v) { return v == 0; }));
  const auto back1 = ReadBytes(folder / "frame-1.back");
  const auto back2 = ReadBytes(folder / "frame-2.back");
  bool odd_lit = false, even_lit_later = false;
  // x starts at 2 and steps by 2, so x is an even column and x + 1 an odd one, up to column 319.
  // Column 0 is not checked. A single lit pixel is enough to set each flag.
  for (size_t y = 56; y <= 190; ++y) {
    for (size_t x = 2; x < 320; x += 2) {
      ASSERT_EQ(At(back1, x, y), 0) << x << "," << y;
      odd_lit = odd_lit || At(back1, x + 1, y) != 0;
      even_lit_later = even_lit_later || At(back2, x, y) != 0;
    }
  }
  EXPECT_TRUE(odd_lit);
  EXPECT_TRUE(even_lit_later);
}

TEST(CaptureCommand, LoadingRefreshesFadeTheLinesInAndEndWithTheFullBar) {
  ScratchFolder folder;
  // With --loading and no --png, only the 60 loading PNGs are written.
  ASSERT_EQ(RunCapture(folder.path(), "--frames 1 --loading").status, 0);
  ASSERT_EQ(folder.Files().size(), 60u);
  for (int k = 1; k <= 60; ++k) {
    SCOPED_TRACE(k);
    const auto png = ReadIndexedPngFile(folder / ("loading-" + std::to_string(k) + ".png"));
    ASSERT_EQ(png.error, "");
    // Palette entry 2, bytes 6 to 8, is a grey whose DAC level equals the refresh number; refresh
    // 60, for example, uses WidenDacLevel(60).
    const uint8_t grey = pc::WidenDacLevel(uint8_t(k));
    EXPECT_EQ(std::vector<uint8_t>(png.palette.begin() + 6, png.palette.begin() + 9),
              std::vector<uint8_t>({grey, grey, grey}));
    EXPECT_EQ(At(png.pixels, 100, 190), 2);                 // the upper line
    // The bar's pixels on rows 192 and 193 appear only in the 60th refresh.
    EXPECT_EQ(At(png.pixels, 319, 192), k < 60 ? 0 : 250);  // the bar's last column
    EXPECT_EQ(At(png.pixels, 20, 193), k < 60 ? 0 : 180);
    if (k == 60) {  // the start palette's green, not the show's black
      EXPECT_EQ(png.palette[180 * 3 + 1], pc::WidenDacLevel(26));
    }
  }
}

// The chip's samples of an Esc-ended run, made here without the command.
std::vector<int16_t> ChipSamplesUntilEscAt(int32_t last_frame) {
  // The intro runs in this process with the BIOS tick count set to 1,000,000. At each retrace,
  // once PulseCounter reaches last_frame, Esc is latched, and every sample handed to the audio
  // sink is kept.
  test_support::HeadlessPc rig;
  pc::Machine& machine = rig.machine;
  host::HeadlessHost& host = rig.host;
  machine.SetBiosTicks(1'000'000);
  std::vector<int16_t> samples;
  host.SetAudioSink([&](const int16_t* s, size_t n) { samples.insert(samples.end(), s, s + n); });
  host.SetRetraceObserver([last_frame](int64_t, pc::Machine& m) {
    if (PulseCounter >= last_frame) m.SetKeyboardLatch(pc::kScanEscPress);
  });
  EXPECT_EQ(pc::RunProgram(&RunIntro), 0);
  return samples;
}

TEST(CaptureCommand, EscEndsTheRunAfterItsFrameAndTheWavHoldsEveryChipSample) {
  const std::vector<int16_t> chip = ChipSamplesUntilEscAt(5);
  // Three ways to end after frame 5: Esc alone, Esc before a later --frames, and --frames alone.
  for (const char* end : {"--esc-at 5", "--frames 10 --esc-at 5", "--frames 5"}) {
    SCOPED_TRACE(end);
    ScratchFolder folder;
    const auto result =
        RunCapture(folder.path(), std::string(end) + " --png every:1 --wav s.wav --chip-samples");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(folder.Files(), (std::set<std::string>{"frame-1.png", "frame-2.png", "frame-3.png",
                                                     "frame-4.png", "frame-5.png", "s.wav"}));
    // Standard output begins with "5 frames, ".
    EXPECT_EQ(result.out.rfind("5 frames, ", 0), 0u) << result.out;

    const auto wav = ReadBytes(folder / "s.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    // The RIFF size is the file size less 8. Together with the data size checked below, equal to
    // the file size less 44, it leaves room for no chunk other than the 44-byte header.
    EXPECT_EQ(Le32(wav, 4), wav.size() - 8);
    EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(Le32(wav, 16), 16u);
    EXPECT_EQ(Le16(wav, 20), 1);  // integer PCM
    EXPECT_EQ(Le16(wav, 22), 1);  // mono
    EXPECT_EQ(Le32(wav, 24), 49716u);
    // Byte rate is the rate times 2 and block align is 2, for one channel of 16-bit samples.
    EXPECT_EQ(Le32(wav, 28), 49716u * 2);
    EXPECT_EQ(Le16(wav, 32), 2);
    EXPECT_EQ(Le16(wav, 34), 16);
    EXPECT_EQ(std::memcmp(wav.data() + 36, "data", 4), 0);
    ASSERT_EQ(Le32(wav, 40), wav.size() - 44);
    // With --chip-samples the data are the chip's own samples, byte for byte the ones the
    // in-process run collected.
    ASSERT_EQ(Le32(wav, 40), chip.size() * 2);
    EXPECT_EQ(std::memcmp(wav.data() + 44, chip.data(), chip.size() * 2), 0);
  }
}

// What the chip made in a run of the intro until Esc at a frame: its samples and its
// register writes with their bus times.
struct ChipRun {
  // Samples in the order the audio sink got them.
  std::vector<int16_t> samples;
  struct Write {
    int64_t clock;
    uint8_t reg, value;
  };
  // Each register write with its bus clock, in the order the chip saw them.
  std::vector<Write> writes;
};

ChipRun RunIntroUntilEscAt(int32_t last_frame) {
  ChipRun run;
  test_support::HeadlessPc rig;
  pc::Machine& machine = rig.machine;
  host::HeadlessHost& host = rig.host;
  rig.chip.SetWriteObserver([&run](int64_t clock, uint8_t reg, uint8_t value) {
    run.writes.push_back({clock, reg, value});
  });
  machine.SetBiosTicks(1'000'000);
  host.SetAudioSink(
      [&run](const int16_t* s, size_t n) { run.samples.insert(run.samples.end(), s, s + n); });
  host.SetRetraceObserver([last_frame](int64_t, pc::Machine& m) {
    if (PulseCounter >= last_frame) m.SetKeyboardLatch(pc::kScanEscPress);
  });
  EXPECT_EQ(pc::RunProgram(&RunIntro), 0);
  return run;
}

std::vector<int16_t> WavSamples(const std::vector<uint8_t>& wav) {
  // Everything after a 44-byte header is taken as 16-bit samples, and an odd last byte is dropped.
  std::vector<int16_t> samples((wav.size() - 44) / 2);
  std::memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
  return samples;
}

TEST(CaptureCommand, TheWavIsTheCardsOutputAndTheVgmHoldsEveryChipWrite) {
  // Without --frames, the command's WAV must hold as many samples as this run ended at
  // kCaptionCycleFrames.
  const ChipRun chip = RunIntroUntilEscAt(int32_t(kCaptionCycleFrames));
  ScratchFolder folder;
  const auto result = RunCapture(folder.path(), "--wav s.wav --vgm s.vgm");
  ASSERT_EQ(result.status, 0) << result.err;

  // The sound card's output: centred, nothing clipped, as long as the chip's.
  const auto wav = ReadBytes(folder / "s.wav");
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(Le32(wav, 24), 49716u);
  const std::vector<int16_t> samples = WavSamples(wav);
  ASSERT_EQ(samples.size(), chip.samples.size());
  double sum = 0;
  for (const int16_t s : samples) sum += s;
  // The mean sample as a fraction of full scale; 0.001 is a tenth of a percent.
  const double offset = sum / double(samples.size()) / 32768.0;
  EXPECT_LT(std::abs(offset), 0.001) << offset;
  // Strictly inside the int16 range, so no sample sits at either limit.
  EXPECT_GT(*std::min_element(samples.begin(), samples.end()), -32768);
  EXPECT_LT(*std::max_element(samples.begin(), samples.end()), 32767);
  std::printf("capture WAV: DC offset %.4f %% of full scale\n", offset * 100);

  // Every chip write, in order, each within one VGM sample of its time; no loop.
  const VgmFile vgm = ReadVgm(ReadBytes(folder / "s.vgm"));
  ASSERT_EQ(vgm.error, "");
  EXPECT_EQ(vgm.ym3812_clock, 3579545u);
  // It ends with the sound, or with the last write when the chip's bus is still busy then
  // (Esc's reset of the chip takes a few milliseconds of bus time after the last sample).
  const double sound_end = double(chip.samples.size()) * 24 * 44100 / pc::timing::kTimerHz;
  ASSERT_FALSE(chip.writes.empty());
  const double last_write = double(chip.writes.back().clock) * 44100 / pc::timing::kTimerHz;
  EXPECT_EQ(vgm.total_samples, uint32_t(std::lround(std::max(sound_end, last_write))));
  EXPECT_EQ(vgm.loop_offset, 0u);
  EXPECT_EQ(vgm.loop_samples, 0u);
  ASSERT_EQ(vgm.tag.size(), 11u);
  EXPECT_EQ(vgm.tag[0], "K-ORCHID");
  EXPECT_EQ(vgm.tag[9], "korchid-capture");
  ASSERT_EQ(vgm.writes.size(), chip.writes.size());
  // The writes come in the same order with the same register and value, each within one VGM sample
  // of its bus time.
  for (size_t i = 0; i < vgm.writes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(vgm.writes[i].reg, chip.writes[i].reg);
    EXPECT_EQ(vgm.writes[i].value, chip.writes[i].value);
    const double time = double(chip.writes[i].clock) * 44100 / pc::timing::kTimerHz;
    EXPECT_LE(std::abs(double(vgm.writes[i].sample) - time), 1.0);
  }
}

TEST(CaptureCommand, TheWavComesAtTheRateAsked) {
  // 100 frames of chip samples, the length the command runs below at each rate.
  const ChipRun chip = RunIntroUntilEscAt(100);
  for (const uint32_t rate : {48000u, 44100u}) {
    SCOPED_TRACE(rate);
    ScratchFolder folder;
    const auto result =
        RunCapture(folder.path(), "--frames 100 --wav s.wav --rate " + std::to_string(rate));
    ASSERT_EQ(result.status, 0) << result.err;
    const auto wav = ReadBytes(folder / "s.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(Le32(wav, 24), rate);
    EXPECT_EQ(Le32(wav, 28), rate * 2);
    // The data bytes halved give the sample count, which must be the chip's count scaled by rate /
    // kSampleRate, to within one sample.
    EXPECT_NEAR(double(Le32(wav, 40)) / 2,
                double(chip.samples.size()) * rate / pc::timing::kSampleRate, 1.0);
  }
}

// The options, text the error must contain, and extra environment words.
struct RefusedCase {
  const char* args;
  const char* says;
  const char* environment = "";
};

TEST(CaptureCommand, RefusesBadOptionsWithStatus2AndWritesNothing) {
  // Only the ffmpeg case sets an environment: with PATH pointing nowhere, no ffmpeg is found.
  const RefusedCase cases[] = {
      {"--png 1 --bogus", "unknown option --bogus"},
      {"--png 1 stray", "unexpected argument"},
      {"--png 1 --frames", "--frames wants a value"},
      {"--png 1 --frames 0", "--frames: \"0\" is not a whole number of frames from 1 to"},
      {"--png 1 --frames ten", "--frames: \"ten\" is not a whole number of frames from 1 to"},
      {"--png 1 --frames 3 --frames 4", "--frames is given 2 times"},
      {"--png 1 --loading --loading", "--loading is given 2 times"},
      {"--png every:100 --frames 50", "every:100 names no frame before the run ends"},
      {"--png 5-3", "ends before it begins"},
      {"--png every:0", "every:N"},
      {"--png 1537", "raise --frames"},
      {"--frames 10 --png 11", "raise --frames"},
      {"--png 1 --esc-at 0", "--esc-at: \"0\" is not a frame number from 1 to"},
      {"--png 1 --frames 5 --esc-at 6", "comes after the end of the run"},
      {"--png 1 --seed 1573040", "--seed: \"1573040\" is not a count of BIOS clock ticks"},
      {"--png 1 --loading=yes", "--loading takes no value"},
      {"--dump-memory", "give --png too"},
      {"", "nothing to write"},
      {"--png 1 --out missing/deeper", "does not exist"},
      {"--wav missing/s.wav", "does not exist"},
      {"--wav .", "is a folder"},
      {"--png 1 --wav frame-1.png", "is one of the files of --png"},
      {"--loading --wav loading-3.png", "is one of the files of --png or --loading"},
      {"--frames 2 --video v.mp4", "apt-get install ffmpeg", "PATH=/nonexistent"},
      {"--wav s.wav --rate 22050", "--rate: \"22050\" is not one of 49716, 48000, 44100"},
      {"--png 1 --rate 48000", "--rate requires --wav"},
      {"--png 1 --chip-samples", "--chip-samples requires --wav"},
      {"--wav s.wav --chip-samples --rate 48000", "excludes"},
      {"--vgm missing/s.vgm", "does not exist"},
      {"--vgm .", "is a folder"},
      {"--vgm s.vgm --frames 7000000", "--vgm: a VGM file holds at most 27 hours"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.args);
    ScratchFolder folder;
    const auto result = RunCapture(folder.path(), c.args, c.environment);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    // Nothing is written, so each refusal comes before any output is made.
    EXPECT_TRUE(folder.Files().empty());
  }
}

TEST(CaptureCommand, VideoShowsEveryRefreshAtTheVgaRateWithTheSound) {
  // The test is skipped where ffmpeg can't be found.
  if (VideoEncoder::FindFfmpeg().empty()) GTEST_SKIP() << "ffmpeg is not installed";
  ScratchFolder folder;
  const auto result = RunCapture(folder.path(), "--frames 3 --video v.mp4");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(folder.Files(), std::set<std::string>{"v.mp4"});

  // In compact output ffprobe prints one line per stream, with key=value fields joined by |.
  const test_support::CommandRun probe = test_support::RunCommand(
      {"ffprobe", "-v", "error", "-show_entries",
       "stream=codec_name,width,height,r_frame_rate,nb_frames,sample_rate,duration", "-of",
       "compact=nokey=0", (folder / "v.mp4").string()});
  ASSERT_EQ(probe.status, 0) << probe.err;
  std::string video, audio;
  std::istringstream lines(probe.out);
  // The line naming h264 is the video. Any other line is taken as the audio, so with more lines
  // the last one of them wins.
  for (std::string line; std::getline(lines, line);) {
    (line.find("h264") != std::string::npos ? video : audio) = line;
  }
  // The 60 refreshes of the loading screen, then the 3 frames.
  EXPECT_NE(video.find("codec_name=h264|width=1600|height=1200|r_frame_rate=125875/1796|"),
            std::string::npos)
      << video;
  EXPECT_NE(video.find("|nb_frames=63"), std::string::npos) << video;
  ASSERT_NE(audio.find("codec_name=aac"), std::string::npos) << audio;
  EXPECT_NE(audio.find("sample_rate=48000"), std::string::npos) << audio;
  // The sound starts with the first picture, so both last about as long (the last
  // picture has no sound under it, and AAC rounds to whole blocks).
  const auto seconds = [](const std::string& stream) {
    // std::stod reads the number after "duration=" and stops at the next separator.
    return std::stod(stream.substr(stream.find("duration=") + 9));
  };
  EXPECT_NEAR(seconds(video), seconds(audio), 0.03) << video << audio;
}

}  // namespace
}  // namespace capture
