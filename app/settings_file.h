// The settings file, $XDG_CONFIG_HOME/korchid/korchid.conf (~/.config/korchid/korchid.conf
// when XDG_CONFIG_HOME is not set): "key = value" lines and # comments. The first run
// writes it with every key documented. A line that is wrong gets one warning and its key
// keeps the default; a file with a wrong line is never rewritten. At exit korchid writes the
// window's size and the fullscreen state into the file as it is then, so that whatever was
// written there meanwhile stays; every file is written through the programs' one output
// writer (files/output_file.h): whole or not at all, links followed, its mode kept.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"

namespace app {

struct ReadResult {
  Settings settings;
  std::vector<std::string> warnings;  // "FILE:LINE: ..." one per wrong line
};

// Reads the text of a settings file; file_name only goes into the warnings. A UTF-8 byte
// order mark at the start is not part of the first line.
ReadResult ReadSettingsText(std::string_view text, const std::string& file_name);

// The file a first run writes: every key with its comment and value.
std::string DocumentedSettingsText(const Settings& settings);

// The text with the key set to the value in the line that counts, the last one of that key
// (which keeps its line end); with the line added at the end, in the file's own line ends,
// when the key has none. Every other byte as it was.
std::string WithValue(std::string_view text, std::string_view key, const std::string& value);

// Where the file is, from the environment; empty when neither XDG_CONFIG_HOME nor HOME says.
std::filesystem::path SettingsPath();

// A settings file is a few hundred bytes: a larger one is refused without being read.
constexpr size_t kMostSettingsBytes = 64 * 1024;

struct LoadedSettings {
  Settings settings;
  std::vector<std::string> warnings;
  std::string text;         // as read (or as written on the first run)
  bool found = false;       // there was a file (or the first run wrote one)
  bool rewritable = false;  // read whole and without a wrong line
};

// Reads the file as it is; without one, the defaults.
LoadedSettings ReadSettingsFile(const std::filesystem::path& path);

// Reads the file, or writes the documented defaults there when there is none.
LoadedSettings LoadSettings(const std::filesystem::path& path);

// Writes the text in place of the file (of a symbolic link's target), keeping its mode.
// Returns an empty string, or what went wrong, naming the path.
std::string SaveSettingsText(const std::filesystem::path& path, const std::string& text);

// What korchid remembers of a run: the fullscreen state, and the window's size when the
// user changed it.
struct RememberedWindow {
  bool fullscreen = false;
  std::optional<WindowSize> size;
};

// Writes what is remembered into the file as it is now, changing only those keys' lines.
// Nothing is written when the file is gone, has a wrong line or already says so. Returns
// an empty string, or what went wrong.
std::string RememberWindow(const std::filesystem::path& path, const RememberedWindow& remembered);

}  // namespace app
