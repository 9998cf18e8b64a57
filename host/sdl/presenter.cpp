/*
 * Chooses the presenter from the wanted path and the GPU probe made before the window opened: a
 * forced GPU path, or the automatic one when the probe found hardware, makes an accelerated
 * renderer for the texture presenter; otherwise, or when that renderer cannot be made, the
 * processor draws into the window's surface. The description says which way was taken and why.
 */
#include "host/sdl/presenter.h"

#include "host/sdl/gpu_probe.h"

namespace host {

PresenterChoice ChoosePresenter(SDL_Window* window, PresentPath wanted, const GpuProbe& gpu,
                                picture::Look look) {
  PresenterChoice choice;
  // The probe matters only for kAuto; kGpu tries a renderer whatever the probe reported.
  const bool use_gpu =
      wanted == PresentPath::kGpu || (wanted == PresentPath::kAuto && gpu.hardware);
  if (use_gpu) {
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (renderer != nullptr) {
      choice.presenter = MakeTexturePresenter(renderer, look);
      choice.description = "presenting through the GPU: " + DescribeRenderer(renderer).name;
      return choice;
    }
    // Falls through to the surface path, with SDL's reason in front.
    choice.description = std::string("no GPU renderer (") + SDL_GetError() + "); ";
  } else if (wanted == PresentPath::kAuto) {
    // Only the automatic path explains its choice; a forced processor path gets the plain line.
    choice.description = "no GPU (" + gpu.name + "); ";
  }
  choice.description += "presenting through the processor into the window's surface";
  // The window's surface without OpenGL behind it: a plain shared-memory image.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  choice.presenter = MakeSurfacePresenter(window, look);
  return choice;
}

}  // namespace host
