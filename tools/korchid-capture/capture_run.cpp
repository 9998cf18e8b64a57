#include "tools/korchid-capture/capture_run.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <optional>
#include <system_error>

#include "host/sound_file.h"
#include "host/vgm_writer.h"
#include "pc/timing.h"
#include "tools/korchid-capture/progress_bar.h"
#include "tools/korchid-capture/staged_files.h"
#include "tools/korchid-capture/video_encoder.h"

namespace capture {
namespace {

namespace fs = std::filesystem;

volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

struct CaptureFailure {
  std::string message;
  ExitStatus status = kFailed;
};

void Complain(const std::string& message) {
  std::fprintf(stderr, "korchid-capture: %s\n", message.c_str());
}

// A file named on the command line must be able to appear where it is named.
std::string CheckFileTarget(const std::string& option, const std::string& path) {
  std::error_code error;
  if (fs::is_directory(path, error)) return option + ": " + path + " is a folder";
  const fs::path folder = fs::absolute(path, error).parent_path();
  if (!fs::is_directory(folder, error)) {
    return option + ": the folder " + folder.string() + " does not exist";
  }
  return {};
}

std::string Preflight(const CaptureOptions& o) {
  if (!o.png && !o.loading && o.wav_path.empty() && o.video_path.empty() && o.vgm_path.empty()) {
    return "nothing to write: give --png, --loading, --wav, --vgm or --video (see --help)";
  }
  std::error_code error;
  if (fs::exists(o.out_dir, error) && !fs::is_directory(o.out_dir, error)) {
    return "--out: " + o.out_dir.string() + " is not a folder";
  }
  const fs::path out_parent = fs::absolute(o.out_dir, error).parent_path();
  if (!fs::exists(o.out_dir, error) && !fs::is_directory(out_parent, error)) {
    return "--out: the folder " + out_parent.string() + " does not exist";
  }
  if (!o.wav_path.empty()) {
    if (std::string e = CheckFileTarget("--wav", o.wav_path); !e.empty()) return e;
  }
  if (!o.vgm_path.empty()) {
    if (std::string e = CheckFileTarget("--vgm", o.vgm_path); !e.empty()) return e;
  }
  if (!o.video_path.empty()) {
    if (std::string e = CheckFileTarget("--video", o.video_path); !e.empty()) return e;
    if (VideoEncoder::FindFfmpeg().empty()) {
      return "--video needs ffmpeg, which is not installed (on Debian or Ubuntu: "
             "apt-get install ffmpeg)";
    }
  }
  return {};
}

void WriteBytes(const fs::path& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  const bool written = file != nullptr && std::fwrite(data, 1, size, file) == size;
  if (file == nullptr || std::fclose(file) != 0 || !written) {
    throw CaptureFailure{path.string() + ": cannot be written"};
  }
}

void Check(const std::string& error) {
  if (!error.empty()) throw CaptureFailure{error};
}

// Everything one run writes.
class Capture {
 public:
  explicit Capture(const CaptureOptions& o) : o_(o), progress_(o.LastFrame()) {}
  ~Capture() { progress_.Finish(); }

  void Open() {
    if (!o_.wav_path.empty()) {
      wav_.emplace(o_.wav_format);
      Check(wav_->Open(staged_.Stage(o_.wav_path).string()));
    }
    if (!o_.video_path.empty()) {
      // The video's sound is the card's output at the rate of its AAC track.
      video_sound_path_ = scratch_.Stage(fs::path(o_.video_path).concat(".wav"));
      video_sound_.emplace(host::SoundFormat{VideoEncoder::kSoundRate, false});
      Check(video_sound_->Open(video_sound_path_.string()));
      video_.emplace(VideoEncoder::FindFfmpeg());
      Check(video_->Start(scratch_.Stage(fs::path(o_.video_path).concat(".pictures.mp4"))));
    }
  }

  void OnAudio(const int16_t* samples, size_t count) {
    if (wav_) wav_->Write(samples, count);
    if (video_sound_) video_sound_->Write(samples, count);
  }

  void OnChipWrite(int64_t clock, uint8_t reg, uint8_t value) { vgm_.Write(clock, reg, value); }

  void OnPicture(const Picture& picture) {
    if (g_interrupted) throw CaptureFailure{"interrupted", kInterrupted};
    const std::string stem =
        (picture.loading ? "loading-" : "frame-") + std::to_string(picture.number);
    if (picture.loading ? o_.loading : o_.png && o_.png->Contains(picture.number)) {
      const fs::path png = staged_.Stage(o_.out_dir / (stem + ".png"));
      Check(host::WriteIndexedPng(png.string(), picture.screen, *picture.dac));
    }
    if (picture.memory != nullptr) WriteMemory(stem, picture);
    if (video_) {
      if (first_video_retrace_ == 0) first_video_retrace_ = picture.retrace;
      Check(video_->AddPicture(picture.screen, *picture.dac));
    }
    if (!picture.loading) progress_.Update(picture.number);
  }

  // After the run: the sound, the video, then every file under its own name.
  void Close(int64_t samples) {
    progress_.Finish();
    if (wav_) Check(wav_->Close());
    if (video_) {
      Check(video_sound_->Close());
      const int64_t first_sample =
          pc::timing::RetraceStart(first_video_retrace_) / pc::timing::kTimerClocksPerSample;
      const auto first_sound_sample =
          std::llround(double(first_sample) * VideoEncoder::kSoundRate / pc::timing::kSampleRate);
      Check(video_->Finish(video_sound_path_, first_sound_sample, staged_.Stage(o_.video_path)));
    }
    if (!o_.vgm_path.empty()) {
      const std::vector<uint8_t> vgm = vgm_.Finish(samples * pc::timing::kTimerClocksPerSample,
                                                   {"K-ORCHID", "korchid-capture", ""});
      WriteBytes(staged_.Stage(o_.vgm_path), vgm.data(), vgm.size());
    }
    files_written_ = staged_.size();
    Check(staged_.CommitAll());
  }

  size_t files_written() const { return files_written_; }

 private:
  void WriteMemory(const std::string& stem, const Picture& picture) {
    const FrameMemory& m = *picture.memory;
    const auto write = [&](const char* suffix, const uint8_t* data, size_t size) {
      WriteBytes(staged_.Stage(o_.out_dir / (stem + suffix)), data, size);
    };
    write(".height", m.height_field.data(), m.height_field.size());
    write(".back", m.back_buffer.data(), m.back_buffer.size());
    write(".screen", picture.screen, kImageBytes);
    write(".atlas", m.glyph_atlas.data(), m.glyph_atlas.size());
    write(".dac", picture.dac->data(), picture.dac->size());
  }

  const CaptureOptions& o_;
  StagedFiles staged_;   // the files the user asked for
  StagedFiles scratch_;  // the video's intermediate files: never committed
  ProgressBar progress_;
  std::optional<host::SoundFile> wav_;
  std::optional<host::SoundFile> video_sound_;
  fs::path video_sound_path_;
  host::VgmWriter vgm_;
  std::optional<VideoEncoder> video_;
  int64_t first_video_retrace_ = 0;
  size_t files_written_ = 0;
};

}  // namespace

ExitStatus RunCapture(const CaptureOptions& options, const ShowProgram& program) {
  if (std::string error = Preflight(options); !error.empty()) {
    Complain(error);
    return kBadOptions;
  }
  std::error_code error;
  const bool made_out_dir = fs::create_directory(options.out_dir, error);
  if (error) {
    Complain("--out: " + options.out_dir.string() + ": " + error.message());
    return kFailed;
  }
  std::signal(SIGINT, &OnInterrupt);
  std::signal(SIGTERM, &OnInterrupt);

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
    const auto count = [](int64_t n, const char* what) {
      return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    std::printf("%s, %s of sound, %s written\n", count(result.frames, "frame").c_str(),
                count(result.samples, "sample").c_str(),
                count(int64_t(capture.files_written()), "file").c_str());
    return kDone;
  } catch (const CaptureFailure& failure) {
    Complain(failure.message);
    if (made_out_dir) fs::remove(options.out_dir, error);  // only when still empty
    return failure.status;
  }
}

}  // namespace capture
