// The scaler's two sets of row kernels, the processor's SIMD (SSE2 on x86) and the portable
// vector types that ARM uses, give the same bytes: whole pictures at every kind of size and
// look, fresh and a change at a time, and each kernel over every share and length.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "picture/crt_scaler.h"
#include "picture/scaler_kernels_portable.h"
#include "picture/scaler_kernels_sse2.h"

namespace {

using picture::CrtScaler;

// A frame of noise with runs of one colour, as the show has both.
void Scribble(std::mt19937& random, std::vector<uint8_t>& screen, int strokes) {
  for (int s = 0; s < strokes; ++s) {
    const size_t at = random() % screen.size();
    const size_t length = std::min<size_t>(random() % 40 + 1, screen.size() - at);
    const auto value = uint8_t(random());
    const bool noise = random() % 2 != 0;
    for (size_t i = 0; i < length; ++i) screen[at + i] = noise ? uint8_t(random()) : value;
  }
}

TEST(ScalerKernels, BothKernelSetsDrawTheSamePictures) {
  if (!CrtScaler::kHasNativeKernels) GTEST_SKIP() << "this processor has only the portable kernels";
  struct Size {
    int w, h;
  };
  // Odd and even widths, runs of one to seven pixels a column, whole and mixed rows.
  constexpr Size kSizes[] = {{320, 200},  {333, 251},   {800, 600},   {1000, 500}, {1066, 800},
                             {1280, 960}, {1333, 1000}, {1601, 1201}, {2133, 1600}};
  std::mt19937 random(22);
  for (const picture::Look look : {picture::Look::kSharp, picture::Look::kCrt}) {
    CrtScaler native, portable;
    native.SetLook(look);
    portable.SetLook(look);
    portable.UseKernels(CrtScaler::Kernels::kPortable);
    for (const Size size : kSizes) {
      SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h) +
                   (look == picture::Look::kCrt ? " crt" : " sharp"));
      const int pitch_pixels = size.w + 3;  // a pitch wider than the picture, as a surface has
      std::vector<uint32_t> a(size_t(pitch_pixels) * size_t(size.h), 0x12345678u), b = a;
      std::vector<uint8_t> screen(320 * 200);
      for (uint8_t& index : screen) index = uint8_t(random());
      std::array<uint8_t, 768> dac{};
      for (uint8_t& level : dac) level = uint8_t(random() % 64);
      // A fresh picture, then changes: a few pixels, a palette entry, nothing at all.
      for (int frame = 0; frame < 6; ++frame) {
        const auto target =
            frame == 0 ? CrtScaler::Target::kFresh : CrtScaler::Target::kLastPicture;
        const CrtScaler::Rect ra =
            native.Scale(screen.data(), dac, a.data(), size.w, size.h, pitch_pixels * 4, target);
        const CrtScaler::Rect rb =
            portable.Scale(screen.data(), dac, b.data(), size.w, size.h, pitch_pixels * 4, target);
        EXPECT_EQ(ra.x, rb.x);
        EXPECT_EQ(ra.y, rb.y);
        EXPECT_EQ(ra.w, rb.w);
        EXPECT_EQ(ra.h, rb.h);
        ASSERT_TRUE(a == b) << "frame " << frame;
        if (frame % 3 == 1) dac[random() % 768] = uint8_t(random() % 64);
        if (frame != 4) Scribble(random, screen, 30);
      }
    }
  }
}

#if defined(__SSE2__)
using picture::scaler::PortableKernels;
using picture::scaler::Sse2Kernels;

// Pixels of any value, the alpha byte too: the kernels must agree on more than what the
// scaler feeds them.
std::vector<uint32_t> Noise(std::mt19937& random, size_t n) {
  std::vector<uint32_t> pixels(n);
  for (uint32_t& p : pixels) p = uint32_t(random());
  return pixels;
}

TEST(ScalerKernels, BlendDimAndMaskAgreeForEveryShareAndLength) {
  std::mt19937 random(7);
  constexpr int kLongest = 41;
  for (uint32_t share = 0; share <= 256; ++share) {
    const std::vector<uint32_t> a = Noise(random, kLongest), b = Noise(random, kLongest);
    for (int w = 0; w <= kLongest; w += share % 7 + 1) {
      std::vector<uint32_t> sse2(kLongest, 1), portable(kLongest, 1);
      Sse2Kernels::MixRow(sse2.data(), a.data(), b.data(), w, share);
      PortableKernels::MixRow(portable.data(), a.data(), b.data(), w, share);
      ASSERT_EQ(sse2, portable) << "blend, share " << share << ", " << w << " pixels";
    }
  }
  for (const bool half : {false, true}) {
    for (int w = 0; w <= kLongest; ++w) {
      const std::vector<uint32_t> row = Noise(random, kLongest);
      std::vector<uint32_t> sse2(kLongest, 1), portable(kLongest, 1);
      Sse2Kernels::DimRow(sse2.data(), row.data(), w, half);
      PortableKernels::DimRow(portable.data(), row.data(), w, half);
      ASSERT_EQ(sse2, portable) << (half ? "half" : "three quarters") << ", " << w << " pixels";
    }
  }
  for (int from = 0; from < 30; ++from) {
    for (int to = from; to <= kLongest; ++to) {
      std::vector<uint32_t> sse2 = Noise(random, kLongest), portable = sse2;
      Sse2Kernels::ApplyMask(sse2.data(), from, to);
      PortableKernels::ApplyMask(portable.data(), from, to);
      ASSERT_EQ(sse2, portable) << "mask [" << from << ", " << to << ")";
    }
  }
}

TEST(ScalerKernels, ColumnsAgreeForEveryRunAndShare) {
  std::mt19937 random(11);
  for (uint16_t mix = 0; mix <= 256; ++mix) {
    const auto keep = uint16_t(256 - mix);
    alignas(16) const picture::scaler::Shares shares{keep, keep, keep, keep, mix, mix, mix, mix};
    for (uint16_t run = 1; run <= 9; ++run) {
      const uint32_t here = 0xFF000000u | uint32_t(random()),
                     next = 0xFF000000u | uint32_t(random());
      std::vector<uint32_t> sse2(24, 1), portable(24, 1);
      const uint16_t step = run + (mix != 0 ? 1 : 0);
      EXPECT_EQ(Sse2Kernels::ScaleColumn(sse2.data(), Sse2Kernels::ColourOf(here),
                                         Sse2Kernels::ColourOf(next), run, step, shares) -
                    sse2.data(),
                PortableKernels::ScaleColumn(portable.data(), here, next, run, step, shares) -
                    portable.data());
      ASSERT_EQ(sse2, portable) << "run " << run << ", mix " << mix;
    }
  }
  std::array<uint8_t, 16> a{}, b{};
  for (size_t i = 0; i <= a.size(); ++i) {
    b = a;
    if (i < b.size()) b[i] = 1;
    EXPECT_EQ(Sse2Kernels::SameSixteen(a.data(), b.data()),
              PortableKernels::SameSixteen(a.data(), b.data()))
        << "index " << i;
  }
}
#endif

}  // namespace
