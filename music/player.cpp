#include "music/player.h"

#include <cstring>

#include "music/module_format.h"
#include "music/opl_io.h"
#include "music/player_state.h"
#include "music/sequencer.h"
#include "pc/pc.h"

namespace {

constexpr uint8_t kStartTicks = 6;
// 1,193,180 / 23,863 = 50.0 interrupts a second.
constexpr uint16_t kPlayDivisor = 0x5D37;
// Written back at stop whatever rate the module set last (65,535, not the BIOS's 65,536).
constexpr uint16_t kStopDivisor = 0xFFFF;

}  // namespace

SongRecordFields SongRecord;
uint8_t ChipPresent;
pc::InterruptHandler SavedTimerVector;
const uint8_t* ActiveModule;
PlayerState* ActiveState;
BreakRequest PendingBreak;
uint8_t DepthShadow;

void ClearPlayerGlobals() {
  SongRecord = SongRecordFields{};
  ChipPresent = 0;
  SavedTimerVector = nullptr;
  ActiveModule = nullptr;
  ActiveState = nullptr;
  PendingBreak = BreakRequest{};
  DepthShadow = 0;
}

void WriteTimerDivisor(uint16_t divisor) {
  pc::Out(pc::kPitChannel0, uint8_t(divisor & 0xFF));
  pc::Out(pc::kPitChannel0, uint8_t(divisor >> 8));
}

void LocateTracks(const uint8_t* module, PlayerState* state) {
  using namespace module_layout;
  const uint8_t patterns = uint8_t(module[kPatternCountField] + 1);  // 8 bits: 255 wraps to 0
  uint16_t offset = uint16_t(kTrackTable + kTrackTableEntry * patterns);
  const uint16_t track_count = ReadWord(module, offset);
  offset = uint16_t(offset + 2);
  for (uint16_t t = 0; t < track_count; ++t) {
    const uint16_t number = ReadWord(module, offset);
    offset = uint16_t(offset + 2);
    state->track_start[number] = offset;
    // No length and no end marker: the stream ends once its rows reach 64.
    for (unsigned rows = 0; rows < kRowsPerPattern;) {
      const uint8_t b = module[offset];
      if (b & kSkipBit) {
        rows += b & 0x7F;
        offset = uint16_t(offset + 1);
      } else {
        rows += 1;
        offset = uint16_t(offset + 3);
      }
    }
  }
}

void StartMusic(const uint8_t* module, uint16_t length) {
  SongRecord.length = length;
  SongRecord.module_copy = static_cast<uint8_t*>(pc::GetMem(length));
  SongRecord.state = static_cast<PlayerState*>(pc::GetMem(kPlayerStateSize));
  std::memcpy(SongRecord.module_copy, module, length);

  ActiveModule = SongRecord.module_copy;
  ActiveState = SongRecord.state;
  ResetChip();
  std::memset(ActiveState, 0, kPlayerStateSize);
  LocateTracks(ActiveModule, ActiveState);
  ActiveState->tick_counter = kStartTicks;  // the first row plays on the sixth interrupt
  ActiveState->speed = kStartTicks;

  // The state is complete before the first interrupt can reach it.
  pc::DisableInterrupts();
  SavedTimerVector = pc::GetIntVec(pc::kTimerVector);
  pc::SetIntVec(pc::kTimerVector, &TimerHandler);
  WriteTimerDivisor(kPlayDivisor);
  pc::EnableInterrupts();
}

void StopMusic() {
  // No tick may run on the blocks or write the chip once this starts.
  pc::DisableInterrupts();
  WriteTimerDivisor(kStopDivisor);
  pc::SetIntVec(pc::kTimerVector, SavedTimerVector);
  pc::EnableInterrupts();

  ResetChip();  // every channel keyed off, every operator at full attenuation
  pc::FreeMem(SongRecord.module_copy, SongRecord.length);
  pc::FreeMem(SongRecord.state, kPlayerStateSize);
  SongRecord.length = 0;
}

void TimerHandler() {
  PlayerTick(ActiveModule, ActiveState);
  pc::Out(pc::kPicCommand, pc::kEndOfInterrupt);  // the previous handler is never called
}
