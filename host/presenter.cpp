/*
 * Picks how the picture reaches the window: unless the processor path is asked for, it makes an
 * accelerated SDL renderer, names it, adding the OpenGL renderer string for OpenGL back ends, and
 * judges whether it is software. A hardware renderer, or any renderer when the GPU path is forced,
 * goes to the texture presenter; otherwise the renderer is destroyed and the processor draws into
 * the window's surface with framebuffer acceleration hinted off. The description records which way
 * was taken and why.
 */
#include "host/presenter.h"

#include <array>
#include <string_view>

namespace host {
namespace {

// glGetString(GL_RENDERER), reached through SDL so that nothing links OpenGL itself.
constexpr unsigned kGlRenderer = 0x1F01;
using GlGetString = const unsigned char* (*)(unsigned);

std::string GlRendererName() {
  // Null when the function cannot be found, which gives an empty name.
  const auto get = reinterpret_cast<GlGetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = get != nullptr ? get(kGlRenderer) : nullptr;
  return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

// OpenGL that the processor draws: it would scale slower than our own scaler.
constexpr std::array<std::string_view, 4> kSoftwareRasterisers = {"llvmpipe", "softpipe",
                                                                    "swrast", "Software"};

bool IsSoftwareRasteriser(const std::string& gl_renderer) {
  // Substring matches, since renderer strings carry versions and details around the name.
  for (const std::string_view name : kSoftwareRasterisers)
    if (gl_renderer.find(name) != std::string::npos) return true;
  return false;
}

// An accelerated renderer and what stands behind it, or none.
struct Gpu {
  SDL_Renderer* renderer = nullptr;
  std::string name;  // "opengl (Mesa Intel(R) UHD Graphics 620)"
  // Stays true when no renderer could be made.
  bool software = true;
};

Gpu FindGpu(SDL_Window* window) {
  Gpu gpu;
  gpu.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (gpu.renderer == nullptr) return gpu;
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(gpu.renderer, &info);
  gpu.name = info.name != nullptr ? info.name : "?";
  // Only OpenGL back ends are asked for the OpenGL renderer name.
  const bool gl = gpu.name.starts_with("opengl");
  const std::string gl_name = gl ? GlRendererName() : "";
  if (!gl_name.empty()) gpu.name += " (" + gl_name + ")";
  // Software when SDL does not flag acceleration, the back end is SDL's own software renderer, or
  // the OpenGL name contains a listed rasteriser.
  gpu.software = (info.flags & SDL_RENDERER_ACCELERATED) == 0 || gpu.name == "software" ||
                 IsSoftwareRasteriser(gl_name);
  return gpu;
}

}  // namespace

PresenterChoice ChoosePresenter(SDL_Window* window, PresentPath wanted, Look look) {
  PresenterChoice choice;
  if (wanted != PresentPath::kProcessor) {
    Gpu gpu = FindGpu(window);
    // With the GPU path forced even a software renderer is used; on the automatic path only
    // hardware is.
    if (gpu.renderer != nullptr && (!gpu.software || wanted == PresentPath::kGpu)) {
      choice.presenter = MakeTexturePresenter(gpu.renderer, look);
      choice.description = "presenting through the GPU: " + gpu.name;
      return choice;
    }
    // Released, since the surface path does not use it.
    if (gpu.renderer != nullptr) SDL_DestroyRenderer(gpu.renderer);
    choice.description = gpu.renderer != nullptr ? "no GPU (" + gpu.name + " is software)"
                                                 : std::string("no GPU renderer");
    choice.description += "; presenting through the processor into the window's surface";
  } else {
    choice.description = "presenting through the processor into the window's surface";
  }
  // The window's surface without OpenGL behind it: a plain shared-memory image.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  choice.presenter = MakeSurfacePresenter(window, look);
  return choice;
}

}  // namespace host
