// The options of a sound file that the programs share: --rate and --chip-samples.
#pragma once

#include <CLI/CLI.hpp>

#include "sound/sound_file.h"

namespace sound {

// Adds --rate and --chip-samples, both for the WAV file of the option `wav`.
void AddSoundFileOptions(CLI::App& app, SoundFormat& format, CLI::Option* wav);

}  // namespace sound
