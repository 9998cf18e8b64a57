// The scaler's row kernels in SSE2, which every x86-64 processor has (and emscripten turns
// into WebAssembly's 128-bit lanes for the page). Each gives the same bytes as the portable
// kernels (scaler_kernels_portable.h); a test compares the two.
#pragma once

#if defined(__SSE2__)

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "picture/scaler_pixels.h"

namespace picture::scaler {

struct Sse2Kernels {
  // A colour as ScaleColumn takes it: in the low lane, loaded once for the two columns that
  // use it.
  using Colour = __m128i;
  static Colour ColourOf(uint32_t argb) { return _mm_cvtsi32_si128(int32_t(argb)); }
  static uint32_t ArgbOf(Colour colour) { return uint32_t(_mm_cvtsi128_si32(colour)); }

  // A row dimmed to half, or else to three quarters, four pixels at a time.
  static void DimRow(uint32_t* dst, const uint32_t* src, int w, bool half) {
    const __m128i opaque = _mm_set1_epi32(int32_t(0xFF000000u));
    const __m128i low_bits = _mm_set1_epi32(half ? 0x007F7F7F : 0x003F3F3F);
    int x = 0;
    for (; x + 4 <= w; x += 4) {
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
      const __m128i dimmed = half ? _mm_and_si128(_mm_srli_epi32(c, 1), low_bits)
                                  : _mm_sub_epi32(c, _mm_and_si128(_mm_srli_epi32(c, 2), low_bits));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_or_si128(dimmed, opaque));
    }
    for (; x < w; ++x) dst[x] = Dim(src[x], half);
  }

  // One VGA column of a row: its run of whole output pixels, written eight or more at a time
  // (what a store writes past the run, the next column writes again, or it falls in a chunk
  // that is not copied out), then the pixel it shares with the next column: the two colours
  // in 16-bit lanes times their shares, the same value as Mix. A column that shares none puts
  // that pixel where the next column's run starts, which writes over it.
  static uint32_t* ScaleColumn(uint32_t* p, Colour colour, Colour next, uint16_t run, uint16_t step,
                               const Shares& shares) {
    const __m128i fill = _mm_shuffle_epi32(colour, 0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), fill);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4), fill);
    for (int k = 8; k < run; k += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + k), fill);
    const __m128i pair = _mm_unpacklo_epi8(_mm_unpacklo_epi32(colour, next), _mm_setzero_si128());
    const __m128i products =
        _mm_mullo_epi16(pair, _mm_load_si128(reinterpret_cast<const __m128i*>(shares.data())));
    const __m128i sum = _mm_srli_epi16(_mm_add_epi16(products, _mm_srli_si128(products, 8)), 8);
    p[run] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
    return p + step;
  }

  // Mix for whole rows, four pixels at a time in 16-bit lanes (a channel times its share is
  // at most 255 * 256, so nothing overflows).
  static void MixRow(uint32_t* dst, const uint32_t* a, const uint32_t* b, int w, uint32_t share) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(int32_t(0xFF000000u));
    const __m128i keep = _mm_set1_epi16(int16_t(256 - share));
    const __m128i take = _mm_set1_epi16(int16_t(share));
    const auto blend = [&](__m128i x, __m128i y) {
      return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x, keep), _mm_mullo_epi16(y, take)), 8);
    };
    int x = 0;
    for (; x + 4 <= w; x += 4) {
      const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
      const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
      const __m128i low = blend(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero));
      const __m128i high = blend(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x),
                       _mm_or_si128(_mm_packus_epi16(low, high), opaque));
    }
    for (; x < w; ++x) dst[x] = Mix(a[x], b[x], share);
  }

  // Whether two runs of sixteen palette indices are the same.
  static bool SameSixteen(const uint8_t* a, const uint8_t* b) {
    const __m128i same = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
    return _mm_movemask_epi8(same) == 0xFFFF;
  }

  // The shadow mask over output pixels [from, to) of a row, twelve pixels (four triads) at a
  // time from a whole triad group: the three vectors of what each column takes.
  static void ApplyMask(uint32_t* row, int from, int to) {
    const auto taken = [](int x) {
      return _mm_setr_epi32(int32_t(MaskTaken(x)), int32_t(MaskTaken(x + 1)),
                            int32_t(MaskTaken(x + 2)), int32_t(MaskTaken(x + 3)));
    };
    const __m128i taken0 = taken(0), taken1 = taken(4), taken2 = taken(8);
    const __m128i quarter = _mm_set1_epi32(0x003F3F3F);
    const auto mask = [&](uint32_t* at, __m128i what) {
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const __m128i off = _mm_and_si128(_mm_and_si128(_mm_srli_epi32(c, 2), quarter), what);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_sub_epi32(c, off));
    };
    int x = from / 12 * 12;
    for (; x + 12 <= to; x += 12) {
      mask(row + x, taken0);
      mask(row + x + 4, taken1);
      mask(row + x + 8, taken2);
    }
    for (; x < to; ++x) row[x] = MaskColumn(row[x], x);
  }

  // Asks for a cache line ahead of its use, into the second-level cache (in the window it
  // measured the same as the first level, which is left to the rows being made). An asm
  // statement, because the compiler may take a loop of nothing but prefetch builtins for one
  // that does nothing, and drop it. WebAssembly (SSE2 through emscripten) has no prefetch:
  // there it is nothing.
#if defined(__x86_64__) || defined(__i386__)
  static void PrefetchLine(const char* at) { asm volatile("prefetcht1 %0" : : "m"(*at)); }
#else
  static void PrefetchLine(const char*) {}
#endif
};

}  // namespace picture::scaler

#endif  // __SSE2__
