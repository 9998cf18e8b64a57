// Build step: writes korchid's icon in the sizes a desktop asks for, as
// OUT/NxN/apps/korchid.png (the hicolor theme's layout).
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/icon.h"
#include "files/true_colour_png.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_icons OUT\n", stderr);
    return 2;
  }
  // Each size goes to its own folder; for example, 48 becomes OUT/48x48/apps/korchid.png.
  constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};
  for (const int size : kSizes) {
    const std::string side = std::to_string(size);
    std::string dimensions = side;
    dimensions.append("x").append(side);
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / dimensions / "apps";
    std::error_code error;
    // This error is ignored here. A folder that cannot be made shows up when the PNG write fails,
    // which ends with status 1 and leaves the sizes already written in place.
    std::filesystem::create_directories(folder, error);
    const std::string failed = files::WriteTrueColourPng(
        (folder / "korchid.png").string(), app::DrawIcon(size).data(), size, size, true);
    if (!failed.empty()) {
      std::fprintf(stderr, "make_icons: %s\n", failed.c_str());
      return 1;
    }
  }
  return 0;
}
