// The moving light: an ellipse around the centre of the screen, and the bump-mapped shading
// of every other column of the window (columns 2..319, rows 2..190) into BackBuffer.
#pragma once

#include <cstdint>
#include <vector>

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
