// --wav: the module through the emulated chip into a WAV file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/wav_writer.h"

constexpr uint32_t kWavSampleRate = host::kChipSampleRate;

// The chip samples from the start until the song would play its position 0, row 0 again
// (the row tick after a wrap, a jump or a break back to the start). Nothing when that
// does not happen within max_seconds of play.
std::optional<int64_t> SongLoopSamples(const std::vector<uint8_t>& module, double max_seconds);

// Renders `samples` chip samples of the module into the opened WAV file and closes it, with
// progress unless quiet. On failure the reason is returned; the caller's WavWriter then
// leaves nothing under the file's name (an existing file stays as it was).
std::optional<std::string> RenderWav(const std::vector<uint8_t>& module, int64_t samples,
                                     host::WavWriter& wav, bool quiet);
