// The window's screenshot: the screen as an indexed PNG named korchid-NNNN.png, numbered
// one after the highest such number already in the folder.
#pragma once

#include <filesystem>
#include <string>

#include "pc/machine.h"

namespace files {

// "korchid-0001.png" in an empty folder; after korchid-0041.png, "korchid-0042.png".
std::string NextScreenshotName(const std::filesystem::path& folder);

struct SavedScreenshot {
  std::filesystem::path path;  // set when saved
  std::string error;           // set when not
};

enum class ScreenshotKind {
  kIndexed,  // 320 x 200 with the palette, marked with the 5:6 pixel shape (F12)
  kLarge,    // 1600 x 1200 true colour, sharp and 4:3 (Shift+F12)
};

// Saves the screen with the DAC's palette as it stands now.
SavedScreenshot SaveScreenshot(const pc::Machine& machine, const std::filesystem::path& folder,
                               ScreenshotKind kind = ScreenshotKind::kIndexed);

}  // namespace files
