// build/korchid: the intro in a window, with its music when there is a sound device.
// Options and keys: korchid --help. Settings: app/settings_file.h.
#include <cstdio>

#include "app/command_line.h"
#include "app/icon.h"
#include "app/settings_file.h"
#include "files/screenshot_file.h"
#include "host/sdl/sdl_host.h"
#include "intro/intro.h"
#include "program/program_start.h"

namespace {

constexpr int kWindowIconSize = 64;

// Saves into the current directory, as a large copy or as the indexed screen. The outcome is only
// reported on stderr, so a failed save never stops the run.
void SaveScreenshot(const pc::Machine& machine, bool large) {
  const files::SavedScreenshot saved = files::SaveScreenshot(
      machine, ".", large ? files::ScreenshotKind::kLarge : files::ScreenshotKind::kIndexed);
  if (saved.error.empty()) {
    std::fprintf(stderr, "korchid: saved %s\n", saved.path.filename().c_str());
  } else {
    std::fprintf(stderr, "korchid: no screenshot: %s\n", saved.error.c_str());
  }
}

// The window's size (when the user changed it) and the fullscreen state, for the next run.
void Remember(const std::filesystem::path& path, const host::RealTimeResult& result) {
  // An empty path means no settings location was found, and a width of 0 or less means the session
  // had no window.
  if (path.empty() || result.window_w <= 0) return;  // no window
  app::RememberedWindow remembered;
  remembered.fullscreen = result.fullscreen;
  // The size is stored only after a resize, so a window the user never resized leaves the file's
  // window line as it was.
  if (result.resized) remembered.size = app::WindowSize{result.window_w, result.window_h};
  if (const std::string error = app::RememberWindow(path, remembered); !error.empty())
    std::fprintf(stderr, "korchid: cannot remember the window in the settings file %s\n",
                 error.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  program::StartProgram();
  app::CommandLine line;
  // This returns before the settings file is read, so --help never creates it.
  if (const auto status = app::ReadCommandLine(argc, argv, line)) return *status;

  const std::filesystem::path path = app::SettingsPath();
  app::LoadedSettings loaded;
  // On a first run LoadSettings also writes the documented defaults to the file. With an empty
  // path, the defaults are used without any file.
  if (!path.empty()) loaded = app::LoadSettings(path);
  for (const std::string& warning : loaded.warnings)
    std::fprintf(stderr, "korchid: %s\n", warning.c_str());
  // Options from the command line win over the file.
  const app::Settings settings = app::Overlay(loaded.settings, line);

  host::RealTimeOptions options;
  options.program = "korchid";
  options.title = "K-ORCHID";
  options.fullscreen = settings.fullscreen;
  options.window_w = settings.window.w;
  options.window_h = settings.window.h;
  options.look = settings.look;
  // present comes straight from the command line, because it is not a setting the file can hold.
  options.present = line.present;
  options.volume = settings.volume;
  options.mute = settings.mute;
  options.verbose = settings.verbose;
  options.icon = app::DrawIcon(kWindowIconSize);
  options.icon_size = kWindowIconSize;
  options.on_screenshot = &SaveScreenshot;
  const host::RealTimeResult result = host::RunRealTimeSession(&RunIntro, options);
  // The file is updated after the session ends and before the session's status is returned.
  Remember(path, result);
  return result.status;
}
