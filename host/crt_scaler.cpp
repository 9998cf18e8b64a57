#include "host/crt_scaler.h"

#include <algorithm>
#include <cstring>

#include <emmintrin.h>

namespace host {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr size_t kRowSlack = 3;  // room for the last four-pixel store of a row

// Output rows go to memory that this process never reads back: streaming stores keep them
// out of the cache.
void CopyRow(uint32_t* dst, const uint32_t* src, int w) {
  int x = 0;
  if ((reinterpret_cast<uintptr_t>(dst) & 15) == 0) {
    for (; x + 4 <= w; x += 4)
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + x),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x)));
  }
  for (; x < w; ++x) dst[x] = src[x];
}

// The scanlines' three brightness levels (of 256): a whole share is a plain copy, and the
// other two are a shift and a subtraction per pixel, cheap enough for every output row.
constexpr uint16_t kFullLevel = 256;
constexpr uint16_t kThreeQuarterLevel = 192;
constexpr uint16_t kHalfLevel = 128;

// A row dimmed to three quarters or a half, four pixels at a time, into memory not read back.
void DimRow(uint32_t* dst, const uint32_t* src, int w, uint16_t level) {
  const bool half = level == kHalfLevel;
  const __m128i opaque = _mm_set1_epi32(int32_t(0xFF000000u));
  const __m128i low_bits = _mm_set1_epi32(half ? 0x007F7F7F : 0x003F3F3F);
  int x = 0;
  const bool aligned = (reinterpret_cast<uintptr_t>(dst) & 15) == 0;
  for (; aligned && x + 4 <= w; x += 4) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    const __m128i dimmed = half ? _mm_and_si128(_mm_srli_epi32(c, 1), low_bits)
                                : _mm_sub_epi32(c, _mm_and_si128(_mm_srli_epi32(c, 2), low_bits));
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + x), _mm_or_si128(dimmed, opaque));
  }
  for (; x < w; ++x) {
    const uint32_t c = src[x];
    dst[x] = 0xFF000000u | (half ? c >> 1 & 0x7F7F7F : c - (c >> 2 & 0x3F3F3F));
  }
}

uint32_t Mix(uint32_t a, uint32_t b, uint32_t share) {
  const uint32_t keep = 256 - share;
  const uint32_t rb = ((a & 0xFF00FF) * keep + (b & 0xFF00FF) * share) >> 8 & 0xFF00FF;
  const uint32_t g = ((a & 0x00FF00) * keep + (b & 0x00FF00) * share) >> 8 & 0x00FF00;
  return 0xFF000000u | rb | g;
}

}  // namespace

CrtScaler::Rect CrtScaler::Fit(int window_w, int window_h) {
  int h = std::min(window_h, (window_w * 3 + 3) / 4);  // 1066 wide still holds 800 rows
  while (h > 0 && h * 4 / 3 > window_w) --h;
  if (h >= kHeight && h % kHeight != 0 && (h / kHeight) * kHeight * 10 >= h * 9)
    h = h / kHeight * kHeight;
  const int w = h * 4 / 3;
  return Rect{(window_w - w) / 2, (window_h - h) / 2, w, h};
}

void CrtScaler::SetLook(Look look) {
  look_ = look;
  w_ = h_ = 0;  // the next Scale builds its tables again
}

// The beam draws each of the 200 rows twice (400 lines); a line is brightest in its middle
// and darkest between lines. Below two output rows a line the lines would beat against the
// rows, so then each VGA row counts as one line, and below two rows of those, none.
std::vector<uint16_t> CrtScaler::ScanlineLevels(int h) {
  const int lines = h >= 4 * kHeight ? 2 * kHeight : h >= 2 * kHeight ? kHeight : 0;
  std::vector<uint16_t> levels(size_t(std::max(h, 0)), kFullLevel);
  if (lines == 0) return levels;
  for (int y = 0; y < h; ++y) {
    const double position = (y + 0.5) * lines / h;
    const double within = position - double(int64_t(position));  // 0..1 across one line
    const double edge = std::min(within, 1 - within);            // 0 at a line's edge
    levels[size_t(y)] = edge >= 0.3 ? kFullLevel : edge >= 0.15 ? kThreeQuarterLevel : kHalfLevel;
  }
  return levels;
}

// An aperture grille: each column of a triad passes its own primary fully and the other two
// in part.
uint32_t CrtScaler::MaskColumn(uint32_t colour, int x) {
  // The quarter taken from the two other primaries of each column: red, green, blue columns.
  constexpr uint32_t kTaken[3] = {0x00003F3F, 0x003F003F, 0x003F3F00};
  return colour - (colour >> 2 & kTaken[x % 3]);
}

std::vector<uint32_t> CrtScaler::CrtShade(int w, int h) {
  const std::vector<uint16_t> levels = ScanlineLevels(h);
  std::vector<uint32_t> shade(size_t(std::max(w, 0)) * size_t(std::max(h, 0)));
  for (int y = 0; y < h; ++y) {
    const uint32_t grey = std::min<uint32_t>(levels[size_t(y)], 255);  // 256 is white too
    const uint32_t row_colour = 0xFF000000u | grey << 16 | grey << 8 | grey;
    for (int x = 0; x < w; ++x)
      shade[size_t(y) * size_t(w) + size_t(x)] = MaskColumn(row_colour, x);
  }
  return shade;
}

// Output pixel i covers source [i * source / size, (i + 1) * source / size): since the
// output is at least as large, it overlaps one source pixel or straddles two.
std::vector<CrtScaler::Tap> CrtScaler::Taps(int source, int size) {
  std::vector<Tap> taps(size_t(std::max(size, 0)));
  for (int i = 0; i < size; ++i) {
    const int64_t left = int64_t(i) * source, right = int64_t(i + 1) * source;  // in 1/size
    const int64_t first = std::min<int64_t>(left / size, source - 1);
    const int64_t boundary = (first + 1) * size;
    const int64_t mix =
        right > boundary && first + 1 < source ? (right - boundary) * 256 / source : 0;
    taps[size_t(i)] = Tap{uint16_t(first), uint16_t(mix)};
  }
  return taps;
}

void CrtScaler::Scale(const uint8_t* screen, const std::array<uint8_t, 768>& dac, uint32_t* out,
                      int w, int h, int pitch) {
  if (w <= 0 || h <= 0) return;
  if (w != w_ || h != h_) {
    w_ = w;
    h_ = h;
    rows_ = Taps(kHeight, h);
    spans_.fill(Span{0, 0});
    for (const Tap t : Taps(kWidth, w)) {
      if (t.mix == 0)
        ++spans_[t.first].run;
      else
        spans_[t.first].mix = t.mix;
    }
    row_levels_.clear();
    if (look_ == Look::kCrt) row_levels_ = ScanlineLevels(h);
    upper_.assign(size_t(w) + kRowSlack, 0);
    lower_.assign(size_t(w) + kRowSlack, 0);
  }
  std::array<uint32_t, 256> colours;
  for (int i = 0; i < 256; ++i) {
    const auto widen = [&](int c) {
      return (uint32_t(dac[size_t(i) * 3 + size_t(c)]) * 255 + 31) / 63;
    };
    colours[size_t(i)] = 0xFF000000u | widen(0) << 16 | widen(1) << 8 | widen(2);
  }
  // Output rows go top to bottom, so two scaled VGA rows at a time (small enough to stay
  // in the first-level cache) serve them all: each VGA row is scaled across once, rows that
  // show it alone copy it, rows on a boundary mix it with the next.
  int upper_row = -1, lower_row = -1;
  for (int y = 0; y < h; ++y) {
    const Tap t = rows_[size_t(y)];
    if (upper_row != t.first) {
      if (lower_row == t.first) {
        std::swap(upper_, lower_);
        std::swap(upper_row, lower_row);
      } else {
        ScaleRow(screen + t.first * kWidth, colours, upper_.data());
        upper_row = t.first;
      }
    }
    auto* dst =
        reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + size_t(y) * size_t(pitch));
    const uint16_t level = row_levels_.empty() ? kFullLevel : row_levels_[size_t(y)];
    if (t.mix == 0) {
      if (level == kFullLevel)
        CopyRow(dst, upper_.data(), w);
      else
        DimRow(dst, upper_.data(), w, level);
      continue;
    }
    if (lower_row != t.first + 1) {
      ScaleRow(screen + (t.first + 1) * kWidth, colours, lower_.data());
      lower_row = t.first + 1;
    }
    for (int x = 0; x < w; ++x) dst[x] = Mix(upper_[size_t(x)], lower_[size_t(x)], t.mix);
    if (level != kFullLevel) DimRow(dst, dst, w, level);
  }
  _mm_sfence();
}

void CrtScaler::ScaleRow(const uint8_t* source, const std::array<uint32_t, 256>& colours,
                         uint32_t* row) const {
  // By source pixel: its run of whole output pixels, written four at a time (the row has
  // room beyond its end), then the pixel it shares with the next source pixel, if any.
  uint32_t* p = row;
  for (int x = 0; x < kWidth; ++x) {
    const Span span = spans_[size_t(x)];
    const uint32_t c = colours[source[x]];
    for (int k = 0; k < span.run; k += 4) p[k] = p[k + 1] = p[k + 2] = p[k + 3] = c;
    p += span.run;
    if (span.mix != 0) *p++ = Mix(c, colours[source[x + 1]], span.mix);
  }
  if (look_ == Look::kCrt) {
    for (int x = 0; x + 2 < w_; x += 3) {  // a triad at a time: no division per pixel
      row[x] = MaskColumn(row[x], 0);
      row[x + 1] = MaskColumn(row[x + 1], 1);
      row[x + 2] = MaskColumn(row[x + 2], 2);
    }
    for (int x = w_ - w_ % 3; x < w_; ++x) row[x] = MaskColumn(row[x], x);
  }
}

}  // namespace host
