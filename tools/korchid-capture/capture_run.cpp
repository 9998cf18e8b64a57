/*
 * Carries out one capture: Preflight checks the options against the file system and refuses the
 * run before anything is made; RunCapture then makes the --out folder, opens every output through
 * Capture, and hands Capture's methods to RecordShow as the callbacks for pictures, sound and
 * FM-chip writes. Pictures and memory dumps are staged in an OutputSet, the WAV, VGM and video go
 * to their own OutputFiles, and the video is built by an ffmpeg VideoEncoder from a pictures file
 * and a sound WAV. Close must follow the whole run: it finishes the sound and the video and only
 * then commits every file under its final name. Any failure is a CaptureFailure, which RunCapture
 * turns into a message and an exit status.
 */
#include "tools/korchid-capture/capture_run.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <system_error>

#include "files/output_file.h"
#include "pc/timing.h"
#include "program/messages.h"
#include "program/progress.h"
#include "program/termination.h"
#include "sound/sound_file.h"
#include "sound/vgm_writer.h"
#include "tools/korchid-capture/video_encoder.h"

namespace capture {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStandardOutput = "-";

struct CaptureFailure {
  std::string message;
  ExitStatus status = kFailed;
};

// The memory files of a frame, after frame-F.
constexpr const char* kMemorySuffixes[] = {".height", ".back", ".screen", ".atlas", ".dac"};

// Whether the run writes a picture or memory file of this name into --out.
bool WritesPictureFile(const CaptureOptions& o, const std::string& name) {
  const auto number_after = [&name](std::string_view prefix, std::string_view suffix) {
    // 0 means no number, since frames and loading refreshes count from 1.
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) return int64_t{0};
    const std::string digits =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // At most 12 digits keeps stoll far from overflow; e.g. frame-500.png gives 500, while
    // frame-.png and frame-5a.png give 0.
    if (digits.empty() || digits.size() > 12 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      return int64_t{0};
    }
    return int64_t(std::stoll(digits));
  };
  if (o.loading && number_after("loading-", ".png") > 0) return true;
  if (!o.png) return false;
  const auto frame_listed = [&](int64_t frame) {
    // A frame past the last one drawn is never written, so frame-3000.png with every:100 on a
    // 1536-frame run does not count.
    return frame > 0 && frame <= o.LastFrame() && o.png->Contains(frame);
  };
  if (frame_listed(number_after("frame-", ".png"))) return true;
  if (!o.dump_memory) return false;
  for (const char* suffix : kMemorySuffixes) {
    if (frame_listed(number_after("frame-", suffix))) return true;
  }
  return false;
}

// A file named on the command line must be able to appear where it is named, and must
// not be one of the pictures.
std::string CheckFileTarget(const CaptureOptions& o, const std::string& option,
                            const std::string& path) {
  if (path == kStandardOutput) return {};
  std::error_code error;
  // The error code keeps these checks from throwing; a path that cannot be looked at reads as not
  // a folder.
  if (fs::is_directory(path, error)) return option + ": " + path + " is a folder";
  const fs::path absolute = fs::absolute(path, error);
  if (!fs::is_directory(absolute.parent_path(), error)) {
    return option + ": the folder " + absolute.parent_path().string() + " does not exist";
  }
  // weakly_canonical works on the --out folder even before it is made, so a WAV named
  // ./frame-1.png with --out . and --png 1 is caught however the two paths are spelled.
  const fs::path out = fs::weakly_canonical(fs::absolute(o.out_dir, error), error);
  if (fs::weakly_canonical(absolute.parent_path(), error) == out &&
      WritesPictureFile(o, absolute.filename().string())) {
    return option + " " + program::Quote(path) + " is one of the files of --png or --loading in " +
           o.out_dir.string();
  }
  return {};
}

std::string Preflight(const CaptureOptions& o) {
  // Only refusals that need the file system or several options at once are made here; every
  // message returned becomes exit status 2 with nothing written.
  if (!o.png && !o.loading && o.wav_path.empty() && o.video_path.empty() && o.vgm_path.empty()) {
    return "nothing to write: give --png, --loading, --wav, --vgm or --video (see --help)";
  }
  std::error_code error;
  if (fs::exists(o.out_dir, error) && !fs::is_directory(o.out_dir, error)) {
    return "--out: " + o.out_dir.string() + " is not a folder";
  }
  // create_directory makes just one level, so a missing --out folder needs a parent that exists.
  const fs::path out_parent = fs::absolute(o.out_dir, error).parent_path();
  if (!fs::exists(o.out_dir, error) && !fs::is_directory(out_parent, error)) {
    return "--out: the folder " + out_parent.string() + " does not exist";
  }
  if (o.video_path == kStandardOutput) {
    return "--video: an MP4 video cannot be streamed to standard output; name a file";
  }
  if (!o.vgm_path.empty() &&
      double(o.LastFrame()) / pc::timing::kFrameRate > double(sound::VgmWriter::kMostSeconds)) {
    return "--vgm: a VGM file holds at most " +
           std::to_string(sound::VgmWriter::kMostSeconds / 3600) + " hours of music; the run has " +
           std::to_string(o.LastFrame()) + " frames (lower --frames)";
  }
  if (o.wav_path == kStandardOutput && o.vgm_path == kStandardOutput) {
    return "--wav and --vgm cannot both go to standard output";
  }
  // Each named file is checked on its own and then registered, so that Clash can judge them all
  // together.
  files::RunFiles files;
  for (const auto& [option, path] :
       {std::pair{"--wav", &o.wav_path}, {"--vgm", &o.vgm_path}, {"--video", &o.video_path}}) {
    if (path->empty()) continue;
    if (std::string e = CheckFileTarget(o, option, *path); !e.empty()) return e;
    files.AddOutput(option, *path);
  }
  if (std::string clash = files.Clash(); !clash.empty()) return clash;
  if (!o.video_path.empty() && VideoEncoder::FindFfmpeg().empty()) {
    return "--video needs ffmpeg, which is not installed (on Debian or Ubuntu: "
           "apt-get install ffmpeg)";
  }
  return {};
}

void Check(const std::string& error) {
  if (!error.empty()) throw CaptureFailure{error};
}

// Copies a finished scratch file into an output that is written directly (a device).
void CopyInto(const fs::path& from, files::OutputFile& to) {
  // Copied in 64 KiB pieces until the end of the file or the first write error; the file is closed
  // before the error is thrown.
  std::FILE* file = std::fopen(from.c_str(), "rb");
  if (file == nullptr) throw CaptureFailure{from.string() + ": " + program::SystemError(errno)};
  char bytes[65536];
  size_t n = 0;
  std::string error;
  while (error.empty() && (n = std::fread(bytes, 1, sizeof bytes, file)) > 0) {
    error = to.Write(bytes, n);
  }
  std::fclose(file);
  Check(error);
}

// Everything one run writes.
class Capture {
 public:
  // Progress counts up to the last frame drawn; the video's sound file takes the encoder's sound
  // rate rather than the --wav format.
  explicit Capture(const CaptureOptions& o)
      : o_(o),
        progress_(o.LastFrame(), "frames", "frames/s", o.quiet),
        wav_(o.wav_format),
        video_sound_({VideoEncoder::kSoundRate, false}) {}

  // Opens every named file first: a folder that cannot take one is found before the work.
  void Open() {
    // Opened in the order WAV, VGM, video; the first that fails throws, and the show is never run.
    if (!o_.wav_path.empty()) Check(wav_.Open(o_.wav_path));
    if (!o_.vgm_path.empty()) Check(vgm_out_.Open(o_.vgm_path, true));
    if (o_.video_path.empty()) return;
    Check(video_out_.Open(o_.video_path));
    // ffmpeg takes the sound from a WAV file of the card's output at the AAC track's rate.
    Check(video_sound_.Open(o_.video_path + ".sound.wav"));
    Check(pictures_.Open(o_.video_path + ".pictures.mp4"));
    // The encoder starts on the pictures' temporary file, so pictures can be fed to it one by one
    // while the show runs.
    video_.emplace(VideoEncoder::FindFfmpeg());
    Check(video_->Start(pictures_.temporary()));
  }

  void OnAudio(const int16_t* samples, size_t count) {
    if (!o_.wav_path.empty()) Check(wav_.Write(samples, count));
    if (video_) Check(video_sound_.Write(samples, count));
  }

  void OnChipWrite(int64_t clock, uint8_t reg, uint8_t value) { vgm_.Write(clock, reg, value); }

  void OnPicture(const Picture& picture) {
    const std::string stem =
        (picture.loading ? "loading-" : "frame-") + std::to_string(picture.number);
    // The ternary covers the whole test: loading refreshes are kept only with --loading, show
    // frames only when --png lists them.
    if (picture.loading ? o_.loading : o_.png && o_.png->Contains(picture.number)) {
      Check(files::EncodeIndexedPng(picture.screen, *picture.dac, png_bytes_));
      Stage(stem + ".png", png_bytes_.data(), png_bytes_.size());
    }
    // memory is set only for the frames keep_memory chose, that is the --png frames under
    // --dump-memory.
    if (picture.memory != nullptr) WriteMemory(stem, picture);
    if (video_) {
      // The retrace of the first picture in the video, loading screen included, marks where the
      // video's sound must start.
      if (first_video_retrace_ == 0) first_video_retrace_ = picture.retrace;
      Check(video_->AddPicture(picture.screen, *picture.dac));
    }
    if (!picture.loading) progress_.Update(picture.number);
  }

  // After the run: the sound, the video, then every file under its own name.
  void Close(int64_t chip_samples) {
    progress_.Finish();
    if (!o_.wav_path.empty()) Check(wav_.Finish());
    if (!o_.vgm_path.empty()) {
      // The VGM's length in timer clocks is the count of chip samples times the clocks per sample.
      const std::vector<uint8_t> vgm = vgm_.Finish(chip_samples * pc::timing::kTimerClocksPerSample,
                                                   {"K-ORCHID", "korchid-capture", ""});
      Check(vgm_out_.Write(vgm.data(), vgm.size()));
    }
    if (video_) {
      Check(video_sound_.Finish());
      const fs::path sound = video_sound_.wav().file().temporary();
      // The first video picture's retrace start, in timer clocks, becomes a chip sample index and
      // then, rescaled from the chip's sample rate to the video's, the first sample of the AAC
      // track; llround takes the nearest whole sample.
      const int64_t first_chip_sample =
          pc::timing::RetraceStart(first_video_retrace_) / pc::timing::kTimerClocksPerSample;
      const int64_t first_sample = std::llround(double(first_chip_sample) *
                                                VideoEncoder::kSoundRate / pc::timing::kSampleRate);
      if (!video_out_.temporary().empty()) {
        Check(video_->Finish(sound, first_sample, video_out_.temporary()));
      } else {  // a device: the video is made in a scratch file, then copied there
        files::OutputFile muxed;
        Check(muxed.Open(o_.video_path + ".muxed.mp4"));
        Check(video_->Finish(sound, first_sample, muxed.temporary()));
        CopyInto(muxed.temporary(), video_out_);
      }
    }
    // Counted before the commits: one per staged picture or memory file, plus one each for the
    // WAV, the VGM and the video.
    files_written_ = staged_.size() + (o_.wav_path.empty() ? 0 : 1) +
                     (o_.vgm_path.empty() ? 0 : 1) + (video_ ? 1 : 0);
    // Commits come last of all, so the files take their names only after every one of them is
    // complete.
    Check(staged_.CommitAll());
    if (!o_.wav_path.empty()) Check(wav_.wav().file().Commit());
    if (!o_.vgm_path.empty()) Check(vgm_out_.Commit());
    if (video_) Check(video_out_.Commit());
  }

  size_t files_written() const { return files_written_; }

 private:
  void Stage(const std::string& name, const uint8_t* data, size_t size) {
    std::string error;
    files::OutputFile& file = staged_.Add((o_.out_dir / name).string(), &error);
    Check(error);
    Check(file.Write(data, size));
    Check(file.Finish());
  }

  void WriteMemory(const std::string& stem, const Picture& picture) {
    const FrameMemory& m = *picture.memory;
    Stage(stem + ".height", m.height_field.data(), m.height_field.size());
    Stage(stem + ".back", m.back_buffer.data(), m.back_buffer.size());
    Stage(stem + ".screen", picture.screen, pc::kScreenBytes);
    Stage(stem + ".atlas", m.glyph_atlas.data(), m.glyph_atlas.size());
    Stage(stem + ".dac", picture.dac->data(), picture.dac->size());
  }

  const CaptureOptions& o_;
  files::OutputSet staged_;  // the pictures and memory files
  program::Progress progress_;
  sound::SoundFile wav_;
  sound::SoundFile video_sound_;  // the video's sound, at the AAC track's rate
  sound::VgmWriter vgm_;
  files::OutputFile vgm_out_;
  files::OutputFile pictures_;  // the video's pictures, before the sound joins them
  files::OutputFile video_out_;
  std::optional<VideoEncoder> video_;
  std::vector<uint8_t> png_bytes_;
  int64_t first_video_retrace_ = 0;
  size_t files_written_ = 0;
};

}  // namespace

ExitStatus RunCapture(const CaptureOptions& options, const ShowProgram& program) {
  if (std::string error = Preflight(options); !error.empty()) {
    program::Complain(error);
    return kBadOptions;
  }
  // Installed before the folder is made, so from here on a signal ends the program through the
  // termination handlers.
  program::ExitCleanlyOnSignals();
  std::error_code error;
  // create_directory returns false without an error when the folder already exists, so
  // made_out_dir is true only for a folder this run made, the only kind it removes.
  const bool made_out_dir = fs::create_directory(options.out_dir, error);
  if (error) {
    program::Complain("--out: " + options.out_dir.string() + ": " + error.message());
    return kFailed;
  }
  const int out_dir_slot = made_out_dir ? program::RemoveOnSignal(options.out_dir.c_str()) : -1;
  if (access(options.out_dir.c_str(), W_OK | X_OK) != 0) {
    program::Complain("--out: " + options.out_dir.string() + ": " + program::SystemError(errno));
    if (made_out_dir) fs::remove(options.out_dir, error);
    return kFailed;
  }

  try {
    Capture capture(options);
    capture.Open();
    RecordingPlan plan;
    plan.last_frame = options.LastFrame();
    plan.bios_ticks = options.seed;
    if (!options.vgm_path.empty()) {
      plan.on_chip_write = [&capture](int64_t clock, uint8_t reg, uint8_t value) {
        capture.OnChipWrite(clock, reg, value);
      };
    }
    if (options.dump_memory) {
      // png is set whenever dump_memory is, since CheckCombination refuses --dump-memory without
      // --png.
      plan.keep_memory = [&options](int64_t frame) { return options.png->Contains(frame); };
    }
    const RecordingResult result = RecordShow(
        program, plan, [&capture](const Picture& picture) { capture.OnPicture(picture); },
        [&capture](const int16_t* samples, size_t count) { capture.OnAudio(samples, count); });
    if (result.exit_status != 0) {
      throw CaptureFailure{"the intro stopped with exit status " +
                           std::to_string(result.exit_status)};
    }
    capture.Close(result.samples);
    program::ForgetOnSignal(out_dir_slot);
    const auto count = [](int64_t n, const char* what) {
      return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    // The summary goes where it cannot mix with a WAV on the standard output.
    const bool streamed =
        options.wav_path == kStandardOutput || options.vgm_path == kStandardOutput;
    std::fprintf(streamed ? stderr : stdout, "%s, %s of sound, %s written\n",
                 count(result.frames, "frame").c_str(), count(result.samples, "sample").c_str(),
                 count(int64_t(capture.files_written()), "file").c_str());
    return kDone;
  } catch (const CaptureFailure& failure) {
    program::Complain(failure.message);
    program::ForgetOnSignal(out_dir_slot);
    if (made_out_dir) fs::remove(options.out_dir, error);  // only when still empty
    return failure.status;
  }
}

}  // namespace capture
