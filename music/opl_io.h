// The FM chip's two ports: every register write of the player, and the chip's reset.
#pragma once

#include <cstdint>

// Writes one FM register; the status reads around the value are the chip's settling time.
void OplWrite(uint8_t reg, uint8_t value);

// Presence test, then every register from 01h to FFh to its silent value. Sets ChipPresent
// when a chip answers; without one, writes nothing more.
void ResetChip();
