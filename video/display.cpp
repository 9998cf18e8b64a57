/*
 * Drives the VGA through the pc layer: BIOS mode changes, DAC palette writes, the retrace wait,
 * and two off-screen segments that ObtainImages takes and ReleaseImages returns, so drawing into
 * them belongs between those two calls.
 */
#include "video/display.h"

#include <cstring>

#include "pc/pc.h"

uint8_t* HeightField = nullptr;
uint8_t* BackBuffer = nullptr;

uint8_t* Screen() { return pc::SegmentPointer(pc::kVideoSegment); }

void SetVideoMode(uint8_t mode) { pc::SetVideoModeBios(mode); }

void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  // The index goes first; the three data writes that follow fill the red, green and blue of that
  // entry, in that order.
  pc::Out(pc::kDacWriteIndex, index);
  pc::Out(pc::kDacData, red);
  pc::Out(pc::kDacData, green);
  pc::Out(pc::kDacData, blue);
}

void SetStartPalette() {
  for (int index = 0; index <= 255; ++index) SetDacEntry(uint8_t(index), 0, 0, 0);
  // Integer halving maps 128..255 onto 0..63, the DAC's six-bit range: entry 200 gets green 36.
  for (int index = 128; index <= 255; ++index) {
    SetDacEntry(uint8_t(index), 0, uint8_t((index - 128) / 2), 0);
  }
}

void WaitVerticalRetrace() {
  while (pc::In(pc::kInputStatus1) & pc::kRetraceBit) {
  }
  while (!(pc::In(pc::kInputStatus1) & pc::kRetraceBit)) {
  }
}

void ObtainImages() {
  HeightField = static_cast<uint8_t*>(pc::GetMem(kImageBytes));
  BackBuffer = static_cast<uint8_t*>(pc::GetMem(kImageBytes));
}

void ClearImage(uint8_t* surface, uint8_t colour) {
  // Four pixels per store.
  const uint32_t quad = colour * 0x01010101u;
  for (uint16_t offset = 0; offset < kImageBytes; offset += 4) {
    std::memcpy(surface + offset, &quad, 4);
  }
}

void PresentImage(const uint8_t* source, uint8_t* destination) {
  std::memcpy(destination, source, kPresentBytes);
}

void PutPixel(uint8_t* surface, uint16_t offset, uint8_t colour) { surface[offset] = colour; }

void ReleaseImages() {
  pc::FreeMem(HeightField, kImageBytes);
  pc::FreeMem(BackBuffer, kImageBytes);
}
