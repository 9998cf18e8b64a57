#include "intro/intro.h"

#include <cmath>

#include "intro/intro_state.h"

namespace {

constexpr uint16_t kUpperFrameRow = 190;
constexpr uint16_t kLowerFrameRow = 195;
constexpr uint8_t kFrameColour = 2;
constexpr uint8_t kFrameGrey = 60;
constexpr uint8_t kBarColour = 180;
constexpr int kLastGeneratedRow = 192;
constexpr int kPhaseStepRow = 190;  // the phase advances before this row's sample
// The height the title and subtitle add to the surface; the telephone line is set flat at it.
constexpr uint8_t kTitleRelief = 30;

// The four bar pixels of a column, in rows 191..194. Column 320 falls in column 0 of the
// rows below, as every offset here is y * 320 + x.
void PutBarColumn(int column, uint8_t colour) {
  for (int r = 1; r <= 4; ++r) {
    PutPixel(Screen(), uint16_t((kUpperFrameRow + r) * kScreenWidth + column), colour);
  }
}

}  // namespace

void BuildPathTables() {
  for (int i = 1; i <= kPathSteps; ++i) {
    PathSin[i] = std::sin(i / 10.0);
    PathCos[i] = std::cos(i / 10.0);
  }
}

void ShowLoadingFrame() {
  for (uint16_t x = 0; x < kScreenWidth; ++x) {
    PutPixel(Screen(), uint16_t(kUpperFrameRow * kScreenWidth + x), kFrameColour);
    PutPixel(Screen(), uint16_t(kLowerFrameRow * kScreenWidth + x), kFrameColour);
  }
  for (uint8_t level = 1; level <= kFrameGrey; ++level) {
    WaitVerticalRetrace();
    SetDacEntry(kFrameColour, level, level, level);
  }
}

void BuildWaveTables() {
  for (int x = 0; x < kWaveEntries; ++x) {
    WaveSin[x] = 55 * std::sin(x / 50.0);
    WaveCos[x] = 55 * std::cos(x / 40.0);
    PutBarColumn((x + 37) / 75, kBarColour);  // nearest(x / 75): columns 0..40
  }
}

void GenerateHeightField() {
  for (int x = 1; x <= kScreenWidth; ++x) {
    for (int y = 0; y <= kLastGeneratedRow; ++y) {
      if (y == kPhaseStepRow) ++WavePhase;
      const int p = WavePhase;
      const int sample = int(WaveCos[2 * y + 3 * p] + 55) + int(WaveSin[4 * x + 2 * p] + 55);
      PutPixel(DrawTarget, uint16_t(y * kScreenWidth + x), uint8_t(sample));
      // nearest((x - 40) / 4), halves rounding up: 181 from column 42 on.
      if (x > 40) PutBarColumn(x, uint8_t(kBarColour + (x - 38) / 4));
    }
  }
}

void DrawTitleLines() {
  DrawText(kCentred, kTitleTop, kTitleLine, kTitleRelief, kTitleBlocks, TextMode::kAdd);
  DrawText(kCentred, kSubtitleTop, kSubtitleLine, kTitleRelief, kSubtitleBlocks, TextMode::kAdd);
  DrawText(kCentred, kTelephoneTop, kTelephoneLine, kTitleRelief, kTelephoneBlocks, TextMode::kSet);
}
