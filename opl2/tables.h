// Constant tables of the OPL2 chip: the two ROMs on the die (log-sine and exponent), the
// multiplier and key-scale tables, and the lookup tables derived from them at compile time.
#pragma once

#include <array>
#include <cstdint>

namespace opl2::tables {

// Attenuation of a quarter sine wave in 1/256 octaves:
// round(-log2(sin((j + 0.5) * pi / 512)) * 256) for j = 0..255.
// clang-format off
inline constexpr std::array<uint16_t, 256> kLogSin = {
    2137, 1731, 1543, 1419, 1326, 1252, 1190, 1137, 1091, 1050, 1013, 979, 949, 920, 894, 869,
    846, 825, 804, 785, 767, 749, 732, 717, 701, 687, 672, 659, 646, 633, 621, 609,
    598, 587, 576, 566, 556, 546, 536, 527, 518, 509, 501, 492, 484, 476, 468, 461,
    453, 446, 439, 432, 425, 418, 411, 405, 399, 392, 386, 380, 375, 369, 363, 358,
    352, 347, 341, 336, 331, 326, 321, 316, 311, 307, 302, 297, 293, 289, 284, 280,
    276, 271, 267, 263, 259, 255, 251, 248, 244, 240, 236, 233, 229, 226, 222, 219,
    215, 212, 209, 205, 202, 199, 196, 193, 190, 187, 184, 181, 178, 175, 172, 169,
    167, 164, 161, 159, 156, 153, 151, 148, 146, 143, 141, 138, 136, 134, 131, 129,
    127, 125, 122, 120, 118, 116, 114, 112, 110, 108, 106, 104, 102, 100, 98, 96,
    94, 92, 91, 89, 87, 85, 83, 82, 80, 78, 77, 75, 74, 72, 70, 69,
    67, 66, 64, 63, 62, 60, 59, 57, 56, 55, 53, 52, 51, 49, 48, 47,
    46, 45, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30,
    29, 28, 27, 26, 25, 24, 23, 23, 22, 21, 20, 20, 19, 18, 17, 17,
    16, 15, 15, 14, 13, 13, 12, 12, 11, 10, 10, 9, 9, 8, 8, 7,
    7, 7, 6, 6, 5, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2,
    2, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0,
};

// Mantissa of the exponent ROM: round((2^(j / 256) - 1) * 1024) for j = 0..255.
inline constexpr std::array<uint16_t, 256> kExp = {
    0, 3, 6, 8, 11, 14, 17, 20, 22, 25, 28, 31, 34, 37, 40, 42,
    45, 48, 51, 54, 57, 60, 63, 66, 69, 72, 75, 78, 81, 84, 87, 90,
    93, 96, 99, 102, 105, 108, 111, 114, 117, 120, 123, 126, 130, 133, 136, 139,
    142, 145, 148, 152, 155, 158, 161, 164, 168, 171, 174, 177, 181, 184, 187, 190,
    194, 197, 200, 204, 207, 210, 214, 217, 220, 224, 227, 231, 234, 237, 241, 244,
    248, 251, 255, 258, 262, 265, 268, 272, 276, 279, 283, 286, 290, 293, 297, 300,
    304, 308, 311, 315, 318, 322, 326, 329, 333, 337, 340, 344, 348, 352, 355, 359,
    363, 367, 370, 374, 378, 382, 385, 389, 393, 397, 401, 405, 409, 412, 416, 420,
    424, 428, 432, 436, 440, 444, 448, 452, 456, 460, 464, 468, 472, 476, 480, 484,
    488, 492, 496, 501, 505, 509, 513, 517, 521, 526, 530, 534, 538, 542, 547, 551,
    555, 560, 564, 568, 572, 577, 581, 585, 590, 594, 599, 603, 607, 612, 616, 621,
    625, 630, 634, 639, 643, 648, 652, 657, 661, 666, 670, 675, 680, 684, 689, 693,
    698, 703, 708, 712, 717, 722, 726, 731, 736, 741, 745, 750, 755, 760, 765, 770,
    774, 779, 784, 789, 794, 799, 804, 809, 814, 819, 824, 829, 834, 839, 844, 849,
    854, 859, 864, 869, 874, 880, 885, 890, 895, 900, 906, 911, 916, 921, 927, 932,
    937, 942, 948, 953, 959, 964, 969, 975, 980, 986, 991, 996, 1002, 1007, 1013, 1018,
};

// clang-format on

// Twice the frequency multiplier, by MULT (0 stands for one half).
inline constexpr std::array<uint8_t, 16> kMultiplierX2 = {1,  2,  4,  6,  8,  10, 12, 14,
                                                          16, 18, 20, 20, 24, 24, 30, 30};

// Key-scale attenuation at block 7, by the top four bits of the F-number.
inline constexpr std::array<uint8_t, 16> kKeyScaleLevel = {0,  24, 32, 37, 40, 43, 45, 47,
                                                           48, 50, 51, 52, 53, 54, 55, 56};

// --- derived tables ---

// Operator magnitude for a total attenuation A (log-sine + 8 * envelope attenuation) in
// 1/256 octaves: 2 * (1024 + exp(255 - (A mod 256))) >> (A / 256). It is 0 from A = 3072
// on, so callers clamp A to kSilentAttenuation.
inline constexpr int kSilentAttenuation = 3072;
inline constexpr std::array<int16_t, kSilentAttenuation + 1> kMagnitude = [] {
  std::array<int16_t, kSilentAttenuation + 1> t{};
  for (int a = 0; a <= kSilentAttenuation; ++a)
    t[a] = int16_t((2 * (1024 + kExp[255 - (a & 255)])) >> (a >> 8));
  return t;
}();

// One period of each waveform, indexed by the 10-bit phase: bits 0-14 the log-sine
// attenuation, the sign bit set for the negative half of the sine. Silent parts carry an
// attenuation so large that the magnitude is exactly 0.
inline constexpr uint16_t kWaveNegative = 0x8000;
inline constexpr uint16_t kWaveSilent = kSilentAttenuation;
inline constexpr std::array<std::array<int16_t, 1024>, 4> kWaves = [] {
  std::array<std::array<int16_t, 1024>, 4> t{};
  for (int i = 0; i < 1024; ++i) {
    const bool second_half = (i >> 9) & 1;
    const bool falling_quarter = (i >> 8) & 1;
    const uint16_t log_sin = kLogSin[falling_quarter ? 255 - (i & 255) : (i & 255)];
    t[0][i] = int16_t(second_half ? log_sin | kWaveNegative : log_sin);  // sine
    t[1][i] = int16_t(second_half ? kWaveSilent : log_sin);              // half sine
    t[2][i] = int16_t(log_sin);                                          // absolute sine
    t[3][i] = int16_t(falling_quarter ? kWaveSilent : log_sin);          // pulse sine
  }
  return t;
}();

// Envelope step sizes. A rate is coded as 4 * h + lo (h = effective rate 1..15 after key
// scaling, lo = low key-scale bits). h is never 0, which leaves two special codes:
// kRateFrozen for rate 0, which never steps, and kRateSlow, which the per-sample path
// treats as "due" in every frame.
inline constexpr int kRateFrozen = 0;
inline constexpr int kRateSlow = 1;
inline constexpr int kRateCodes = 64;
// One row per time base state: frame parity, envelope timer bits 0-1 (t) and the
// position of the timer's lowest set bit (z = 0..13).
inline constexpr int kTimerPositions = 14;
inline constexpr int kEnvelopeRows = 2 * 4 * kTimerPositions;
inline constexpr int EnvelopeRow(bool odd_frame, uint32_t t, uint32_t z) {
  return ((odd_frame ? 4 : 0) + int(t)) * kTimerPositions + int(z);
}

// The step size u (0, 1, 2 or 4) of every rate code in every row.
inline constexpr std::array<std::array<uint8_t, kRateCodes>, kEnvelopeRows> kEnvelopeSteps = [] {
  std::array<std::array<uint8_t, kRateCodes>, kEnvelopeRows> table{};
  for (int odd = 0; odd < 2; ++odd) {
    for (uint32_t t = 0; t < 4; ++t) {
      for (uint32_t z = 0; z < kTimerPositions; ++z) {
        auto& row = table[EnvelopeRow(odd, t, z)];
        for (int rate = 4; rate < kRateCodes; ++rate) {
          const uint32_t h = rate >> 2, lo = rate & 3;
          // Q: the extra updates of the low key-scale bits at high rates.
          const bool q = lo == 1 ? t == 0 : lo == 2 ? (t == 0 || t == 2) : lo == 3 ? t != 3 : false;
          int u = 0;
          if (h <= 11) {
            const uint32_t sum = h + z;
            u = odd && (sum == 12 || (sum == 13 && (lo & 2)) || (sum == 14 && (lo & 1)));
          } else if (h == 12) {
            u = (odd || q) ? 1 : 0;
          } else if (h == 13) {
            u = q ? 2 : 1;
          } else if (h == 14) {
            u = q ? 4 : 2;
          } else {
            u = 4;
          }
          row[rate] = uint8_t(u);
        }
      }
    }
  }
  return table;
}();

// For every row, the rate codes that are due (step), as a bit mask; kRateSlow always is.
inline constexpr std::array<uint64_t, kEnvelopeRows> kEnvelopeDue = [] {
  std::array<uint64_t, kEnvelopeRows> masks{};
  for (int row = 0; row < kEnvelopeRows; ++row) {
    masks[row] = uint64_t(1) << kRateSlow;
    for (int rate = 0; rate < kRateCodes; ++rate)
      if (kEnvelopeSteps[row][rate] != 0) masks[row] |= uint64_t(1) << rate;
  }
  return masks;
}();

}  // namespace opl2::tables
