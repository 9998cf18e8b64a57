#include "files/screenshot_file.h"

#include <system_error>
#include <vector>

#include "files/indexed_png.h"
#include "files/true_colour_png.h"
#include "picture/crt_scaler.h"

namespace files {
namespace {

constexpr std::string_view kPrefix = "korchid-";
constexpr std::string_view kSuffix = ".png";
constexpr uint8_t kGraphicsMode = 0x13;
// Five pixels across and six down for every VGA pixel: whole pixels, and 4:3.
constexpr int kLargeWidth = 1600;
constexpr int kLargeHeight = 1200;

std::string WriteScreenshot(const std::string& path, const pc::Machine& machine,
                            ScreenshotKind kind) {
  if (kind == ScreenshotKind::kIndexed)
    return WriteIndexedPng(path, machine.screen(), machine.dac(), kVgaPixelAspect);
  std::vector<uint32_t> pixels(size_t(kLargeWidth) * kLargeHeight);
  picture::CrtScaler scaler;
  scaler.Scale(machine.screen(), machine.dac(), pixels.data(), kLargeWidth, kLargeHeight,
               kLargeWidth * 4);
  return WriteTrueColourPng(path, pixels.data(), kLargeWidth, kLargeHeight, false);
}

// The number in "korchid-<digits>.png", or 0 for any other name.
long ScreenshotNumber(const std::string& name) {
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix)) {
    return 0;
  }
  const std::string digits =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stol(digits);
}

}  // namespace

std::string NextScreenshotName(const std::filesystem::path& folder) {
  long highest = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    highest = std::max(highest, ScreenshotNumber(entry.path().filename().string()));
  }
  std::string number = std::to_string(highest + 1);
  if (number.size() < 4) number.insert(0, 4 - number.size(), '0');
  return std::string(kPrefix).append(number).append(kSuffix);
}

SavedScreenshot SaveScreenshot(const pc::Machine& machine, const std::filesystem::path& folder,
                               ScreenshotKind kind) {
  if (machine.video_mode() != kGraphicsMode) return {{}, "the screen is not in the graphics mode"};
  const std::filesystem::path path = folder / NextScreenshotName(folder);
  // Written under a temporary name first, so that a half-written picture never bears the name.
  if (std::string error = WriteScreenshot(path.string(), machine, kind); !error.empty()) {
    return {{}, error};
  }
  return {path, {}};
}

}  // namespace files
