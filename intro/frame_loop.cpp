/*
 * Runs the frame loop. Each pass advances the palette, the caption timer and the light's path,
 * then presses the current caption into HeightField while lifting out the previous one. It shades
 * half of the window's columns into BackBuffer and letters the title over them. Last, it waits for
 * retrace, shows BackBuffer and checks for Esc.
 */
#include "intro/intro.h"

#include <cmath>

#include "intro/intro_state.h"
#include "pc/pc.h"

namespace {

constexpr int16_t kCaptionFrames = 79;      // captions 2..10
constexpr int16_t kLateCaptionFrames = 55;  // captions 11..25
constexpr int kLastLongCaption = 10;
constexpr int16_t kCaptionRiseFrames = 29;  // frames of rising and sinking
constexpr uint16_t kPathRestart = 127;      // the path runs 1..126
// A caption rises one level a frame, and the one before sinks one level.
constexpr uint8_t kCaptionRiseStep = 1;
constexpr uint8_t kSubtitleColour = 170;

}  // namespace

uint8_t TitlePulseColour(int32_t pulse) {
  // Ranges over 128..178. Pulse 0 gives 128, and pulse 79 gives 128 + lround(50 × 0.9996) = 178.
  return uint8_t(128 + std::lround(50 * std::fabs(std::sin(pulse / 50.0))));
}

void RunFrameLoop() {
  Randomize();
  uint8_t caption_index = 1;
  uint16_t path_index = 0;
  InitTargetPalette();

  for (;;) {
    PaletteFrameStep(FrameCounter);
    // The old value is passed on, so the first frame sees 0 and draws a goal, and so does every
    // 95th frame after it.
    if (++FrameCounter >= kPaletteCycleFrames) FrameCounter = 0;

    ++CaptionTimer;
    if (CaptionTimer > kCaptionFrames) CaptionTimer = 1;
    // Captions up to 10 each get 79 frames and later ones 55. Moving from 10 to 11 happens when
    // the timer passes 79.
    if (caption_index > kLastLongCaption && CaptionTimer > kLateCaptionFrames) CaptionTimer = 1;
    // Frame one raises caption_index from 1 to 2 before anything is drawn.
    if (CaptionTimer == 1) ++caption_index;

    if (++path_index >= kPathRestart) path_index = 1;
    UpdateLightPosition(path_index);

    // After 25 the cycle restarts at 2, with blank entry 1 as the sinking partner.
    if (caption_index > kLastCaption) caption_index = kFirstCaption;
    // After 29 one-level steps, the new caption is fully raised and the old one fully gone, and
    // the relief then rests until the next caption.
    if (CaptionTimer <= kCaptionRiseFrames) {
      DrawText(kCentred, kCaptionTop, CaptionLines[caption_index], kCaptionRiseStep, kCaptionBlocks,
               TextMode::kAdd);
      DrawText(kCentred, kCaptionTop, CaptionLines[caption_index - 1], kCaptionRiseStep,
               kCaptionBlocks, TextMode::kDarken);
    }

    // Parity alternates each frame, even across the wrap from 126 (even) to 1 (odd).
    RenderLightPass(path_index % 2);

    // DrawTarget is BackBuffer only for the lettering. Captions must go into HeightField, so it is
    // set back before the next pass.
    DrawTarget = BackBuffer;
    DrawText(kCentred, kTitleTop, kTitleLine, TitlePulseColour(PulseCounter), kTitleBlocks,
             TextMode::kSet);
    DrawText(kCentred, kSubtitleTop, kSubtitleLine, kSubtitleColour, kSubtitleBlocks,
             TextMode::kSet);
    ++PulseCounter;
    DrawTarget = HeightField;

    WaitVerticalRetrace();
    PresentImage(BackBuffer, Screen());
    if (pc::In(pc::kKeyboardData) == pc::kScanEscPress) return;
  }
}
