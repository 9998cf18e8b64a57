// Fuzzes the check of untrusted modules. Whatever the input, the check must not read
// outside it; and a module it passes must play without the player reading outside the
// module or its state: the tails of both blocks are poisoned while the player runs.
#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "music/module_check.h"
#include "music/player.h"
#include "music/player_state.h"
#include "music/sequencer.h"
#include "pc/machine.h"

namespace {

// One pattern at the start speed; or, when bit 0 of the first byte (in the song name, which
// the player never reads) is set, 32 patterns at speed 1, to reach later order positions.
constexpr int kTicksAtStartSpeed = 6 * 64 + 6;
constexpr int kTicksAtSpeedOne = 64 * 32;

// Answers as a present chip; writes go nowhere.
class NullChip final : public pc::FmDevice {
 public:
  void WriteAddress(uint8_t) override {}
  void WriteData(uint8_t) override {}
  uint8_t ReadStatus() override { return 0x00; }
  void Generate(int16_t* out, size_t count) override { std::memset(out, 0, count * 2); }
};

void Poison(void* block, size_t used) {
  ASAN_POISON_MEMORY_REGION(static_cast<uint8_t*>(block) + used, pc::Machine::kSegmentSize - used);
}
void Unpoison(void* block) { ASAN_UNPOISON_MEMORY_REGION(block, pc::Machine::kSegmentSize); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact copy on the heap, so that a read one past the end is caught.
  std::vector<uint8_t> module(data, data + size);
  std::vector<uint16_t> track_start(576);
  const ModuleVerdict verdict = CheckModule(module.data(), module.size(), track_start.data());
  if (!verdict.ok) return 0;

  static pc::Machine machine;
  static NullChip chip;
  machine.MakeCurrent();
  machine.AttachFm(&chip);
  ClearPlayerGlobals();
  StartMusic(module.data(), uint16_t(module.size()));
  // The player located the tracks where the check found them.
  if (std::memcmp(ActiveState->track_start, track_start.data(), 576 * 2) != 0) std::abort();

  Poison(SongRecord.module_copy, SongRecord.length);
  Poison(SongRecord.state, kPlayerStateSize);
  int ticks = kTicksAtStartSpeed;
  if (module[0] & 1) {
    ActiveState->speed = ActiveState->tick_counter = 1;
    ticks = kTicksAtSpeedOne;
  }
  for (int t = 0; t < ticks; ++t) PlayerTick(ActiveModule, ActiveState);
  Unpoison(SongRecord.module_copy);
  Unpoison(SongRecord.state);
  StopMusic();
  return 0;
}
