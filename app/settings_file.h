// The settings file, $XDG_CONFIG_HOME/korchid/korchid.conf (~/.config/korchid/korchid.conf
// when XDG_CONFIG_HOME is not set): "key = value" lines and # comments. The first run
// writes it with every key documented. A line that is wrong gets one warning and its key
// keeps the default; a file with a wrong line is never rewritten, and a rewrite goes to a
// temporary file that is then renamed over the old one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"

namespace app {

struct ReadResult {
  Settings settings;
  std::vector<std::string> warnings;  // "FILE:LINE: ..." one per wrong line
};

// Reads the text of a settings file; file_name only goes into the warnings.
ReadResult ReadSettingsText(std::string_view text, const std::string& file_name);

// The file a first run writes: every key with its comment and value.
std::string DocumentedSettingsText(const Settings& settings);

// The text with the key's line set to the value (added at the end when the key has none);
// every other line as it was.
std::string WithValue(std::string_view text, std::string_view key, const std::string& value);

// Where the file is, from the environment; empty when neither XDG_CONFIG_HOME nor HOME says.
std::filesystem::path SettingsPath();

struct LoadedSettings {
  Settings settings;
  std::vector<std::string> warnings;
  std::string text;         // as read (or as written on the first run)
  bool rewritable = false;  // read whole and without a wrong line
};

// Reads the file, or writes the documented defaults there when there is none.
LoadedSettings LoadSettings(const std::filesystem::path& path);

// Writes the text to a temporary file beside the path and renames it over the path (over
// the target of a symbolic link). Returns an empty string, or what went wrong.
std::string SaveSettingsText(const std::filesystem::path& path, const std::string& text);

}  // namespace app
