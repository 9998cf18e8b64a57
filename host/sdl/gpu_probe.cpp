/*
 * Answers whether a GPU stands behind SDL's accelerated renderer without loading a graphics driver
 * into this process: ProbeGpu forks, the child starts SDL video, makes a hidden 1 x 1 window and
 * renderer, describes it and writes one line into a pipe, and the parent reads that line with a
 * time limit, then kills and reaps the child. DescribeRenderer names a renderer, adding the OpenGL
 * renderer string for OpenGL back ends, and decides whether it is hardware, both for the child and
 * for callers that already made a renderer.
 */
#include "host/sdl/gpu_probe.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string_view>

#include "host/sdl/quiet_stderr.h"

namespace host {
namespace {

// glGetString(GL_RENDERER), reached through SDL so that nothing links OpenGL itself.
constexpr unsigned kGlRenderer = 0x1F01;
using GlGetString = const unsigned char* (*)(unsigned);

std::string GlRendererName() {
  const auto get = reinterpret_cast<GlGetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = get != nullptr ? get(kGlRenderer) : nullptr;
  return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

// OpenGL that the processor draws: it scales slower than our own scaler does.
constexpr std::array<std::string_view, 4> kSoftwareRasterisers = {"llvmpipe", "softpipe", "swrast",
                                                                  "Software"};

bool IsSoftwareRasteriser(const std::string& gl_renderer) {
  for (const std::string_view name : kSoftwareRasterisers)
    if (gl_renderer.find(name) != std::string::npos) return true;
  return false;
}

// Time limit, in milliseconds, for each wait on the pipe.
constexpr int kProbeTimeoutMs = 5000;

// In the child: one line, "1 NAME" for a GPU, "0 NAME" for none.
[[noreturn]] void ProbeAndReport(int out) {
  const QuietStderr quiet;
  // Kept when SDL video cannot start.
  std::string line = "0 no display";
  if (SDL_Init(SDL_INIT_VIDEO) == 0) {
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer =
        window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    const GpuProbe probe = renderer != nullptr ? DescribeRenderer(renderer)
                                               : GpuProbe{false, "no accelerated renderer"};
    // The flag character, a space, then the name, as ProbeGpu splits it.
    line = (probe.hardware ? "1 " : "0 ") + probe.name;
  }
  const ssize_t written = write(out, line.data(), line.size());
  // The exit status is 1 when the line was not written whole; the parent reaps without looking at
  // it.
  _exit(written == ssize_t(line.size()) ? 0 : 1);  // no clean-up: the parent's X11 state
}

}  // namespace

GpuProbe DescribeRenderer(SDL_Renderer* renderer) {
  GpuProbe probe;
  SDL_RendererInfo info{};
  // A failed query gives no hardware and SDL's error as the name.
  if (SDL_GetRendererInfo(renderer, &info) != 0) return {false, SDL_GetError()};
  probe.name = info.name != nullptr ? info.name : "?";
  const std::string gl_name = probe.name.starts_with("opengl") ? GlRendererName() : "";
  if (!gl_name.empty()) probe.name += " (" + gl_name + ")";
  // Hardware only when SDL flags acceleration, the back end is not SDL's software renderer and the
  // OpenGL name contains no listed rasteriser.
  probe.hardware = (info.flags & SDL_RENDERER_ACCELERATED) != 0 && probe.name != "software" &&
                   !IsSoftwareRasteriser(gl_name);
  return probe;
}

GpuProbe ProbeGpu() {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {false, "cannot ask (no pipe)"};
  const pid_t child = fork();
  // ProbeAndReport does not return, so the child never runs the parent's code below.
  if (child == 0) {
    close(pipe_ends[0]);
    ProbeAndReport(pipe_ends[1]);
  }
  // The parent's copy of the write end is closed so that read sees end-of-file once the child has
  // exited.
  close(pipe_ends[1]);
  if (child < 0) {
    close(pipe_ends[0]);
    return {false, "cannot ask (no process)"};
  }
  std::string line;
  pollfd ready{pipe_ends[0], POLLIN, 0};
  char buffer[256];
  // Reads until end-of-file, an error, or a wait of kProbeTimeoutMs with nothing to read.
  while (poll(&ready, 1, kProbeTimeoutMs) > 0) {
    const ssize_t n = read(pipe_ends[0], buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, size_t(n));
  }
  close(pipe_ends[0]);
  kill(child, SIGKILL);  // gone already, unless it hung
  // Reaps the child so that no zombie is left.
  waitpid(child, nullptr, 0);
  // Fewer than two characters cannot hold the flag and its space.
  if (line.size() < 2) return {false, "no answer from the graphics driver"};
  // For example, "0 no display" gives no hardware and the name "no display".
  return {line[0] == '1', line.substr(2)};
}

}  // namespace host
