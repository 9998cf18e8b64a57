// Bringing the VGA screen into the window: 4:3, centred, black around it. Two ways, chosen
// once at start-up from what SDL reports about the graphics hardware:
// - with a GPU, a streaming texture that the GPU scales (nearest-neighbour to the largest
//   whole multiple, then linear to the 4:3 area);
// - with a software OpenGL rasteriser or none, the processor scales into the window's own
//   surface, without OpenGL (which would cost far more than the scaling itself).
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "host/sdl/gpu_probe.h"
#include "picture/crt_scaler.h"

namespace host {

enum class PresentPath { kAuto, kGpu, kProcessor };

// What the display must be given: the picture alone (the borders are still there), or the
// whole window (after it was exposed, resized or changed to fullscreen).
enum class Redraw { kPicture, kWholeWindow };

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Shows the 320 x 200 screen through the DAC.
  virtual void Present(const uint8_t* screen, const pc::Dac& dac, Redraw redraw) = 0;
};

struct PresenterChoice {
  std::unique_ptr<Presenter> presenter;
  std::string description;  // one line for --verbose
};

// Must be called before anything asks for the window's surface. The probe
// (host/sdl/gpu_probe.h) is what SDL reported about the GPU before the window opened.
PresenterChoice ChoosePresenter(SDL_Window* window, PresentPath wanted, const GpuProbe& gpu,
                                picture::Look look);

// The processor's way (host/sdl/surface_presenter.cpp) and the GPU's
// (host/sdl/texture_presenter.cpp).
std::unique_ptr<Presenter> MakeSurfacePresenter(SDL_Window* window, picture::Look look);
std::unique_ptr<Presenter> MakeTexturePresenter(SDL_Renderer* renderer, picture::Look look);

}  // namespace host
