/*
 * Adds the two sound-file options to a command line; both need the WAV option, and the
 * chip-samples flag cannot be combined with a rate.
 */
#include "sound/sound_options.h"

#include <algorithm>
#include <string>

#include "program/command_line.h"
#include "program/messages.h"

namespace sound {
namespace {

// Joins the allowed rates with commas, here "49716, 48000, 44100".
std::string RateList() {
  std::string list;
  for (const uint32_t rate : kSoundFileRates)
    list += (list.empty() ? "" : ", ") + std::to_string(rate);
  return list;
}

CLI::Validator SoundFileRate() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        // Accepts only text equal to a rate's decimal form, so "48000.0" or "48k" is refused; the
        // empty string returned means accepted.
        const auto known =
            std::find_if(std::begin(kSoundFileRates), std::end(kSoundFileRates),
                         [&text](uint32_t rate) { return std::to_string(rate) == text; });
        if (known == std::end(kSoundFileRates))
          return program::Quote(text) + " is not one of " + RateList();
        return {};
      },
      "");
}

}  // namespace

void AddSoundFileOptions(CLI::App& app, SoundFormat& format, CLI::Option* wav) {
  CLI::Option* rate =
      app.add_option("--rate", format.rate,
                     "with --wav: the WAV file's rate in Hz, " + RateList() +
                         " (default\n49716, the chip's own), changed with libsoxr at very high "
                         "quality")
          ->type_name("HZ")
          ->check(SoundFileRate())
          ->needs(wav);
  // Excluding --rate matches SoundChain, which refuses exact samples at any rate but the chip's.
  app.add_flag("--chip-samples", format.chip_samples,
               "with --wav: the chip's exact samples, without the sound card's\n"
               "output stage (which takes away the chip's offset), at 49,716 Hz")
      ->needs(wav)
      ->excludes(rate);
}

}  // namespace sound
