// The processor's way: CrtScaler writes straight into the window's surface.
#include <SDL.h>

#include "host/sdl/presenter.h"

namespace host {
namespace {

class SurfacePresenter final : public Presenter {
 public:
  SurfacePresenter(SDL_Window* window, picture::Look look) : window_(window) {
    scaler_.SetLook(look);
  }
  ~SurfacePresenter() override { SDL_FreeSurface(staging_); }
  SurfacePresenter(const SurfacePresenter&) = delete;
  SurfacePresenter& operator=(const SurfacePresenter&) = delete;

  void Present(const uint8_t* screen, const pc::Dac& dac, Redraw redraw) override {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || surface->w <= 0 || surface->h <= 0) return;
    const picture::CrtScaler::Rect dest = picture::CrtScaler::Fit(surface->w, surface->h);
    if (dest.w <= 0 || dest.h <= 0) return;
    const bool direct = surface->format->BytesPerPixel == 4 &&
                        (surface->format->format == SDL_PIXELFORMAT_RGB888 ||
                         surface->format->format == SDL_PIXELFORMAT_ARGB8888);
    const bool new_surface =
        surface != last_surface_ || surface->w != last_w_ || surface->h != last_h_;
    if (new_surface) {
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));  // the borders
      last_surface_ = surface;
      last_w_ = surface->w;
      last_h_ = surface->h;
    }
    // The surface keeps what was drawn into it, so only what changed is drawn again; after
    // anything that may have given the window a new surface (a resize, fullscreen, an
    // expose), all of it.
    const picture::CrtScaler::Target target = new_surface || redraw == Redraw::kWholeWindow
                                                  ? picture::CrtScaler::Target::kFresh
                                                  : picture::CrtScaler::Target::kLastPicture;
    picture::CrtScaler::Rect changed{};
    if (direct) {
      if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
      auto* origin = static_cast<uint8_t*>(surface->pixels) + dest.y * surface->pitch + dest.x * 4;
      changed = scaler_.Scale(screen, dac, reinterpret_cast<uint32_t*>(origin), dest.w, dest.h,
                              surface->pitch, target);
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
      changed = ShowThroughStaging(surface, screen, dac, dest, target);
    }
    // The borders stay black: only the part of the picture that changed goes to the display,
    // unless the display lost the window's contents.
    if (new_surface || redraw == Redraw::kWholeWindow) {
      SDL_UpdateWindowSurface(window_);
    } else if (changed.w > 0 && changed.h > 0) {
      const SDL_Rect rect{dest.x + changed.x, dest.y + changed.y, changed.w, changed.h};
      SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
    }
  }

 private:
  // Another pixel layout: scale into our own surface and let SDL convert it.
  picture::CrtScaler::Rect ShowThroughStaging(SDL_Surface* surface, const uint8_t* screen,
                                              const pc::Dac& dac, picture::CrtScaler::Rect dest,
                                              picture::CrtScaler::Target target) {
    if (!staging_ || staging_->w != dest.w || staging_->h != dest.h) {
      SDL_FreeSurface(staging_);
      staging_ = SDL_CreateRGBSurfaceWithFormat(0, dest.w, dest.h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (!staging_) return picture::CrtScaler::Rect{};
      target = picture::CrtScaler::Target::kFresh;
    }
    const picture::CrtScaler::Rect changed =
        scaler_.Scale(screen, dac, static_cast<uint32_t*>(staging_->pixels), dest.w, dest.h,
                      staging_->pitch, target);
    SDL_Rect from{changed.x, changed.y, changed.w, changed.h};
    SDL_Rect to{dest.x + changed.x, dest.y + changed.y, changed.w, changed.h};
    if (changed.w > 0 && changed.h > 0) SDL_BlitSurface(staging_, &from, surface, &to);
    return changed;
  }

  SDL_Window* window_;
  SDL_Surface* staging_ = nullptr;
  SDL_Surface* last_surface_ = nullptr;
  int last_w_ = 0, last_h_ = 0;
  picture::CrtScaler scaler_;
};

}  // namespace

std::unique_ptr<Presenter> MakeSurfacePresenter(SDL_Window* window, picture::Look look) {
  return std::make_unique<SurfacePresenter>(window, look);
}

}  // namespace host
