/*
 * Defines the intro's run-long globals. ClearIntroGlobals zeroes them, together with GlyphAtlas,
 * the image pointers, DrawTarget and RandomSeed, so that every run starts from the all-zero state
 * the intro's steps expect.
 */
#include "intro/intro_state.h"

#include <cstring>

double PathSin[kPathSteps + 1];
double PathCos[kPathSteps + 1];
double WaveSin[kWaveEntries];
double WaveCos[kWaveEntries];
int16_t WavePhase;

uint8_t CurrentPalette[kPaletteBytes];
uint8_t TargetPalette[kPaletteBytes];
uint16_t GoalColour[3];

uint16_t FrameCounter;
int16_t CaptionTimer;
int32_t PulseCounter;

int16_t LightX, LightY;
int16_t LightDX, LightDY;

void ClearIntroGlobals() {
  std::memset(GlyphAtlas, 0, sizeof GlyphAtlas);
  std::memset(PathSin, 0, sizeof PathSin);
  std::memset(PathCos, 0, sizeof PathCos);
  std::memset(WaveSin, 0, sizeof WaveSin);
  std::memset(WaveCos, 0, sizeof WaveCos);
  WavePhase = 0;
  // Only the pointers are reset here. EndIntro releases the images through ReleaseImages.
  HeightField = nullptr;
  BackBuffer = nullptr;
  DrawTarget = nullptr;
  std::memset(CurrentPalette, 0, sizeof CurrentPalette);
  std::memset(TargetPalette, 0, sizeof TargetPalette);
  std::memset(GoalColour, 0, sizeof GoalColour);
  FrameCounter = 0;
  CaptionTimer = 0;
  PulseCounter = 0;
  LightX = LightY = 0;
  LightDX = LightDY = 0;
  RandomSeed = 0;
}
