// The FM music player's entry points: started once with a module, then driven by the timer
// interrupt 50 times a second until stopped.
#pragma once

#include <cstdint>

#include "music/player_state.h"

// Copies the module, resets the FM chip, locates the tracks and installs the timer handler.
void StartMusic(const uint8_t* module, uint16_t length);
// Restores the timer rate and vector, silences the chip and releases the player's memory.
void StopMusic();
// Sets every player variable to zero, as the program's start does for all its variables.
void ClearPlayerGlobals();

// The handler of interrupt 08h while the music plays: one PlayerTick per interrupt. It
// never passes the interrupt on, so the BIOS time of day stands still meanwhile.
void TimerHandler();

// Finds every stored track: sets track_start for each track number by walking the streams.
void LocateTracks(const uint8_t* module, PlayerState* state);

// The timer's rate: only the count is written, low byte first, so the timer keeps the mode
// the BIOS gave it. 1,193,180 / divisor interrupts a second.
void WriteTimerDivisor(uint16_t divisor);
