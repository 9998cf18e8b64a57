// --wav: the module through the emulated chip into a WAV file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

constexpr uint32_t kWavSampleRate = 49716;  // the chip's 3,579,545 / 72 Hz, rounded

// The chip samples from the start until the song would play its position 0, row 0 again
// (the row tick after a wrap, a jump or a break back to the start). Nothing when that
// does not happen within max_seconds of play.
std::optional<int64_t> SongLoopSamples(const std::vector<uint8_t>& module, double max_seconds);

// Renders `samples` chip samples of the module to a 16-bit mono WAV file. On failure the
// file is removed and the reason returned.
std::optional<std::string> RenderWav(const std::vector<uint8_t>& module, int64_t samples,
                                     const std::string& path);
