// Channel state to FM registers: instruments, levels and pitches.
#pragma once

#include <cstdint>

// Register numbers of each channel's modulator in the 20h block; the carrier is 3 higher.
extern const uint8_t OperatorSlots[9];
// F-numbers indexed by note 1..12 (C to B); entry 0 stands for a channel without a note.
extern const uint16_t NoteFNumbers[13];
// Output strength 0..63 for each channel volume 0..63.
extern const uint8_t VolumeCurve[64];

// Pitch scale: 344 steps per octave; 0 is block 0 F-number 342, 2713 the top of the range.
constexpr int kPitchStepsPerOctave = 344;
constexpr int kLowestFNumber = 342;
constexpr int kTopPitch = 2713;

uint16_t NoteToPitch(uint8_t note, uint8_t octave);
// Writes a pitch (clamped to 0..2713) with the key held on.
void SetPitch(uint8_t channel, int16_t pitch);
// Loads the row event's instrument into the channel and keys its note on.
void NoteOn(uint8_t channel);
// Rewrites the channel's two total levels from its instrument, volume and base levels.
void UpdateLevels(uint8_t channel);
