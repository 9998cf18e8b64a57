/*
 * Checks the indexed PNG writer and the screenshot saver by writing into a scratch folder and
 * reading the file back with the test PNG reader. The pixel bytes must come back unchanged, and
 * each six-bit DAC level must come back as pc::WidenDacLevel's eight-bit value. Screenshot names
 * must take the number after the highest matching name in the folder.
 */
#include "files/indexed_png.h"

#include <gtest/gtest.h>

#include <fstream>

#include "files/screenshot_file.h"
#include "pc/machine.h"
#include "tests/support/files.h"
#include "tests/support/png_reader.h"

namespace host {
namespace {

using test_support::ReadIndexedPngFile;
using test_support::ScratchFolder;

TEST(IndexedPng, WidensSixBitLevelsWithRounding) {
  // The expected values match rounding six * 255 / 63. For example, 31 gives 125.48, which becomes
  // 125, and 32 gives 129.52, which becomes 130.
  const std::pair<uint8_t, uint8_t> levels[] = {{0, 0},    {1, 4},    {2, 8},   {31, 125},
                                                {32, 130}, {62, 251}, {63, 255}};
  for (const auto& [six, eight] : levels) EXPECT_EQ(pc::WidenDacLevel(six), eight) << int(six);
}

TEST(IndexedPng, DecodesToTheSameIndicesAndTheWidenedPalette) {
  std::vector<uint8_t> pixels(pc::kScreenBytes);
  // The cast wraps the index, and adding the row number (i / 320) shifts each row so that rows
  // differ.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 + i / 320);
  pc::Dac dac;
  // The % 64 keeps every level inside the six-bit range that the DAC holds.
  for (size_t i = 0; i < dac.size(); ++i) dac[i] = uint8_t(i * 5 % 64);
  ScratchFolder folder;
  ASSERT_EQ(files::WriteIndexedPng((folder / "p.png").string(), pixels.data(), dac), "");

  const auto png = ReadIndexedPngFile(folder / "p.png");
  ASSERT_EQ(png.error, "");
  EXPECT_EQ(png.width, 320u);
  EXPECT_EQ(png.height, 200u);
  EXPECT_EQ(png.colour_type, 3);  // palette
  EXPECT_EQ(png.bit_depth, 8);
  EXPECT_EQ(png.pixels, pixels);
  // The palette is 256 entries of three bytes each, one widened byte per DAC level.
  ASSERT_EQ(png.palette.size(), 768u);
  for (size_t i = 0; i < dac.size(); ++i) EXPECT_EQ(png.palette[i], pc::WidenDacLevel(dac[i])) << i;
}

TEST(IndexedPng, ReportsAFileThatCannotBeMade) {
  std::vector<uint8_t> pixels(pc::kScreenBytes);
  EXPECT_NE(files::WriteIndexedPng("/nonexistent-folder/p.png", pixels.data(), pc::Dac{}), "");
}

TEST(Screenshot, TakesTheNumberAfterTheHighestInTheFolder) {
  // Only names of the exact korchid-NNNN.png form count. The letters, .txt, empty-number and
  // other-prefix names are ignored, and 9999 rolls to a five-digit 10000.
  const std::pair<std::vector<const char*>, const char*> cases[] = {
      {{}, "korchid-0001.png"},
      {{"korchid-0003.png", "korchid-0010.png", "korchid-x.png", "korchid-0099.txt", "korchid-.png",
        "other-0500.png"},
       "korchid-0011.png"},
      {{"korchid-9999.png"}, "korchid-10000.png"},
  };
  for (const auto& [present, next] : cases) {
    ScratchFolder folder;
    for (const char* name : present) std::ofstream(folder / name) << "x";
    EXPECT_EQ(files::NextScreenshotName(folder.path()), next);
  }
}

TEST(Screenshot, SavesTheScreenWithTheDacsPalette) {
  pc::Machine machine;
  machine.SetVideoMode(0x13);
  for (size_t i = 0; i < pc::kScreenBytes; ++i) machine.screen()[i] = uint8_t(i % 251);
  ScratchFolder folder;
  // With 0004 present, the save must pick 0005.
  std::ofstream(folder / "korchid-0004.png") << "x";

  const files::SavedScreenshot saved = files::SaveScreenshot(machine, folder.path());
  ASSERT_EQ(saved.error, "");
  EXPECT_EQ(saved.path, folder / "korchid-0005.png");
  const auto png = ReadIndexedPngFile(saved.path);
  ASSERT_EQ(png.error, "");
  EXPECT_TRUE(std::equal(png.pixels.begin(), png.pixels.end(), machine.screen()));
  for (size_t i = 0; i < 768; ++i) ASSERT_EQ(png.palette[i], pc::WidenDacLevel(machine.dac()[i]));
  // Only the planted file and the screenshot may remain.
  EXPECT_EQ(folder.Files().size(), 2u);  // no passing name left behind
}

}  // namespace
}  // namespace host
