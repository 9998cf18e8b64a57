// build/korchid: the intro in a window, with its music when there is a sound device.
// Options and keys: korchid --help. Settings: app/settings_file.h.
#include <cstdio>

#include "app/command_line.h"
#include "app/icon.h"
#include "app/settings_file.h"
#include "files/screenshot_file.h"
#include "host/sdl/sdl_host.h"
#include "intro/intro.h"

namespace {

constexpr int kWindowIconSize = 64;

void SaveScreenshot(const pc::Machine& machine, bool large) {
  const files::SavedScreenshot saved = files::SaveScreenshot(
      machine, ".", large ? files::ScreenshotKind::kLarge : files::ScreenshotKind::kIndexed);
  if (saved.error.empty()) {
    std::fprintf(stderr, "korchid: saved %s\n", saved.path.filename().c_str());
  } else {
    std::fprintf(stderr, "korchid: no screenshot: %s\n", saved.error.c_str());
  }
}

// The window's size and fullscreen state for the next run, when the file may be rewritten.
void Remember(const std::filesystem::path& path, const app::LoadedSettings& loaded,
              const host::RealTimeResult& result) {
  if (path.empty() || !loaded.rewritable || result.window_w <= 0) return;  // no window
  app::Settings now = loaded.settings;
  now.fullscreen = result.fullscreen;
  if (result.resized) now.window = {result.window_w, result.window_h};
  if (now == loaded.settings) return;
  std::string text = app::WithValue(loaded.text, "fullscreen", now.fullscreen ? "yes" : "no");
  text = app::WithValue(text, "window", app::WindowSizeText(now.window));
  if (const std::string error = app::SaveSettingsText(path, text); !error.empty())
    std::fprintf(stderr, "korchid: cannot remember the window in the settings file %s\n",
                 error.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  app::CommandLine line;
  if (const auto status = app::ReadCommandLine(argc, argv, line)) return *status;

  const std::filesystem::path path = app::SettingsPath();
  app::LoadedSettings loaded;
  if (!path.empty()) loaded = app::LoadSettings(path);
  for (const std::string& warning : loaded.warnings)
    std::fprintf(stderr, "korchid: %s\n", warning.c_str());
  const app::Settings settings = app::Overlay(loaded.settings, line);

  host::RealTimeOptions options;
  options.program = "korchid";
  options.title = "K-ORCHID";
  options.fullscreen = settings.fullscreen;
  options.window_w = settings.window.w;
  options.window_h = settings.window.h;
  options.look = settings.look;
  options.present = line.present;
  options.volume = settings.volume;
  options.mute = settings.mute;
  options.verbose = settings.verbose;
  options.icon = app::DrawIcon(kWindowIconSize);
  options.icon_size = kWindowIconSize;
  options.on_screenshot = &SaveScreenshot;
  const host::RealTimeResult result = host::RunRealTimeSession(&RunIntro, options);
  Remember(path, loaded, result);
  return result.status;
}
