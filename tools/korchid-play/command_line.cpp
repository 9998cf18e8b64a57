/*
 * Builds the CLI11 description of korchid-play's options and binds each to a field of PlayCommand.
 * The exclusions let at most one of --wav, --vgm and --log be given, and the final callback turns
 * whichever appeared into command.mode. The returned app refers to command, so command must
 * outlive it.
 */
#include "tools/korchid-play/command_line.h"

#include "files/output_file.h"
#include "program/command_line.h"
#include "sound/sound_options.h"

namespace {

constexpr double kMostSeconds = 3600;
// The bounds that --seconds accepts.
constexpr double kFewestSeconds = 0.001;  // 50 samples
// The bound that --log accepts.
constexpr int64_t kMostTicks = 100'000'000;

constexpr const char* kAbout =
    "Plays a music module through the intro's player: in real time until Esc or Ctrl+C,\n"
    "into a WAV file or a VGM file, or as a log of its register writes. On a terminal it\n"
    "shows the song's position, each channel's note and level, and the keys: Space\n"
    "pauses, + and - set the volume, M mutes, Esc or Ctrl+C stops.";

constexpr const char* kFooter =
    "Exit status: 0 done, 1 a file could not be read or written, 2 a mistake on the command\n"
    "line or a module that is refused, 128+N stopped by signal N.";

}  // namespace

std::unique_ptr<CLI::App> PlayCommandLine(PlayCommand& command) {
  auto app = program::MakeCommandLine("korchid-play", kAbout, kFooter);
  app->add_option("FILE", command.module_path, "the module file")
      ->required()
      ->type_name("")
      ->check(program::FileName("the module file"));
  CLI::Option* wav = app->add_option("--wav", command.wav_path,
                                     "render to a 16-bit mono WAV file instead of playing, as\n"
                                     "the sound card's output (see --rate, --chip-samples);\n"
                                     "- writes it to standard output")
                         ->type_name("OUT.wav")
                         ->check(program::FileName("a WAV file name, or - for standard output"));
  app->add_option("--seconds", command.seconds,
                  "with --wav: render S seconds, 0.001 to 3600 (default: one\n"
                  "loop of the song, or 3 minutes when it does not come back to\n"
                  "its start within 10 minutes)")
      ->type_name("S")
      ->check(program::DecimalNumber(kFewestSeconds, kMostSeconds, "a number of seconds"))
      ->needs(wav);
  app->add_option("--log", command.log_ticks,
                  "print every register write from the start through TICKS timer\n"
                  "interrupts: 'T RR VV' per FM register, 'T pit VV' per byte to\n"
                  "the timer")
      ->type_name("TICKS")
      ->check(program::WholeNumber(0, kMostTicks, "a number of timer interrupts"))
      ->excludes(wav);
  // The sound-file options are added with the --wav option so they can refer to it.
  sound::AddSoundFileOptions(*app, command.wav_format, wav);
  app->add_option("--vgm", command.vgm_path,
                  "write the song's register writes with their times to a VGM file\n"
                  "(YM3812) instead of playing: one loop of the song after its\n"
                  "start, marked to loop seamlessly; - writes it to standard output")
      ->type_name("OUT.vgm")
      ->check(program::FileName("a VGM file name, or - for standard output"))
      ->excludes(wav)
      ->excludes("--log");
  app->add_flag_callback(
      "-f,--force", [] { files::ReplaceReadOnlyFiles(true); }, files::kForceHelp);
  app->add_flag("-q,--quiet", command.quiet,
                "show nothing but errors: no player screen while playing, no\n"
                "progress with --wav");
  // Runs after parsing. The three options exclude each other in pairs, so at most one assignment
  // happens; with none, the mode stays kRealTime.
  app->callback([&command, app = app.get()] {
    if (app->count("--wav") > 0) command.mode = PlayCommand::Mode::kWav;
    if (app->count("--vgm") > 0) command.mode = PlayCommand::Mode::kVgm;
    if (app->count("--log") > 0) command.mode = PlayCommand::Mode::kLog;
  });
  return app;
}
