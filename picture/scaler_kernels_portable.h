// The scaler's row kernels for any processor, in the compiler's vector types: 128-bit
// vectors, which GCC and Clang make NEON on 64-bit ARM, SSE2 on x86 and SIMD128 in
// WebAssembly. They give the same bytes as the SSE2 kernels; a test compares the two.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "picture/scaler_pixels.h"

namespace picture::scaler {

struct PortableKernels {
  using Pixels = uint32_t __attribute__((vector_size(16)));  // four ARGB pixels
  using Bytes = uint8_t __attribute__((vector_size(8)));     // the channels of two pixels
  using Lanes = uint16_t __attribute__((vector_size(16)));   // the same, in 16-bit lanes

  using Colour = uint32_t;  // a colour as ScaleColumn takes it
  static Colour ColourOf(uint32_t argb) { return argb; }
  static uint32_t ArgbOf(Colour colour) { return colour; }

  static Pixels Load(const uint32_t* at) {
    Pixels v;
    std::memcpy(&v, at, sizeof v);
    return v;
  }
  static void Store(uint32_t* at, Pixels v) { std::memcpy(at, &v, sizeof v); }

  // A row dimmed to half, or else to three quarters, four pixels at a time.
  static void DimRow(uint32_t* dst, const uint32_t* src, int w, bool half) {
    const Pixels opaque = Pixels{} + 0xFF000000u;
    const Pixels low_bits = Pixels{} + (half ? 0x007F7F7Fu : 0x003F3F3Fu);
    int x = 0;
    for (; x + 4 <= w; x += 4) {
      const Pixels c = Load(src + x);
      const Pixels dimmed = half ? (c >> 1 & low_bits) : c - (c >> 2 & low_bits);
      Store(dst + x, dimmed | opaque);
    }
    for (; x < w; ++x) dst[x] = Dim(src[x], half);
  }

  // One VGA column of a row: its run of whole output pixels, written eight or more at a time
  // (what a store writes past the run, the next column writes again, or it falls in a chunk
  // that is not copied out), then the pixel it shares with the next column. A column that
  // shares none puts that pixel where the next column's run starts, which writes over it.
  static uint32_t* ScaleColumn(uint32_t* p, uint32_t here, uint32_t next, uint16_t run,
                               uint16_t step, const Shares& shares) {
    const Pixels fill = Pixels{} + here;
    Store(p, fill);
    Store(p + 4, fill);
    for (int k = 8; k < run; k += 4) Store(p + k, fill);
    p[run] = Mix(here, next, shares[4]);
    return p + step;
  }

  // Mix for whole rows, two pixels at a time in 16-bit lanes (a channel times its share is
  // at most 255 * 256, so nothing overflows).
  static void MixRow(uint32_t* dst, const uint32_t* a, const uint32_t* b, int w, uint32_t share) {
    const Lanes keep = Lanes{} + uint16_t(256 - share);
    const Lanes take = Lanes{} + uint16_t(share);
    const auto blend = [&](const uint32_t* x, const uint32_t* y, uint32_t* out) {
      Bytes bx, by;
      std::memcpy(&bx, x, sizeof bx);
      std::memcpy(&by, y, sizeof by);
      const Lanes sum =
          (__builtin_convertvector(bx, Lanes) * keep + __builtin_convertvector(by, Lanes) * take) >>
          8;
      const Bytes mixed = __builtin_convertvector(sum, Bytes);
      std::memcpy(out, &mixed, sizeof mixed);
      out[0] |= 0xFF000000u;
      out[1] |= 0xFF000000u;
    };
    int x = 0;
    for (; x + 4 <= w; x += 4) {
      blend(a + x, b + x, dst + x);
      blend(a + x + 2, b + x + 2, dst + x + 2);
    }
    for (; x < w; ++x) dst[x] = Mix(a[x], b[x], share);
  }

  // Whether two runs of sixteen palette indices are the same.
  static bool SameSixteen(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, 16) == 0; }

  // The shadow mask over output pixels [from, to) of a row, twelve pixels (four triads) at a
  // time from a whole triad group, as the SSE2 kernel does.
  static void ApplyMask(uint32_t* row, int from, int to) {
    const auto taken = [](int x) {
      return Pixels{MaskTaken(x), MaskTaken(x + 1), MaskTaken(x + 2), MaskTaken(x + 3)};
    };
    const Pixels taken0 = taken(0), taken1 = taken(4), taken2 = taken(8);
    const auto mask = [&](uint32_t* at, Pixels what) {
      const Pixels c = Load(at);
      Store(at, c - (c >> 2 & what));
    };
    int x = from / 12 * 12;
    for (; x + 12 <= to; x += 12) {
      mask(row + x, taken0);
      mask(row + x + 4, taken1);
      mask(row + x + 8, taken2);
    }
    for (; x < to; ++x) row[x] = MaskColumn(row[x], x);
  }

  // Asks for a cache line ahead of its use, into the second-level cache (read, moderate
  // locality: prefetcht1 on x86, PRFM PLDL2KEEP on ARM). A prefetch has no effect the
  // language sees, so a loop of nothing else may be dropped whole; the compiler-only fence
  // after it is an effect that keeps it, and costs no instruction.
  static void PrefetchLine(const char* at) {
    __builtin_prefetch(at, 0, 2);
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }
};

}  // namespace picture::scaler
