// The GPU's way: the screen goes up as a 320 x 200 texture; the GPU enlarges it by whole
// pixels (nearest-neighbour) to the largest multiple that fits the 4:3 area, then smoothly
// (linear) the rest of the way, which keeps the pixels sharp with even edges.
#include <SDL.h>

#include <algorithm>

#include "host/sdl/presenter.h"

namespace host {
namespace {

constexpr int kWidth = pc::kScreenWidth;
constexpr int kHeight = pc::kScreenHeight;

// Keeps three textures on a renderer it owns: the screen at 320 x 200, the screen enlarged by
// whole pixels, and the CRT shade at the picture's size. The last two are rebuilt only when their
// size changes.
class TexturePresenter final : public Presenter {
 public:
  TexturePresenter(SDL_Renderer* renderer, picture::Look look) : renderer_(renderer), look_(look) {
    screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                kWidth, kHeight);
    // Nearest-neighbour, so copying it into the whole-pixel texture repeats each pixel exactly.
    SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
  }
  ~TexturePresenter() override {
    for (SDL_Texture* texture : {screen_, whole_, shade_})
      if (texture) SDL_DestroyTexture(texture);
    // The renderer is owned here and goes after its textures.
    SDL_DestroyRenderer(renderer_);
  }
  TexturePresenter(const TexturePresenter&) = delete;
  TexturePresenter& operator=(const TexturePresenter&) = delete;

  // The window is cleared and drawn whole every time, so the redraw hint has no use here.
  void Present(const uint8_t* screen, const pc::Dac& dac, Redraw) override {
    int out_w = 0, out_h = 0;
    if (!screen_ || SDL_GetRendererOutputSize(renderer_, &out_w, &out_h) != 0) return;
    const picture::CrtScaler::Rect dest = picture::CrtScaler::Fit(out_w, out_h);
    if (dest.w <= 0 || dest.h <= 0) return;
    Upload(screen, dac);
    // For a 1280 x 960 area: across 1280/320 = 4, down 960/200 = 4, so the screen becomes 1280 x
    // 800 and linear filtering stretches it the rest of the way to 960. The max keeps a factor of
    // 1 for an area below 320 x 200.
    if (!PrepareWhole(std::max(1, dest.w / kWidth), std::max(1, dest.h / kHeight))) return;
    SDL_SetRenderTarget(renderer_, whole_);
    SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
    // The default target must be back before the clear, or the clear and the copies would land in
    // the texture.
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const SDL_Rect target{dest.x, dest.y, dest.w, dest.h};
    SDL_RenderCopy(renderer_, whole_, nullptr, &target);
    // The shade multiplies over the picture already drawn; if it cannot be made, the plain picture
    // is shown.
    if (look_ == picture::Look::kCrt && PrepareShade(dest.w, dest.h))
      SDL_RenderCopy(renderer_, shade_, nullptr, &target);
    SDL_RenderPresent(renderer_);
  }

 private:
  void Upload(const uint8_t* screen, const pc::Dac& dac) {
    const picture::CrtScaler::Colours colours = picture::CrtScaler::ArgbColours(dac);
    void* pixels = nullptr;
    int pitch = 0;
    // A texture that cannot be locked keeps the previous frame.
    if (SDL_LockTexture(screen_, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < kHeight; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
      // Each screen byte is a palette index looked up in the DAC's colours.
      for (int x = 0; x < kWidth; ++x) row[x] = colours[screen[y * kWidth + x]];
    }
    SDL_UnlockTexture(screen_);
  }

  // The screen enlarged by whole pixels: across by `across`, down by `down`.
  bool PrepareWhole(int across, int down) {
    if (whole_ && whole_w_ == across * kWidth && whole_h_ == down * kHeight) return true;
    if (whole_) SDL_DestroyTexture(whole_);
    whole_w_ = across * kWidth;
    whole_h_ = down * kHeight;
    whole_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                               whole_w_, whole_h_);
    if (whole_) SDL_SetTextureScaleMode(whole_, SDL_ScaleModeLinear);
    // On failure Present skips the frame; whole_ stays null, so the next call tries again.
    return whole_ != nullptr;
  }

  // The CRT look's scanlines and mask, multiplied over the picture.
  bool PrepareShade(int w, int h) {
    if (shade_ && shade_w_ == w && shade_h_ == h) return true;
    if (shade_) SDL_DestroyTexture(shade_);
    shade_w_ = w;
    shade_h_ = h;
    shade_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!shade_) return false;
    const std::vector<uint32_t> shade = picture::CrtScaler::CrtShade(w, h);
    // The shade's rows are packed tight, four bytes a pixel.
    SDL_UpdateTexture(shade_, nullptr, shade.data(), w * 4);
    SDL_SetTextureBlendMode(shade_, SDL_BLENDMODE_MOD);
    SDL_SetTextureScaleMode(shade_, SDL_ScaleModeNearest);
    return true;
  }

  SDL_Renderer* renderer_;
  picture::Look look_;
  SDL_Texture* screen_ = nullptr;
  SDL_Texture* whole_ = nullptr;
  SDL_Texture* shade_ = nullptr;
  int whole_w_ = 0, whole_h_ = 0, shade_w_ = 0, shade_h_ = 0;
};

}  // namespace

std::unique_ptr<Presenter> MakeTexturePresenter(SDL_Renderer* renderer, picture::Look look) {
  return std::make_unique<TexturePresenter>(renderer, look);
}

}  // namespace host
