// --wav: the module through the emulated chip into a WAV file; the song's loop points.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sound/sound_file.h"

constexpr uint32_t kWavSampleRate = sound::kChipSampleRate;

// The times, in timer clocks, of the row ticks on which the song plays its position 0, row 0
// again (after a wrap, a jump or a break back to the start): the first `loops` of them
// within max_seconds of play.
std::vector<int64_t> SongLoopClocks(const std::vector<uint8_t>& module, double max_seconds,
                                    size_t loops);

// The chip samples from the start until the song would play its position 0, row 0 again
// (the row tick after a wrap, a jump or a break back to the start). Nothing when that
// does not happen within max_seconds of play.
std::optional<int64_t> SongLoopSamples(const std::vector<uint8_t>& module, double max_seconds);

// Renders `samples` chip samples of the module into the opened sound file and closes it,
// with progress unless quiet. On failure the reason is returned; the caller's SoundFile
// then leaves nothing under the file's name (an existing file stays as it was).
std::optional<std::string> RenderWav(const std::vector<uint8_t>& module, int64_t samples,
                                     sound::SoundFile& wav, bool quiet);
