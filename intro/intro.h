// The intro's procedures and constants, in one place: the program, its start-up, the frame
// loop and the parts each frame is made of. The variables they share are in intro_state.h.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "video/text_renderer.h"

// ----------------------------------------------------------------------------- the program

// Start-up, the frame loop until Esc, shutdown. Exit status 0 when it returns; a memory
// block that cannot be had stops it with status 203 on the way.
void RunIntro();

// Everything before the frame loop: the variables zeroed as a program start does, the
// glyphs and tables, graphics mode, the images, the music started, the loading screen with
// its progress bar, the wave surface in HeightField and the title relief.
void StartIntro();
// One displayed frame per pass until the keyboard port holds the Esc press code. Captions
// rise out of HeightField as relief while the one before sinks back; the light is drawn;
// the title and the subtitle are painted over it, the title in a pulsing shade.
void RunFrameLoop();
// The images released, the music stopped, the text mode back.
void EndIntro();

// ---------------------------------------------------------------------------- the lettering

constexpr std::string_view kTitleLine = "K-ORCHID";
constexpr std::string_view kSubtitleLine = "THE BOARD";
// The board's number: area code in brackets, then seven digits. 555 numbers are the ones
// kept free for fiction.
constexpr std::string_view kTelephoneLine = "[555]5550123";
static_assert(kTelephoneLine.size() == 12);

// Every line is centred on the screen; its top row, and its letters' block size.
constexpr int16_t kCentred = 0;
constexpr int16_t kTitleTop = 10;
constexpr int16_t kSubtitleTop = 40;
constexpr int16_t kCaptionTop = 85;
constexpr int16_t kTelephoneTop = 140;
constexpr BlockSize kTitleBlocks = {5, 3};
constexpr BlockSize kSubtitleBlocks = {4, 2};
constexpr BlockSize kCaptionBlocks = {3, 4};
constexpr BlockSize kTelephoneBlocks = {3, 4};

// The lines that rise out of the surface one after another, indices 1..25. Entries 1 and
// 25 are blank spacers: 1 sinks under the first caption of a cycle, 25 rises while the last
// one sinks, so each cycle starts on a clean surface.
constexpr int kFirstCaption = 2;
constexpr int kLastCaption = 25;
// Entry 0 is unused.
extern const std::string_view CaptionLines[kLastCaption + 1];

// ---------------------------------------------------------------------------- the start-up

// PathSin and PathCos, still in the text mode.
void BuildPathTables();
// The two grey frame lines on the screen, faded in over 60 retraces.
void ShowLoadingFrame();
// WaveSin and WaveCos, growing the first stretch of the progress bar.
void BuildWaveTables();
// The sum of two waves into DrawTarget, growing the rest of the progress bar.
void GenerateHeightField();
// The title, subtitle and telephone line pressed into DrawTarget.
void DrawTitleLines();

// -------------------------------------------------------------------------- the frame loop

// Frames between two new goal colours.
constexpr uint16_t kPaletteCycleFrames = 95;

// The title's colour on frame p (p = 0 on the first frame): 128 + nearest(50 |sin(p / 50)|).
uint8_t TitlePulseColour(int32_t pulse);

// ----------------------------------------------------------------------------- the light

// The moving light: an ellipse around the centre of the screen, and the bump-mapped shading
// of every other column of the window (columns 2..319, rows 2..190) into BackBuffer.
constexpr int kLitLeft = 2, kLitRight = 319;
constexpr int kLitTop = 2, kLitBottom = 190;

// Sets LightX and LightY from the path index 1..126.
void UpdateLightPosition(uint16_t path_index);
// Shades the window's columns of the given parity (0 or 1) from HeightField and the light.
void RenderLightPass(uint16_t parity);

// The shading of the window as each instruction set available on this processor does it,
// widest first; RenderLightPass uses the first. All give the same bytes.
using ShadeWindowFunction = void (*)(uint16_t parity);
std::vector<ShadeWindowFunction> AvailableShadeWindows();

// ---------------------------------------------------------------------------- the palette

// The drifting colours: a gradient from black to a goal colour over entries 105..255 of
// TargetPalette, a new random goal every 95 frames, and CurrentPalette stepping towards
// the target on every third frame and sent to the DAC on every frame.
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

// The pseudo-random generator behind the goal colours: a 32-bit linear congruential
// generator whose high bits pick the number. Seeds RandomSeed from the time of day.
void Randomize();
// A uniformly distributed integer 0..range-1 (range 1..65,535).
uint16_t Random(uint16_t range);
