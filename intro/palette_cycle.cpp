/*
 * Runs the palette. TargetPalette is a gradient towards GoalColour. Every third frame
 * CurrentPalette moves each byte one level towards that target, and every frame it goes to the
 * DAC.
 */
#include "intro/intro.h"

#include "intro/intro_state.h"
#include "pc/pc.h"

namespace {

// Gradient position `step` of 150 towards the goal colour.
void SetGradientEntry(int entry, uint16_t step) {
  for (int c = 0; c < 3; ++c) {
    // For example, step 75 with a component of 62 gives 4650 / 150 = 31. The largest product, 150
    // × 62 = 9300, fits in 16 bits.
    TargetPalette[entry * 3 + c] = uint8_t(uint16_t(step * GoalColour[c]) / kGradientSteps);
  }
}

}  // namespace

void InitTargetPalette() {
  // GoalColour is still zero here, so every entry is black. Entries 0..150 are written first, then
  // entries 150..255 at the full step.
  for (uint16_t i = 0; i <= kGradientSteps; ++i) SetGradientEntry(i, i);
  for (int entry = kGradientSteps; entry <= 255; ++entry) SetGradientEntry(entry, kGradientSteps);
}

void PaletteFrameStep(uint16_t frame) {
  if (frame % 3 == 0) FadePaletteStep(CurrentPalette, TargetPalette);
  UploadPalette(CurrentPalette);
  if (frame == 0) NewGoalColour();
}

void FadePaletteStep(uint8_t* palette, const uint8_t* target) {
  for (int i = 0; i < kPaletteBytes; ++i) {
    // After an increment the byte is at most the target, so the second test cannot undo it.
    if (palette[i] < target[i]) ++palette[i];
    if (palette[i] > target[i]) --palette[i];
  }
}

void UploadPalette(const uint8_t* palette) {
  pc::Out(pc::kDacWriteIndex, 0);
  pc::OutBlock(pc::kDacData, palette, kPaletteBytes);
}

void NewGoalColour() {
  for (uint16_t& component : GoalColour) component = Random(kGoalLevels);
  // Only entries 105..255 change, and entry 105 is step 0, which is black.
  for (uint16_t i = 0; i <= kGradientSteps; ++i) SetGradientEntry(kGradientBase + i, i);
}
