// Brings the 320 x 200 screen to a window: shaped 4:3 as a CRT showed it, each output pixel
// the area-weighted average of the VGA pixels it covers. Edges stay sharp (only pixels that
// straddle a boundary mix two colours) and every VGA row and column comes out the same size.
// Done on the processor, once per VGA row, so it costs little even without a GPU; into an
// output that still holds the last picture, only the parts whose VGA pixels changed colour
// are written again (most of the window, most frames, is not the part that changed).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/vga.h"
#include "picture/look.h"

namespace picture {

class CrtScaler {
 public:
  struct Rect {
    int x, y, w, h;
  };

  // The DAC's 256 entries as ARGB pixels (alpha FFh), each level widened as the files widen it.
  using Colours = std::array<uint32_t, 256>;
  static Colours ArgbColours(const pc::Dac& dac);

  void SetLook(Look look);

  // The row kernels: the processor's own SIMD where there are some for it (SSE2 on x86), or
  // the portable ones in the compiler's vector types (NEON on ARM). Both give the same bytes.
  enum class Kernels { kNative, kPortable };
  void UseKernels(Kernels kernels) { kernels_ = kernels; }
  static constexpr bool kHasNativeKernels =
#if defined(__SSE2__)
      true;
#else
      false;
#endif

  // The largest 4:3 area of a window of the given size, centred; a whole number of window
  // rows per VGA row when that costs under a tenth of the height.
  static Rect Fit(int window_w, int window_h);

  // What the output holds when Scale is called: nothing of use, or the picture that the
  // last call wrote there (same place, size and look), of which only the changes are written.
  enum class Target { kFresh, kLastPicture };

  // Writes the screen, seen through the DAC, as w x h ARGB pixels (pitch in bytes). Returns
  // the part of the output it wrote (w x h for a fresh output; empty when nothing changed).
  Rect Scale(const uint8_t* screen, const pc::Dac& dac, uint32_t* out, int w, int h, int pitch,
             Target target = Target::kFresh);

  // The CRT look as a grey picture to multiply a sharp one with (for a GPU to apply):
  // w x h ARGB pixels, bright where the beam and the mask let the picture through.
  static std::vector<uint32_t> CrtShade(int w, int h);

 private:
  struct Tap {
    uint16_t first;  // source pixel
    uint16_t mix;    // share of the next source pixel, 0..256
  };
  static std::vector<Tap> Taps(int source, int size);
  template <typename RowKernels>
  Rect ScaleWith(const uint8_t* screen, const pc::Dac& dac, uint32_t* out, int w, int h, int pitch,
                 Target target);
  // One VGA row of palette indices, scaled across into w pixels: the given chunks.
  template <typename RowKernels>
  void ScaleRow(const uint8_t* source, const Colours& colours, uint32_t* row,
                uint32_t chunks) const;
  // Across, the output is cut into chunks of kChunkColumns VGA columns; a chunk is written
  // again when a pixel it shows (its own columns and the next one, which its last pixel may
  // blend with) changed colour.
  static constexpr int kChunkColumns = 16;
  static constexpr int kChunks = pc::kScreenWidth / kChunkColumns;
  template <typename RowKernels>
  static uint32_t ChangedChunks(const uint8_t* before, const Colours& was, const uint8_t* now,
                                const Colours& is, bool palette_changed);

  // Across, each VGA column becomes `run` whole output pixels, and `step` is that plus the
  // one it may share with the next column, a blend of the two.
  struct Span {
    uint16_t run;
    uint16_t step;
  };
  // The shares of a column's colour and the next one's in the pixel they share, in the
  // order the blend multiplies a pair of colours' 16-bit lanes: four times 256 - mix, then
  // four times mix.
  using Shares = std::array<uint16_t, 8>;

  // The CRT look: the brightness of each output row (0..256) as the scanlines leave it.
  static std::vector<uint16_t> ScanlineLevels(int h);

  Look look_ = Look::kSharp;
  Kernels kernels_ = Kernels::kNative;
  int w_ = 0, h_ = 0;
  std::vector<Tap> rows_;
  std::vector<uint16_t> row_levels_;  // empty for the sharp look
  std::array<Span, pc::kScreenWidth> spans_{};
  alignas(16) std::array<Shares, pc::kScreenWidth> shares_{};
  std::vector<uint32_t> upper_, lower_;  // two VGA rows scaled across
  std::vector<uint32_t> mixed_;          // an output row on a boundary between them
  // The CRT look's dimmed copies of the upper row: three quarters and half.
  struct DimmedRow {
    int vga_row = -1;  // what it holds in this frame
    std::vector<uint32_t> pixels;
  };
  std::array<DimmedRow, 2> dimmed_;
  // The picture the output last showed, as indices and colours; and where each chunk starts
  // in an output row.
  std::array<uint8_t, pc::kScreenBytes> shown_screen_{};
  Colours shown_colours_{};
  bool shown_valid_ = false;
  std::array<uint16_t, kChunks + 1> chunk_start_{};
};

}  // namespace picture
