// The intro's global state: every variable that lives for the whole run. All of it is zero
// when the intro begins; several steps rely on that (counters, black palettes, the phase).
// The images, DrawTarget and GlyphAtlas are declared with the display and text code that
// fills them.
#pragma once

#include <cstdint>

#include "video/display.h"
#include "video/glyph_atlas.h"
#include "video/text_renderer.h"

constexpr int kPathSteps = 128;     // PathSin, PathCos: indices 1..128
constexpr int kWaveEntries = 3001;  // WaveSin, WaveCos: indices 0..3000
constexpr int kPaletteBytes = 768;  // 256 entries of red, green, blue

extern double PathSin[kPathSteps + 1];  // sin(i / 10); entry 0 unused
extern double PathCos[kPathSteps + 1];  // cos(i / 10); entry 0 unused
extern double WaveSin[kWaveEntries];    // 55 sin(x / 50)
extern double WaveCos[kWaveEntries];    // 55 cos(x / 40)
extern int16_t WavePhase;

extern uint8_t CurrentPalette[kPaletteBytes];  // what the DAC is sent every frame
extern uint8_t TargetPalette[kPaletteBytes];   // what CurrentPalette fades towards
extern uint16_t GoalColour[3];                 // red, green, blue, each 0..62

extern uint16_t FrameCounter;  // 0..94
extern int16_t CaptionTimer;   // frame within the current caption's window, 1 on its first
extern int32_t PulseCounter;   // frames drawn since the frame loop began

extern int16_t LightX, LightY;    // the light in the current frame
extern int16_t LightDX, LightDY;  // offset of the pixel being lit from the light

extern uint32_t RandomSeed;  // the goal colours' generator

// Zero-fills all of the above, the images, DrawTarget, GlyphAtlas and the random
// generator, as the program's start does.
void ClearIntroGlobals();
