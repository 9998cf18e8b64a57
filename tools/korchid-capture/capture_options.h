// korchid-capture's command line.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "sound/sound_file.h"
#include "tools/korchid-capture/frame_list.h"

namespace capture {

constexpr int64_t kCaptionCycleFrames = 1536;  // one pass through every caption line
constexpr int64_t kMostFrames = 100'000'000;   // about 16 days of show
// BIOS ticks since midnight at power-on; the intro draws its colours from the time of day.
constexpr uint32_t kDefaultSeed = 1'000'000;

struct CaptureOptions {
  int64_t frames = kCaptionCycleFrames;
  std::optional<int64_t> esc_at;
  std::optional<FrameList> png;
  bool loading = false;
  bool dump_memory = false;
  std::string wav_path;
  sound::SoundFormat wav_format;
  std::string vgm_path;
  std::string video_path;
  std::filesystem::path out_dir = ".";
  uint32_t seed = kDefaultSeed;
  bool quiet = false;  // no progress

  // The last frame drawn: Esc ends the show right after it.
  int64_t LastFrame() const { return esc_at.value_or(frames); }
};

// Every option of the program and what it means; reading the command line fills
// `options` and checks everything that does not need the file system: numbers, ranges,
// and options that contradict each other.
std::unique_ptr<CLI::App> CaptureCommandLine(CaptureOptions& options);

}  // namespace capture
