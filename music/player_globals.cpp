/*
 * Defines the player's globals shared by StartMusic, StopMusic and the timer handler, and
 * ClearPlayerGlobals, which sets each to zero or null.
 */
#include "music/player.h"
#include "music/player_state.h"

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
