// Ticks, rows, patterns and the order list.
#pragma once

#include <cstdint>

#include "music/player_state.h"

// One timer tick: a row tick every speed ticks, the commands' per-tick actions between.
// The timer handler passes the active module and state, which the voice and effect
// procedures it calls also use.
void PlayerTick(const uint8_t* module, PlayerState* state);

// Points the nine channels at the tracks of the pattern at the current order position.
void LoadPatternTracks(const uint8_t* module, PlayerState* state);
