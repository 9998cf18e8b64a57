#include "picture/crt_scaler.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "picture/scaler_kernels_portable.h"
#include "picture/scaler_kernels_sse2.h"

namespace picture {
namespace {

using scaler::MaskColumn;
using scaler::MaskTaken;
#if defined(__SSE2__)
using NativeKernels = scaler::Sse2Kernels;
#else
using NativeKernels = scaler::PortableKernels;
#endif

constexpr int kWidth = pc::kScreenWidth;
constexpr int kHeight = pc::kScreenHeight;
constexpr size_t kRowSlack = 7;  // room for the last eight-pixel store of a row
constexpr int kCacheLine = 64;

// Output rows are written with plain stores: measured on the window's shared-memory
// surface, they beat streaming stores, which bypass the cache that the display's copy reads.
void CopyRow(uint32_t* dst, const uint32_t* src, int w) { std::memcpy(dst, src, size_t(w) * 4); }

// The scanlines' three brightness levels (of 256): a whole share is a plain copy, and the
// other two are a shift and a subtraction per pixel, cheap enough for every output row.
constexpr uint16_t kFullLevel = 256;
constexpr uint16_t kThreeQuarterLevel = 192;
constexpr uint16_t kHalfLevel = 128;

// Calls f(first, end) for each run of set bits [first, end) in `bits`, lowest first.
template <typename F>
void ForEachRun(uint32_t bits, F f) {
  while (bits != 0) {
    const int first = std::countr_zero(bits);
    const int end = first + std::countr_one(bits >> first);
    f(first, end);
    bits &= end >= 32 ? 0u : ~0u << end;
  }
}

// The shares of a blend that takes `mix` of 256 from the right pixel.
std::array<uint16_t, 8> SharesOf(uint16_t mix) {
  const auto keep = uint16_t(256 - mix);
  return {keep, keep, keep, keep, mix, mix, mix, mix};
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

// Bit k: chunk k shows a pixel whose colour changed (an index may change to another with the
// same colour, as in the picture's dark parts). Its last output pixel may blend its last
// column with the next chunk's first, so that column counts for both.
template <typename RowKernels>
uint32_t CrtScaler::ChangedChunks(const uint8_t* before, const Colours& was, const uint8_t* now,
                                  const Colours& is, bool palette_changed) {
  uint32_t own = 0, first_column = 0;
  for (int k = 0; k < kChunks; ++k) {
    const uint8_t* b = before + k * kChunkColumns;
    const uint8_t* n = now + k * kChunkColumns;
    if (!palette_changed && RowKernels::SameSixteen(b, n)) continue;
    if (was[b[0]] != is[n[0]]) first_column |= 1u << k;
    for (int x = 0; x < kChunkColumns; ++x) {
      if (was[b[x]] != is[n[x]]) {
        own |= 1u << k;
        break;
      }
    }
  }
  return own | first_column >> 1;
}

CrtScaler::Colours CrtScaler::ArgbColours(const pc::Dac& dac) {
  Colours colours;
  for (size_t i = 0; i < colours.size(); ++i) {
    colours[i] = 0xFF000000u | uint32_t(pc::WidenDacLevel(dac[i * 3])) << 16 |
                 uint32_t(pc::WidenDacLevel(dac[i * 3 + 1])) << 8 |
                 pc::WidenDacLevel(dac[i * 3 + 2]);
  }
  return colours;
}

CrtScaler::Rect CrtScaler::Scale(const uint8_t* screen, const pc::Dac& dac, uint32_t* out, int w,
                                 int h, int pitch, Target target) {
  return kernels_ == Kernels::kPortable
             ? ScaleWith<scaler::PortableKernels>(screen, dac, out, w, h, pitch, target)
             : ScaleWith<NativeKernels>(screen, dac, out, w, h, pitch, target);
}

template <typename RowKernels>
CrtScaler::Rect CrtScaler::ScaleWith(const uint8_t* screen, const pc::Dac& dac, uint32_t* out,
                                     int w, int h, int pitch, Target target) {
  if (w <= 0 || h <= 0) return Rect{0, 0, 0, 0};
  if (w != w_ || h != h_) {
    w_ = w;
    h_ = h;
    rows_ = Taps(kHeight, h);
    spans_.fill(Span{0, 0});
    shares_.fill(SharesOf(0));
    const std::vector<Tap> columns = Taps(kWidth, w);
    int chunk = 0;
    for (size_t x = 0; x < columns.size(); ++x) {
      const Tap t = columns[x];
      for (; chunk < kChunks && t.first >= chunk * kChunkColumns; ++chunk) {
        chunk_start_[size_t(chunk)] = uint16_t(x);
      }
      Span& span = spans_[t.first];
      if (t.mix == 0)
        ++span.run;
      else
        shares_[t.first] = SharesOf(t.mix);
      ++span.step;
    }
    row_levels_.clear();
    if (look_ == Look::kCrt) row_levels_ = ScanlineLevels(h);
    upper_.assign(size_t(w) + kRowSlack, 0);
    lower_.assign(size_t(w) + kRowSlack, 0);
    mixed_.assign(size_t(w), 0);
    for (DimmedRow& dimmed : dimmed_) dimmed.pixels.assign(size_t(w), 0);
    chunk_start_[kChunks] = uint16_t(w);
    shown_valid_ = false;
  }
  for (DimmedRow& dimmed : dimmed_) dimmed.vga_row = -1;  // a new frame
  const Colours colours = ArgbColours(dac);
  const bool everything = target == Target::kFresh || !shown_valid_;
  const bool palette_changed = colours != shown_colours_;
  std::array<uint32_t, kHeight> changed;  // for each VGA row, its chunks that changed
  for (size_t r = 0; r < kHeight; ++r)
    changed[r] = everything
                     ? (1u << kChunks) - 1
                     : ChangedChunks<RowKernels>(&shown_screen_[r * kWidth], shown_colours_,
                                                 screen + r * kWidth, colours, palette_changed);
  std::memcpy(shown_screen_.data(), screen, shown_screen_.size());
  shown_colours_ = colours;
  // The chunks each output row writes: those of its VGA row, and of the next one when the
  // row mixes the two.
  const auto chunks_of = [&](int y) {
    const Tap t = rows_[size_t(y)];
    return changed[t.first] | (t.mix != 0 ? changed[size_t(t.first) + 1] : uint32_t(0));
  };
  // What of each VGA row is scaled across: what any output row showing it writes.
  std::array<uint32_t, kHeight> needed{};
  for (int y = 0; y < h; ++y) {
    const Tap t = rows_[size_t(y)];
    needed[t.first] |= chunks_of(y);
    if (t.mix != 0) needed[size_t(t.first) + 1] |= chunks_of(y);
  }
  int top = h, bottom = 0, left = kChunks, right = 0;  // what is written, in rows and chunks
  // Output rows go top to bottom, so two scaled VGA rows at a time (small enough to stay
  // in the first-level cache) serve them all: each VGA row is scaled across once, rows that
  // show it alone copy it, rows on a boundary mix it with the next.
  int upper_row = -1, lower_row = -1;
  // f(from, n) for the output pixels [from, from + n) of each run of the given chunks.
  const auto for_each_part = [&](uint32_t chunks, auto&& f) {
    ForEachRun(chunks, [&](int first, int end) {
      f(chunk_start_[size_t(first)], chunk_start_[size_t(end)] - chunk_start_[size_t(first)]);
    });
  };
  const auto output_row = [&](int y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + size_t(y) * size_t(pitch));
  };
  for (int y = 0; y < h; ++y) {
    const Tap t = rows_[size_t(y)];
    const uint32_t chunks = chunks_of(y);
    if (chunks == 0) continue;
    // The next output row's lines are asked for now, so that they arrive while this row is
    // made: each row of the surface starts a new stretch of memory, which the processor
    // would otherwise fetch only when the copy reaches it.
    if (y + 1 < h) {
      const auto* next = reinterpret_cast<const char*>(output_row(y + 1));
      for_each_part(chunks_of(y + 1), [&](int from, int n) {
        for (int at = from * 4; at < (from + n) * 4; at += kCacheLine)
          RowKernels::PrefetchLine(next + at);
      });
    }
    if (upper_row != t.first) {
      if (lower_row == t.first) {
        std::swap(upper_, lower_);
        std::swap(upper_row, lower_row);
      } else {
        ScaleRow<RowKernels>(screen + t.first * kWidth, colours, upper_.data(), needed[t.first]);
        upper_row = t.first;
      }
    }
    // The row's pixels are made in the cache, of the chunks it needs, and copied out once.
    const uint32_t* row = upper_.data();
    if (t.mix != 0) {
      if (lower_row != t.first + 1) {
        ScaleRow<RowKernels>(screen + (t.first + 1) * kWidth, colours, lower_.data(),
                             needed[t.first + 1]);
        lower_row = t.first + 1;
      }
      uint32_t* mixed = mixed_.data();
      for_each_part(chunks, [&](int from, int n) {
        RowKernels::MixRow(mixed + from, upper_.data() + from, lower_.data() + from, n, t.mix);
      });
      row = mixed;
    }
    const uint16_t level = row_levels_.empty() ? kFullLevel : row_levels_[size_t(y)];
    if (level != kFullLevel) {
      if (t.mix != 0) {
        uint32_t* mixed = mixed_.data();
        for_each_part(chunks, [&](int from, int n) {
          RowKernels::DimRow(mixed + from, mixed + from, n, level == kHalfLevel);
        });
      } else {
        // Several output rows show one VGA row at one level: it is dimmed once for them all.
        DimmedRow& dimmed = dimmed_[level == kHalfLevel ? 1 : 0];
        if (dimmed.vga_row != upper_row) {
          uint32_t* pixels = dimmed.pixels.data();
          for_each_part(needed[size_t(upper_row)], [&](int from, int n) {
            RowKernels::DimRow(pixels + from, upper_.data() + from, n, level == kHalfLevel);
          });
          dimmed.vga_row = upper_row;
        }
        row = dimmed.pixels.data();
      }
    }
    // Each run of changed chunks is copied out in one piece.
    uint32_t* dst = output_row(y);
    top = std::min(top, y);
    bottom = y + 1;
    left = std::min(left, std::countr_zero(chunks));
    right = std::max(right, 32 - std::countl_zero(chunks));
    for_each_part(chunks, [&](int from, int n) { CopyRow(dst + from, row + from, n); });
  }
  shown_valid_ = true;
  if (top >= bottom) return Rect{0, 0, 0, 0};
  const int x = chunk_start_[size_t(left)];
  return Rect{x, top, chunk_start_[size_t(right)] - x, bottom - top};
}

template <typename RowKernels>
void CrtScaler::ScaleRow(const uint8_t* source, const Colours& colours, uint32_t* row,
                         uint32_t chunks) const {
  const auto colour = [&](int x) { return RowKernels::ColourOf(colours[source[x]]); };
  ForEachRun(chunks, [&](int first, int end) {
    uint32_t* p = row + chunk_start_[size_t(first)];
    const int to = end * kChunkColumns;
    const int last = std::min(to, kWidth - 1);  // the columns with a next one
    typename RowKernels::Colour here = colour(first * kChunkColumns);
    for (int x = first * kChunkColumns; x < last; ++x) {
      const typename RowKernels::Colour next = colour(x + 1);
      const Span span = spans_[size_t(x)];
      p = RowKernels::ScaleColumn(p, here, next, span.run, span.step, shares_[size_t(x)]);
      here = next;
    }
    if (to == kWidth) {  // the row's last column shares no pixel
      const Span span = spans_[kWidth - 1];
      for (int k = 0; k < span.run; ++k) p[k] = RowKernels::ArgbOf(here);
    }
    if (look_ == Look::kCrt)
      RowKernels::ApplyMask(row, chunk_start_[size_t(first)], chunk_start_[size_t(end)]);
  });
}

}  // namespace picture
