// The FM music player: started once with a module, then driven by the timer interrupt
// 50 times a second until stopped.
#pragma once

#include <cstdint>

// Copies the module, resets the FM chip, locates the tracks and installs the timer handler.
void StartMusic(const uint8_t* module, uint16_t length);
// Restores the timer rate and vector, silences the chip and releases the player's memory.
void StopMusic();
// Sets every player variable to zero, as the program's start does for all its variables.
void ClearPlayerGlobals();
