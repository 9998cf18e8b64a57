// The drifting colours: a gradient from black to a goal colour over entries 105..255 of
// TargetPalette, a new random goal every 95 frames, and CurrentPalette stepping towards
// the target on every third frame and sent to the DAC on every frame.
#pragma once

#include <cstdint>

constexpr int kGradientBase = 105;  // entries 0..105 stay black
constexpr int kGradientSteps = 150;
constexpr uint16_t kGoalLevels = 63;  // goal components 0..62

// TargetPalette from GoalColour; black while no goal has been drawn.
void InitTargetPalette();
// The fade step (every third frame), the upload, and a new goal colour when frame is 0.
void PaletteFrameStep(uint16_t frame);
// Moves every byte of palette one step towards target, never past it.
void FadePaletteStep(uint8_t* palette, const uint8_t* target);
// Sends all 256 entries to the DAC in one block.
void UploadPalette(const uint8_t* palette);
// Draws GoalColour and rewrites the gradient of TargetPalette for it.
void NewGoalColour();
