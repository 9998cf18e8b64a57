// Start and stop of the music, and the timer interrupt that drives it.
#pragma once

#include <cstdint>

#include "music/player_state.h"

// The handler of interrupt 08h while the music plays: one PlayerTick per interrupt. It
// never passes the interrupt on, so the BIOS time of day stands still meanwhile.
void TimerHandler();

// Finds every stored track: sets TrackStart for each track number by walking the streams.
void LocateTracks(const uint8_t* module, PlayerState* state);
