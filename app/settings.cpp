/*
 * Parses and prints the values a user can set, and holds the table of settings-file keys. Each key
 * pairs a name, its allowed forms and its comment with a read function that parses text into
 * Settings and a write function that gives the text back. ParseWhole underlies window sizes and
 * volume. The table is built on the first call, and FindSettingKey searches it by exact,
 * case-sensitive name.
 */
#include "app/settings.h"

#include <charconv>

namespace app {
namespace {

std::optional<int> ParseWhole(std::string_view text, int low, int high) {
  // Only 1 to 6 plain digits pass, so no sign or space gets through and from_chars cannot overflow
  // an int before the range check. Leading zeros are accepted: "007" gives 7.
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != text.npos)
    return std::nullopt;
  int value = 0;
  // Its result is not checked, since a non-empty run of digits always converts.
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::string YesNo(bool value) { return value ? "yes" : "no"; }

// Writes only a parsed value, so a rejected text leaves the field as it was, and the returned bool
// tells the caller which happened.
template <typename T>
bool Store(std::optional<T> value, T& into) {
  if (value) into = *value;
  return value.has_value();
}

}  // namespace

std::optional<bool> ParseYesNo(std::string_view text) {
  if (text == "yes") return true;
  if (text == "no") return false;
  return std::nullopt;
}

std::optional<WindowSize> ParseWindowSize(std::string_view text) {
  // "auto" is the 0 x 0 size.
  if (text == "auto") return WindowSize{};
  // The text is split at the first lowercase 'x'. "1280x1024" gives 1280 and 1024, while "640x"
  // and "1x2x3" fail because one side is empty or not all digits.
  const size_t x = text.find('x');
  if (x == text.npos) return std::nullopt;
  const auto w = ParseWhole(text.substr(0, x), kMinWindowW, kMaxWindowSide);
  const auto h = ParseWhole(text.substr(x + 1), kMinWindowH, kMaxWindowSide);
  if (!w || !h) return std::nullopt;
  return WindowSize{*w, *h};
}

std::optional<int> ParseVolume(std::string_view text) { return ParseWhole(text, 0, 100); }

std::optional<picture::Look> ParseLook(std::string_view text) {
  if (text == "sharp") return picture::Look::kSharp;
  if (text == "crt") return picture::Look::kCrt;
  return std::nullopt;
}

std::string WindowSizeText(const WindowSize& size) {
  // Either side at 0 prints "auto", which ParseWindowSize reads back as 0 x 0.
  if (size.w == 0 || size.h == 0) return "auto";
  return std::to_string(size.w) + "x" + std::to_string(size.h);
}

const std::vector<SettingKey>& SettingKeys() {
  // Each write must give text that its read accepts, because ReadSettingsText restores a key's
  // default with read(write(defaults)).
  static const std::vector<SettingKey> keys = {
      {"fullscreen", "yes or no", "Start in fullscreen (F11 or Alt+Enter toggles it).",
       [](std::string_view t, Settings& s) { return Store(ParseYesNo(t), s.fullscreen); },
       [](const Settings& s) { return YesNo(s.fullscreen); }},
      {"window", "WIDTHxHEIGHT from 320x200 to 16384x16384, or auto",
       "The window's size in pixels; auto: a whole multiple of 320 x 200 that fits the screen.",
       [](std::string_view t, Settings& s) { return Store(ParseWindowSize(t), s.window); },
       [](const Settings& s) { return WindowSizeText(s.window); }},
      {"mute", "yes or no", "Start without sound (M toggles it).",
       [](std::string_view t, Settings& s) { return Store(ParseYesNo(t), s.mute); },
       [](const Settings& s) { return YesNo(s.mute); }},
      {"volume", "a whole number from 0 to 100",
       "The music's volume in percent (+ and - change it).",
       [](std::string_view t, Settings& s) { return Store(ParseVolume(t), s.volume); },
       [](const Settings& s) { return std::to_string(s.volume); }},
      {"look", "sharp or crt",
       "sharp: square-edged pixels; crt: the scanlines and shadow mask of a VGA monitor.",
       [](std::string_view t, Settings& s) { return Store(ParseLook(t), s.look); },
       [](const Settings& s) {
         // Any look other than kCrt is written as "sharp".
         return std::string(s.look == picture::Look::kCrt ? "crt" : "sharp");
       }},
      {"verbose", "yes or no", "Say at start how the picture reaches the screen.",
       [](std::string_view t, Settings& s) { return Store(ParseYesNo(t), s.verbose); },
       [](const Settings& s) { return YesNo(s.verbose); }},
  };
  return keys;
}

// Returns nullptr for an unknown name.
const SettingKey* FindSettingKey(std::string_view name) {
  for (const SettingKey& key : SettingKeys())
    if (key.name == name) return &key;
  return nullptr;
}

}  // namespace app
