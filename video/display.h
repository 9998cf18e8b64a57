// The thin layer over the VGA and the video BIOS: video modes, the DAC, the retrace wait,
// the two off-screen images and the copy of an image to the screen.
//
// A surface is the base of a 64 KiB segment holding 320 x 200 one-byte pixels, row after
// row; pixel (x, y) is at offset y * 320 + x. Offsets are 16-bit and never clipped, so they
// cannot leave the segment.
#pragma once

#include <cstdint>

#include "pc/pc.h"

constexpr uint16_t kScreenWidth = pc::kScreenWidth;
constexpr uint16_t kScreenHeight = pc::kScreenHeight;
constexpr uint16_t kImageBytes = pc::kScreenBytes;
constexpr uint16_t kPresentBytes = 63680;  // rows 0..198: the bottom row is never copied

constexpr uint8_t kGraphicsMode = 0x13;
constexpr uint8_t kTextMode = 0x03;

// The two off-screen images, obtained by ObtainImages. A block is a whole segment, so the
// block as obtained is also the base used for drawing.
extern uint8_t* HeightField;
extern uint8_t* BackBuffer;

// The VGA frame buffer at segment A000h.
uint8_t* Screen();

void SetVideoMode(uint8_t mode);
void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
// Entries 0..127 black, then a green ramp: entry 128 + k is (0, k div 2, 0).
void SetStartPalette();
// Returns at the start of the next vertical retrace, never inside one already under way.
void WaitVerticalRetrace();
void ObtainImages();
void ClearImage(uint8_t* surface, uint8_t colour);
void PresentImage(const uint8_t* source, uint8_t* destination);
void PutPixel(uint8_t* surface, uint16_t offset, uint8_t colour);
void ReleaseImages();
