// The page's CRT look: the window's scaler (scanlines and shadow mask) makes the picture at
// the canvas's size in device pixels, and only the part that changed goes to the canvas.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/vga.h"
#include "picture/crt_scaler.h"

namespace host::web {

class CrtPicture {
 public:
  // The look the page asks for, and the canvas's size in device pixels for it.
  void Set(bool crt, int w, int h);
  bool active() const { return crt_ && w_ > 0 && h_ > 0; }

  // Scales the screen through the DAC and hands the changed part to the page.
  void Present(const uint8_t* screen, const pc::Dac& dac, int32_t frame);

 private:
  bool crt_ = false;
  int w_ = 0, h_ = 0;
  bool fresh_ = true;  // the canvas does not hold the last picture
  picture::CrtScaler scaler_;
  std::vector<uint32_t> pixels_;
};

// The one the page's look key and the running PC share.
CrtPicture& PageCrtPicture();

}  // namespace host::web
