// The window's screenshot: the screen as a PNG named korchid-NNNN.png, numbered one after
// the highest such number in the folder, or the next free number after that. Each picture
// is made whole in memory and then created under its name only if no file has that name
// (O_EXCL): a picture already there, one the folder does not list to this user or one that
// another window saves in the same moment, is never replaced, and no link is followed.
#pragma once

#include <filesystem>
#include <string>

#include "pc/machine.h"

namespace files {

// The last number a screenshot can take: nine digits.
constexpr long kLastScreenshotNumber = 999'999'999;

// The name tried first: "korchid-0001.png" in an empty folder (or one this user may not
// list); after korchid-0041.png, "korchid-0042.png".
std::string NextScreenshotName(const std::filesystem::path& folder);

struct SavedScreenshot {
  std::filesystem::path path;  // set when saved
  std::string error;           // set when not
};

enum class ScreenshotKind {
  kIndexed,  // 320 x 200 with the palette, marked with the 5:6 pixel shape (F12)
  kLarge,    // 1600 x 1200 true colour, sharp and 4:3 (Shift+F12)
};

// Saves the screen with the DAC's palette as it stands now, under the first free number.
SavedScreenshot SaveScreenshot(const pc::Machine& machine, const std::filesystem::path& folder,
                               ScreenshotKind kind = ScreenshotKind::kIndexed);

}  // namespace files
