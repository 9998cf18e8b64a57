// What a user can set: the same keys on the command line and in the settings file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/vga.h"
#include "picture/look.h"

namespace app {

struct WindowSize {
  int w = 0, h = 0;  // 0 x 0: a whole multiple of 320 x 200 that fits the screen
  bool operator==(const WindowSize&) const = default;
};

struct Settings {
  bool fullscreen = false;
  WindowSize window;
  bool mute = false;
  int volume = 100;
  picture::Look look = picture::Look::kSharp;
  bool verbose = false;
  bool operator==(const Settings&) const = default;
};

// One key of the settings file.
struct SettingKey {
  std::string_view name;
  std::string_view allowed;  // what the value may be, for messages and the file's comments
  std::string_view about;    // the comment above the key in the file
  // Sets the value from text; false when the text is not allowed.
  bool (*read)(std::string_view text, Settings& settings);
  std::string (*write)(const Settings& settings);
};

const std::vector<SettingKey>& SettingKeys();
const SettingKey* FindSettingKey(std::string_view name);

// The values as the command line and the file take them.
std::optional<bool> ParseYesNo(std::string_view text);
std::optional<WindowSize> ParseWindowSize(std::string_view text);  // "1280x1024" or "auto"
std::optional<int> ParseVolume(std::string_view text);             // "0" .. "100"
std::optional<picture::Look> ParseLook(std::string_view text);     // "sharp" or "crt"
std::string WindowSizeText(const WindowSize& size);

constexpr int kMinWindowW = pc::kScreenWidth, kMinWindowH = pc::kScreenHeight;
constexpr int kMaxWindowSide = 16384;

}  // namespace app
