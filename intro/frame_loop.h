// The show: one displayed frame per pass until Esc. Captions rise out of HeightField as
// relief while the one before sinks back; the light is drawn; the title and the subtitle
// are painted over it, the title in a pulsing shade.
#pragma once

#include <cstdint>

constexpr uint16_t kPaletteCycleFrames = 95;

// Returns after the frame on which the keyboard port held the Esc press code.
void RunFrameLoop();

// The title's colour on frame p (p = 0 on the first frame): 128 + nearest(50 |sin(p / 50)|).
uint8_t TitlePulseColour(int32_t pulse);
