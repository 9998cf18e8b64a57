/*
 * Runs ffmpeg twice as child processes. Start spawns an encoder that reads raw RGB pictures from a
 * pipe, and AddPicture converts each indexed screen through the palette and writes it. Finish
 * closes the pipe, waits for the encoder, then spawns a second ffmpeg that copies the pictures and
 * adds the trimmed sound. Both children write their errors to one non-blocking pipe that Failed
 * drains to explain a failure.
 */
#include "tools/korchid-capture/video_encoder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <sstream>
#include <system_error>

#include "files/output_file.h"
#include "pc/timing.h"
#include "program/messages.h"
#include "program/termination.h"

extern char** environ;

namespace capture {
namespace {

// ffmpeg scale filter: enlarges with nearest-neighbour sampling, then converts to the 4:2:0 layout
// libx264 is given.
constexpr const char* kPictureFilter = "scale=1600:1200:flags=neighbor,format=yuv420p";

// Starts the program with the given arguments; its standard input is stdin_fd when that is
// not -1, its error output is log_fd. Returns the process id, or -1.
pid_t Spawn(const std::vector<std::string>& args, int stdin_fd, int close_fd, int log_fd) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // posix_spawn takes non-const pointers; the strings in args outlive the call.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdin_fd != -1) {
    posix_spawn_file_actions_adddup2(&actions, stdin_fd, STDIN_FILENO);
    // The duplicate on standard input stays open; the original descriptor is closed in the child.
    posix_spawn_file_actions_addclose(&actions, stdin_fd);
  }
  // The child must not keep the pipe's write end, or ffmpeg would never see end of input when this
  // process closes its copy.
  if (close_fd != -1) posix_spawn_file_actions_addclose(&actions, close_fd);
  if (log_fd != -1) posix_spawn_file_actions_adddup2(&actions, log_fd, STDERR_FILENO);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so args[0] must be a path, such as the one FindFfmpeg
  // returns.
  const int status = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (status != 0) return -1;
  program::StopOnSignal(pid);  // a signal that ends the capture ends it first
  return pid;
}

// Waits for the process: an empty string when it exited with status 0, else how it ended.
std::string WaitFor(pid_t pid) {
  int status = 0;
  pid_t waited = -1;
  // Retries when a signal interrupts the wait.
  while ((waited = waitpid(pid, &status, 0)) == -1 && errno == EINTR) {
  }
  // The child has been reaped, so the signal handler must no longer target its pid.
  program::ForgetChildOnSignal(pid);
  if (waited == -1) return program::SystemError(errno);
  if (WIFEXITED(status)) {
    // For example, ffmpeg exiting with 1 gives "exit status 1".
    return WEXITSTATUS(status) == 0 ? "" : "exit status " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// The first line of what ffmpeg said: the cause, where later lines tell the consequences.
std::string FirstLine(const std::string& said) {
  const size_t start = said.find_first_not_of("\r\n");
  if (start == std::string::npos) return {};
  // For example, "\nError opening output\nConversion failed\n" gives "Error opening output"; with
  // no line break after start, the whole rest is taken.
  return said.substr(start, said.find_first_of("\r\n", start) - start);
}

}  // namespace

std::string VideoEncoder::FindFfmpeg() {
  // Empty PATH entries are skipped; the first folder holding an executable ffmpeg wins, and an
  // unset PATH finds none.
  const char* path = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe): no thread sets it
  std::stringstream folders(path != nullptr ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    std::string candidate = folder + "/ffmpeg";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

std::string VideoEncoder::FrameRate() {
  // Timer clocks a second over timer clocks a frame: (kChipClockHz / 3) / (num / den).
  const int64_t num = pc::timing::kChipClockHz * pc::timing::kFrameClocksDen;
  const int64_t den = 3 * pc::timing::kFrameClocksNum;
  // Reduces the fraction: a num of 12 and a den of 8 have a gcd of 4 and give "3/2".
  const int64_t common = std::gcd(num, den);
  return std::to_string(num / common) + "/" + std::to_string(den / common);
}

std::string VideoEncoder::Failed(const std::string& what, const std::string& end) {
  // ffmpeg says little at -loglevel error: what it said waits in the pipe.
  char bytes[4096];
  ssize_t n = 0;
  while ((n = read(log_read_, bytes, sizeof bytes)) > 0) said_.append(bytes, size_t(n));
  const std::string cause = FirstLine(said_);
  return what + " (" + end + ")" + (cause.empty() ? "" : ": " + cause);
}

std::string VideoEncoder::OpenLog() {
  int fds[2];
  // Both ends are close-on-exec; a child gets the write end only through Spawn's dup2 onto its
  // error output.
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return "pipe: " + program::SystemError(errno);
  log_read_ = fds[0];
  log_write_ = fds[1];  // never blocks ffmpeg: what does not fit is lost
  return {};
}

VideoEncoder::~VideoEncoder() {
  // Closing the picture pipe first lets an encoder that is still reading see end of input; SIGTERM
  // then ends it and WaitFor reaps it.
  if (pipe_ != -1) close(pipe_);
  if (log_read_ != -1) close(log_read_);
  if (log_write_ != -1) close(log_write_);
  if (encoder_ != -1) {
    kill(encoder_, SIGTERM);
    WaitFor(encoder_);
  }
}

std::string VideoEncoder::Start(const std::filesystem::path& pictures_path) {
  pictures_path_ = pictures_path;
  if (std::string error = OpenLog(); !error.empty()) return error;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return "pipe: " + std::generic_category().message(errno);
  // Ignores SIGPIPE for the whole process.
  signal(SIGPIPE, SIG_IGN);  // an encoder that dies shows as a failed write instead
  // clang-format off
  encoder_ = Spawn({ffmpeg_, "-hide_banner", "-loglevel", "error", "-y",
                    "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", "320x200",
                    "-framerate", FrameRate(), "-i", "pipe:0",
                    "-vf", kPictureFilter, "-c:v", "libx264", "-preset", "ultrafast", "-crf", "18",
                    "-an", "-f", "mp4", pictures_path.string()},
                   fds[0], fds[1], log_write_);
  // clang-format on
  close(fds[0]);
  // Kept even when the spawn failed, so the destructor closes it.
  pipe_ = fds[1];
  if (encoder_ == -1) return ffmpeg_ + ": cannot be started";
  // Three bytes, red, green and blue, per screen byte, as rgb24 expects.
  rgb_.resize(pc::kScreenBytes * 3);
  return {};
}

std::string VideoEncoder::AddPicture(const uint8_t* screen, const pc::Dac& dac) {
  uint8_t colours[768];
  // 768 levels make 256 colours of three levels each; each level is widened before use.
  for (int i = 0; i < 768; ++i) colours[i] = pc::WidenDacLevel(dac[i]);
  for (size_t i = 0; i < pc::kScreenBytes; ++i)
    std::memcpy(&rgb_[i * 3], &colours[screen[i] * 3], 3);
  if (!files::WriteAll(pipe_, rgb_.data(), rgb_.size())) {
    // errno is saved before close and WaitFor can change it.
    const std::string error = program::SystemError(errno);
    close(pipe_);
    pipe_ = -1;
    const pid_t encoder = encoder_;
    // Cleared before waiting so the destructor does not signal or wait on a reaped pid; the
    // encoder's own end, when known, is preferred over the write error.
    encoder_ = -1;
    const std::string end = WaitFor(encoder);
    return Failed("ffmpeg stopped taking pictures", end.empty() ? error : end);
  }
  return {};
}

std::string VideoEncoder::EndPictures() {
  // Closing the pipe is ffmpeg's end of input; it then finishes the file and exits.
  close(pipe_);
  pipe_ = -1;
  const pid_t encoder = encoder_;
  encoder_ = -1;
  const std::string end = WaitFor(encoder);
  return end.empty() ? "" : Failed("ffmpeg failed to encode the pictures", end);
}

std::string VideoEncoder::Finish(const std::filesystem::path& wav_path, int64_t first_sample,
                                 const std::filesystem::path& video_path) {
  if (std::string error = EndPictures(); !error.empty()) return error;
  // Drops the first first_sample samples, for example 4800 samples or a tenth of a second at 48000
  // Hz, then restarts the timestamps at zero so sound and first picture line up.
  const std::string cut =
      "atrim=start_sample=" + std::to_string(first_sample) + ",asetpts=PTS-STARTPTS";
  // clang-format off
  const pid_t muxer = Spawn({ffmpeg_, "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                             "-i", pictures_path_.string(), "-i", wav_path.string(),
                             "-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy",
                             "-af", cut, "-c:a", "aac", "-b:a", "192k", "-ar", std::to_string(kSoundRate),
                             "-movflags", "+faststart", "-f", "mp4", video_path.string()},
                            -1, -1, log_write_);
  // clang-format on
  if (muxer == -1) return ffmpeg_ + ": cannot be started";
  // The pictures are copied without re-encoding; only the sound is encoded.
  const std::string end = WaitFor(muxer);
  return end.empty() ? "" : Failed("ffmpeg failed to join the sound to the pictures", end);
}

}  // namespace capture
