// The intro's own module through the check, the player and the emulated chip.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "music/module_check.h"
#include "music/module_image.h"
#include "tools/korchid-play/register_log.h"
#include "tools/korchid-play/wav_render.h"

namespace {

const std::vector<uint8_t> kModule(ModuleImage, ModuleImage + ModuleImageLength);

TEST(EmbeddedModule, PassesTheCheckOfUntrustedModules) {
  const ModuleVerdict verdict = CheckModule(kModule.data(), kModule.size());
  EXPECT_TRUE(verdict.ok) << verdict.offset << ": " << verdict.limit;
}

TEST(EmbeddedModule, LoopsAfterTwelvePositionsAtTheStartSpeed) {
  // Row ticks on interrupts 6, 12, ...; 12 x 64 rows later, on interrupt 4,614, position 0
  // row 0 comes back. The first interrupt ends the BIOS's count of 65,536, then one comes
  // every 23,863 clocks: 92.16 s for the loop.
  const int64_t clock = 65536 + int64_t(4614 - 1) * 23863;
  EXPECT_EQ(SongLoopSamples(kModule, 120), (clock + 23) / 24);
}

TEST(EmbeddedModule, StartsItsFirstNotesOnTheSixthInterrupt) {
  std::ostringstream log;
  WriteRegisterLog(kModule, 6, log);
  const std::string text = log.str();
  for (const char* quiet : {"\n1 ", "\n2 ", "\n3 ", "\n4 ", "\n5 "})
    EXPECT_EQ(text.find(quiet), std::string::npos) << quiet;
  EXPECT_NE(text.find("\n6 "), std::string::npos);
}

}  // namespace
