/*
 * Turns korchid's arguments into a CommandLine whose fields are set only for the options the user
 * gave, and lays those over the settings file's values. ReadCommandLine builds the parser with
 * program::MakeCommandLine and checks each value with the settings file's own parsers through
 * Allowed. Once program::ReadCommandLine returns no status, it copies over only the options that
 * were present. Overlay then lets each given field replace the file's value. The hidden --present
 * option is always copied and is not part of Settings.
 */
#include "app/command_line.h"

#include "program/command_line.h"
#include "program/messages.h"

namespace app {
namespace {

constexpr const char* kAbout =
    "Shows the K-ORCHID intro in a window, with its FM music when there is a sound device.";

constexpr const char* kFooter =
    "Keys:\n"
    "  Esc, or closing the window   ends it\n"
    "  Pause or P                   freezes the whole PC, and lets it go on\n"
    "  + and -                      change the volume; M mutes\n"
    "  F11 or Alt+Enter             toggles fullscreen\n"
    "  F12                          saves the screen as korchid-NNNN.png in this folder\n"
    "  Shift+F12                    saves a 1600x1200 copy, sharp and 4:3, the same way\n"
    "\n"
    "Settings: $XDG_CONFIG_HOME/korchid/korchid.conf (else ~/.config/korchid/korchid.conf),\n"
    "\"key = value\" lines for fullscreen, window, mute, volume, look and verbose, each\n"
    "documented in the file; the command line wins. The window's size and fullscreen state\n"
    "are remembered there.\n"
    "\n"
    "Exit status: 0 after Esc or closing the window, 1 without a display, 2 for a mistake on\n"
    "the command line, 128+N when signal N stopped it (130 for Ctrl+C).";

// A check of an option's value through one of the settings' parsers.
template <typename Parse>
CLI::Validator Allowed(Parse parse, const std::string& allowed) {
  // An empty returned string accepts the text and any other string is the error shown. The parsed
  // value is only tested here; it is parsed again after reading.
  return CLI::Validator(
      [parse, allowed](std::string& text) -> std::string {
        return parse(text) ? std::string() : program::Quote(text) + " is not " + allowed;
      },
      "");  // --help shows the value's form (type_name) alone
}

}  // namespace

std::optional<int> ReadCommandLine(int argc, const char* const* argv, CommandLine& line) {
  const auto app = program::MakeCommandLine("korchid", kAbout, kFooter);
  // These locals hold only the raw text. Whether an option was given is read from the option
  // pointers, not from these values.
  bool fullscreen = false, mute = false, verbose = false;
  // present starts as "auto", so without --present it maps to kAuto below.
  std::string window, volume, look, present = "auto";
  auto* fullscreen_flag = app->add_flag("--fullscreen", fullscreen, "start in fullscreen");
  auto* window_option =
      app->add_option("--window", window, "start in a window of this size, e.g. 1280x1024")
          ->type_name("WxH")
          ->check(Allowed(ParseWindowSize, "a size from 320x200 to 16384x16384, or auto"));
  auto* mute_flag = app->add_flag("--mute", mute, "start without sound");
  auto* volume_option = app->add_option("--volume", volume, "the music's volume in percent")
                            ->type_name("0-100")
                            ->check(program::WholeNumber(0, 100));
  auto* look_option =
      app->add_option("--look", look, "sharp (default): square pixels; crt: scanlines and mask")
          ->type_name("sharp|crt")
          ->check(Allowed(ParseLook, "sharp or crt"));
  auto* verbose_flag =
      app->add_flag("--verbose", verbose, "say how the picture reaches the screen");
  // How the picture reaches the screen, for tests and measurements; not for users.
  app->add_option("--present", present)
      ->group("")
      ->check(CLI::IsMember({"auto", "gpu", "processor"}));

  // A status here means --help, --version or a mistake, and main exits with it before the settings
  // file is touched.
  if (const auto status = program::ReadCommandLine(*app, argc, argv)) return status;
  if (*fullscreen_flag) line.fullscreen = true;
  if (*window_option) {
    // The validator already accepted this text, so the parse cannot fail here.
    line.window = ParseWindowSize(window);
    // --window alone turns fullscreen off, so a file saying fullscreen = yes cannot hide the
    // window asked for. With both options, fullscreen stays on and the size is still kept.
    if (!*fullscreen_flag) line.fullscreen = false;  // a window size asks for a window
  }
  if (*mute_flag) line.mute = true;
  if (*volume_option) line.volume = ParseVolume(volume);
  if (*look_option) line.look = ParseLook(look);
  if (*verbose_flag) line.verbose = true;
  // IsMember lets only these three words through, so the final branch is reached only for "auto".
  line.present = present == "gpu"         ? host::PresentPath::kGpu
                 : present == "processor" ? host::PresentPath::kProcessor
                                          : host::PresentPath::kAuto;
  return std::nullopt;
}

// Each unset field keeps the file's value. For example, a file volume of 40 with --volume 70 gives
// 70, and without --volume it stays 40.
Settings Overlay(Settings settings, const CommandLine& line) {
  settings.fullscreen = line.fullscreen.value_or(settings.fullscreen);
  settings.window = line.window.value_or(settings.window);
  settings.mute = line.mute.value_or(settings.mute);
  settings.volume = line.volume.value_or(settings.volume);
  settings.look = line.look.value_or(settings.look);
  settings.verbose = line.verbose.value_or(settings.verbose);
  return settings;
}

}  // namespace app
