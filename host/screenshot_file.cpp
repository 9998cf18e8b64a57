/*
 * Saves the graphics-mode screen as the next numbered PNG in a folder: it scans the folder for
 * names of prefix, digits and suffix, takes the highest number plus one, pads it to at least four
 * digits and writes the screen with the DAC as palette. The result carries either the path or an
 * error text.
 */
#include "host/screenshot_file.h"

#include <system_error>

#include "host/indexed_png.h"

namespace host {
namespace {

constexpr std::string_view kPrefix = "korchid-";
constexpr std::string_view kSuffix = ".png";
constexpr uint8_t kGraphicsMode = 0x13;

// The number in "korchid-<digits>.png", or 0 for any other name.
long ScreenshotNumber(const std::string& name) {
  // A name of prefix and suffix alone, with no digits between, counts as no screenshot.
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix)) {
    return 0;
  }
  const std::string digits =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  // At most nine digits, so stol cannot overflow even a 32-bit long; a sign or a space makes the
  // name no screenshot.
  if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stol(digits);
}

}  // namespace

std::string NextScreenshotName(const std::filesystem::path& folder) {
  long highest = 0;
  // With the error form of the iterator, a missing or unreadable folder yields no entries and
  // numbering starts at 1.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    highest = std::max(highest, ScreenshotNumber(entry.path().filename().string()));
  }
  std::string number = std::to_string(highest + 1);
  // For example, highest 41 gives korchid-0042.png, while 12345 stays unpadded.
  if (number.size() < 4) number.insert(0, 4 - number.size(), '0');
  return std::string(kPrefix).append(number).append(kSuffix);
}

SavedScreenshot SaveScreenshot(const pc::Machine& machine, const std::filesystem::path& folder) {
  if (machine.video_mode() != kGraphicsMode) return {{}, "the screen is not in the graphics mode"};
  const std::filesystem::path path = folder / NextScreenshotName(folder);
  // Written under a temporary name first, so that a half-written picture never bears the name.
  if (std::string error = WriteIndexedPng(path.string(), machine.screen(), machine.dac());
      !error.empty()) {
    return {{}, error};
  }
  return {path, {}};
}

}  // namespace host
