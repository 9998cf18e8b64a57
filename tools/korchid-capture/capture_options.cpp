/*
 * Builds korchid-capture's command line with CLI11: each option writes straight into the
 * CaptureOptions it is given, numbers and file names are checked as they are read, and --png is
 * parsed into a FrameList on the spot. Once every option is read, a final callback checks the
 * combinations, so a bad command line fails before any file is touched. The options object must
 * outlive the returned app, since the callbacks keep references to it.
 */
#include "tools/korchid-capture/capture_options.h"

#include "files/output_file.h"
#include "pc/timing.h"
#include "program/command_line.h"
#include "sound/sound_options.h"

namespace capture {
namespace {

constexpr const char* kAbout =
    R"(Runs the K-ORCHID intro on a virtual clock, as fast as this machine allows, and writes
pictures, sound and video of it. The same options always give the same files.

Frame F is the picture on the screen after the show's F-th frame (frame 1 is the first
frame of the show, after the loading screen), with the palette in force while it is shown.)";

constexpr const char* kFooter =
    R"(Exit status: 0 when done; 1 when a file cannot be written or ffmpeg fails; 2 for a
mistake on the command line; 128+N when stopped by signal N (130 for Ctrl+C). Files appear
only when all is done.)";

// What the options say together that no single one does.
void CheckCombination(const CaptureOptions& o, bool frames_given) {
  // Only an explicit --frames can clash with --esc-at: with --esc-at 3000 alone the default 1536
  // is simply overridden, since LastFrame prefers esc_at, but --frames 1000 --esc-at 3000 is
  // refused.
  if (frames_given && o.esc_at && *o.esc_at > o.frames) {
    throw CLI::ValidationError("--esc-at " + std::to_string(*o.esc_at) +
                               " comes after the end of the run (--frames " +
                               std::to_string(o.frames) + ")");
  }
  // Compared with the last frame drawn, so --png 1,2000 fails with the default 1536 frames and
  // passes with --frames 2000; every: items have no last frame and are left to the next check.
  if (o.png && o.png->LastNamedFrame() > o.LastFrame()) {
    throw CLI::ValidationError("--png names frame " + std::to_string(o.png->LastNamedFrame()) +
                               ", but the run ends with frame " + std::to_string(o.LastFrame()) +
                               " (raise --frames)");
  }
  // every:N lists its first frame at N, so a step larger than the run would write nothing, e.g.
  // every:2000 on a 1536-frame run.
  if (o.png && o.png->LargestStep() > o.LastFrame()) {
    throw CLI::ValidationError("--png every:" + std::to_string(o.png->LargestStep()) +
                               " names no frame before the run ends with frame " +
                               std::to_string(o.LastFrame()) + " (raise --frames)");
  }
  if (o.dump_memory && !o.png) {
    throw CLI::ValidationError("--dump-memory writes at the frames of --png: give --png too");
  }
}

}  // namespace

std::unique_ptr<CLI::App> CaptureCommandLine(CaptureOptions& o) {
  auto app = program::MakeCommandLine("korchid-capture", kAbout, kFooter);
  // The seed may be any tick of one day, from midnight to the tick just before the next midnight.
  constexpr int64_t kLastSeed = pc::timing::kBiosTicksPerDay - 1;
  CLI::Option* frames =
      app->add_option("--frames", o.frames,
                      "run N frames of the show (default 1536, one pass through the\n"
                      "captions): the same as --esc-at N")
          ->type_name("N")
          ->check(program::WholeNumber(1, kMostFrames, "a whole number of frames"));
  // Set through a function so that esc_at stays empty when the option is absent, which LastFrame
  // and CheckCombination rely on.
  app->add_option_function<int64_t>(
         "--esc-at", [&o](const int64_t& frame) { o.esc_at = frame; },
         "press Esc before frame F reads the keyboard, so that frame F is\n"
         "the last frame drawn (with --frames N too, F may not come after N)")
      ->type_name("F")
      ->check(program::WholeNumber(1, kMostFrames, "a frame number"));
  app->add_option_function<std::string>(
         "--png",
         [&o](const std::string& text) {
           // Parse fills error with the full message; throwing ValidationError from the callback
           // makes CLI11 reject the command line.
           std::string error;  // it names --png itself
           o.png = FrameList::Parse(text, &error);
           if (!o.png) throw CLI::ValidationError(error);
         },
         "write these frames as indexed PNG pictures, frame-F.png; LIST\n"
         "holds frame numbers, ranges and steps separated by commas, e.g.\n"
         "1,500-510,3100 or every:70 (frames 70, 140, 210, ...)")
      ->type_name("LIST");
  app->add_flag("--loading", o.loading,
                "also write the loading screen's refreshes, before frame 1, as\n"
                "loading-K.png (K = 1 at the first vertical retrace)");
  app->add_flag("--dump-memory", o.dump_memory,
                "at each frame of --png also write the raw bytes of HeightField,\n"
                "BackBuffer, the screen (64,000 bytes each), GlyphAtlas (16,384)\n"
                "and the DAC (768) as frame-F.height, .back, .screen, .atlas, .dac");
  CLI::Option* wav =
      app->add_option("--wav", o.wav_path,
                      "write the music as a WAV file, 16-bit mono, as the sound card\n"
                      "put it out: from power-on to the end of the run (see --rate and\n"
                      "--chip-samples); - writes it to standard output")
          ->type_name("FILE")
          ->check(program::FileName("a WAV file name"));
  // The sound format options are added next to --wav and are given its Option.
  sound::AddSoundFileOptions(*app, o.wav_format, wav);
  app->add_option("--vgm", o.vgm_path,
                  "write every write to the FM chip, with its time, as a VGM file\n"
                  "(YM3812), from power-on to the end of the run; - writes it to\n"
                  "standard output")
      ->type_name("FILE")
      ->check(program::FileName("a VGM file name"));
  app->add_option("--video", o.video_path,
                  "write an MP4 video with ffmpeg of everything the screen showed,\n"
                  "the loading screen first: H.264 at 70.086 frames a second, the\n"
                  "pixels enlarged 5 x 6 to 1600 x 1200 (4:3) without blur, and the\n"
                  "music in AAC at 48 kHz as the sound card put it out")
      ->type_name("FILE")
      ->check(program::FileName("a video file name"));
  app->add_option("--out", o.out_dir,
                  "folder for the PNG and memory files (default: the current\n"
                  "folder; made when missing); --wav, --vgm and --video files go\n"
                  "where they are named")
      ->type_name("DIR")
      ->check(program::FileName("a folder"));
  app->add_option("--seed", o.seed,
                  "the BIOS clock at power-on, in ticks since midnight, 0..1573039\n"
                  "(default 1000000); the intro draws its colours from the time of day")
      ->type_name("N")
      ->check(program::WholeNumber(0, kLastSeed, "a count of BIOS clock ticks"));
  // Changes a setting of the files library at parse time rather than a field of the options.
  app->add_flag_callback(
      "-f,--force", [] { files::ReplaceReadOnlyFiles(true); }, files::kForceHelp);
  app->add_flag("-q,--quiet", o.quiet, "show no progress");
  // Runs after every option is read; count() tells whether --frames was on the command line, which
  // the default value alone cannot show.
  app->callback([&o, frames] { CheckCombination(o, frames->count() > 0); });
  return app;
}

}  // namespace capture
