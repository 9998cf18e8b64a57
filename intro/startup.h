// The one-time work before the frame loop: the trigonometric tables, the loading screen
// with its progress bar, the wave surface in HeightField and the title relief.
#pragma once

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
