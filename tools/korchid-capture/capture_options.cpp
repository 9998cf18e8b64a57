#include "tools/korchid-capture/capture_options.h"

#include <charconv>
#include <functional>
#include <map>

#include "pc/timing.h"

namespace capture {
namespace {

std::optional<int64_t> ParseWhole(const std::string& text, int64_t low, int64_t high) {
  int64_t value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || text.front() == '-' || status != std::errc() ||
      end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// "--frames wants a whole number from 1 to 100000000, not "ten"".
std::string Refuse(const std::string& option, const std::string& what, int64_t low, int64_t high,
                   const std::string& value) {
  return option + " wants " + what + " from " + std::to_string(low) + " to " +
         std::to_string(high) + ", not \"" + value + "\"";
}

// An option that takes a value: stores it into the options, or returns what is wrong.
using ValueSetter = std::function<std::string(CaptureOptions&, const std::string&)>;

const std::map<std::string, ValueSetter>& ValueOptions() {
  static const std::map<std::string, ValueSetter> options = {
      {"--frames",
       [](CaptureOptions& o, const std::string& v) -> std::string {
         const auto n = ParseWhole(v, 1, kMostFrames);
         if (!n) return Refuse("--frames", "a whole number", 1, kMostFrames, v);
         o.frames = *n;
         return {};
       }},
      {"--esc-at",
       [](CaptureOptions& o, const std::string& v) -> std::string {
         const auto n = ParseWhole(v, 1, kMostFrames);
         if (!n) return Refuse("--esc-at", "a frame number", 1, kMostFrames, v);
         o.esc_at = *n;
         return {};
       }},
      {"--png",
       [](CaptureOptions& o, const std::string& v) -> std::string {
         std::string error;
         o.png = FrameList::Parse(v, &error);
         return error;
       }},
      {"--wav",
       [](CaptureOptions& o, const std::string& v) -> std::string {
         o.wav_path = v;
         return v.empty() ? "--wav wants a file name" : "";
       }},
      {"--video",
       [](CaptureOptions& o, const std::string& v) -> std::string {
         o.video_path = v;
         return v.empty() ? "--video wants a file name" : "";
       }},
      {"--out",
       [](CaptureOptions& o, const std::string& v) -> std::string {
         o.out_dir = v;
         return v.empty() ? "--out wants a folder" : "";
       }},
      {"--seed",
       [](CaptureOptions& o, const std::string& v) -> std::string {
         constexpr int64_t kLast = pc::timing::kBiosTicksPerDay - 1;
         const auto n = ParseWhole(v, 0, kLast);
         if (!n) return Refuse("--seed", "BIOS clock ticks since midnight", 0, kLast, v);
         o.seed = uint32_t(*n);
         return {};
       }},
  };
  return options;
}

const std::map<std::string, bool CaptureOptions::*>& SwitchOptions() {
  static const std::map<std::string, bool CaptureOptions::*> options = {
      {"--loading", &CaptureOptions::loading},
      {"--dump-memory", &CaptureOptions::dump_memory},
      {"--help", &CaptureOptions::help},
      {"-h", &CaptureOptions::help},
  };
  return options;
}

// What the options say together that no single one does.
std::string CheckCombination(const CaptureOptions& o, bool frames_given) {
  if (frames_given && o.esc_at && *o.esc_at > o.frames) {
    return "--esc-at " + std::to_string(*o.esc_at) + " comes after the end of the run (--frames " +
           std::to_string(o.frames) + ")";
  }
  if (o.png && o.png->LastNamedFrame() > o.LastFrame()) {
    return "--png names frame " + std::to_string(o.png->LastNamedFrame()) +
           ", but the run ends with frame " + std::to_string(o.LastFrame()) + " (raise --frames)";
  }
  if (o.dump_memory && !o.png) return "--dump-memory writes at the frames of --png: give --png too";
  return {};
}

}  // namespace

ParsedOptions ParseCaptureOptions(const std::vector<std::string>& args) {
  CaptureOptions options;
  bool frames_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    // Both "--name value" and "--name=value".
    std::string name = args[i];
    std::string value;
    const size_t equals = name.find('=');
    const bool joined = name.starts_with("--") && equals != std::string::npos;
    if (joined) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    if (const auto flag = SwitchOptions().find(name); flag != SwitchOptions().end()) {
      if (joined) return {std::nullopt, name + " takes no value"};
      options.*(flag->second) = true;
      continue;
    }
    const auto setter = ValueOptions().find(name);
    if (setter == ValueOptions().end()) {
      return {std::nullopt, name.starts_with("-") ? "unknown option " + name
                                                  : "unexpected argument \"" + name + "\""};
    }
    if (!joined) {
      if (i + 1 == args.size()) return {std::nullopt, name + " wants a value"};
      value = args[++i];
    }
    if (std::string error = setter->second(options, value); !error.empty()) {
      return {std::nullopt, error};
    }
    frames_given = frames_given || name == "--frames";
  }
  if (options.help) return {options, {}};
  if (std::string error = CheckCombination(options, frames_given); !error.empty()) {
    return {std::nullopt, error};
  }
  return {options, {}};
}

std::string CaptureUsage() {
  return R"(Usage: korchid-capture [options]

Runs the K-ORCHID intro on a virtual clock, as fast as this machine allows, and writes
pictures, sound and video of it. The same options always give the same files.

Frame F is the picture on the screen after the show's F-th frame (frame 1 is the first
frame of the show, after the loading screen), with the palette in force while it is shown.

  --frames N     run N frames of the show (default 1536, one pass through the captions):
                 the same as --esc-at N
  --esc-at F     press Esc before frame F reads the keyboard, so that frame F is the last
                 frame drawn (with --frames N too, F may not come after N)
  --png LIST     write these frames as indexed PNG pictures, frame-F.png; LIST holds frame
                 numbers, ranges and steps separated by commas, e.g. 1,500-510,3100 or
                 every:70 (frames 70, 140, 210, ...)
  --loading      also write the loading screen's refreshes, before frame 1, as
                 loading-K.png (K = 1 at the first vertical retrace)
  --dump-memory  at each frame of --png also write the raw bytes of HeightField,
                 BackBuffer, the screen (64,000 bytes each), GlyphAtlas (16,384) and the
                 DAC (768) as frame-F.height, .back, .screen, .atlas and .dac
  --wav FILE     write the music as a WAV file, 16-bit mono at 49,716 Hz: every sample
                 the FM chip produced from power-on to the end of the run
  --video FILE   write an MP4 video with ffmpeg of everything the screen showed, the
                 loading screen first: H.264 at 70.086 frames a second, the pixels
                 enlarged 5 x 6 to 1600 x 1200 (4:3) without blur, and the music in AAC
  --out DIR      folder for the PNG and memory files (default: the current folder;
                 made when missing); --wav and --video files go where they are named
  --seed N       the BIOS clock at power-on, in ticks since midnight, 0..1573039
                 (default 1000000); the intro draws its colours from the time of day
  -h, --help     show this text

Exit status: 0 when done; 1 when a file cannot be written or ffmpeg fails; 2 for a
mistake on the command line; 130 when interrupted. Files appear only when all is done.
)";
}

}  // namespace capture
