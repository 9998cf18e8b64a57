/*
 * Runs a program on a machine in real time under SDL. RunRealTime initialises SDL, builds the
 * machine and an SdlHost, opens the window and the audio device, and runs the entry until it
 * returns. The program reaches the host through ReadInputStatus. A polling read sleeps until the
 * next retrace edge on the wall clock; at the start of a retrace it shows the mode 13h screen
 * through the DAC and turns SDL events or a terminal Esc into keyboard-latch codes. With no audio
 * device, a clock thread moves the machine's time along. Every time is in timer clocks counted
 * from the host's start_.
 */
#include "host/sdl_host.h"

#include <SDL.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <string>
#include <thread>

#include "host/audio_device.h"
#include "host/crt_scaler.h"
#include "opl2/bus_device.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

// Rows of the PC screen; window heights are whole multiples of it.
constexpr int kHeight = 200;

// SDL scancodes and the set-1 make codes of the same keys on a PC keyboard.
constexpr std::pair<SDL_Scancode, uint8_t> kScanCodes[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
};

// A linear search of kScanCodes. It returns 0 when the key has no PC counterpart, and callers drop
// that key; no entry in the table uses 0.
uint8_t SetOneCode(SDL_Scancode scancode) {
  for (const auto& [sdl, code] : kScanCodes)
    if (sdl == scancode) return code;
  return 0;
}

// Wall-clock time since the host started, in timer clocks, and back.
int64_t ToTimerClocks(Clock::duration elapsed) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  // __int128 keeps the product from overflowing int64 before the division; the result is truncated
  // toward zero.
  return int64_t(__int128(ns) * pc::timing::kChipClockHz / 3'000'000'000);
}

// The inverse of ToTimerClocks, also truncating, so converting a duration there and back can come
// out slightly short.
Clock::duration FromTimerClocks(int64_t clocks) {
  return std::chrono::nanoseconds(
      int64_t(__int128(clocks) * 3'000'000'000 / pc::timing::kChipClockHz));
}

// The terminal in raw mode for the window-less run, so a lone Esc can be read at once.
class RawTerminal {
 public:
  // When stdin is not a terminal or its settings can't be read, active_ stays false: the terminal
  // is left alone and EscPressed reports nothing. Clearing ICANON hands bytes over without waiting
  // for Enter, clearing ECHO keeps them off the screen, and VMIN=VTIME=0 makes read return 0 at
  // once when nothing is pending.
  RawTerminal() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  // Puts back the settings saved before raw mode, and only if raw mode was actually set.
  ~RawTerminal() {
    if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  // Drains the pending bytes in chunks of 64 and reports whether any of them was the Esc byte
  // 0x1B. The loop ends when read returns 0, meaning nothing is left, or an error.
  bool EscPressed() {
    if (!active_) return false;
    unsigned char bytes[64];
    bool esc = false;
    for (ssize_t n; (n = read(STDIN_FILENO, bytes, sizeof bytes)) > 0;)
      esc = esc || std::find(bytes, bytes + n, 0x1B) != bytes + n;
    return esc;
  }

 private:
  termios saved_{};
  bool active_ = false;
};

class SdlHost final : public pc::Host {
 public:
  SdlHost(pc::Machine& machine, const RealTimeOptions& options)
      : machine_(machine), options_(options), start_(Clock::now()) {}

  // StopClock comes first, so the clock thread no longer renders into the machine while the rest
  // is torn down. SDL_FreeSurface accepts a null staging_.
  ~SdlHost() override {
    StopClock();
    audio_.Close();
    SDL_FreeSurface(staging_);
    if (window_) SDL_DestroyWindow(window_);
  }

  bool OpenWindow() {
    // Without a real display there is no GPU either: a software OpenGL behind the window's
    // surface would cost far more than the plain copy it does.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy")
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_DisplayMode display{};
    // The height is the largest whole multiple of 200 rows within 85% of the desktop height, held
    // to 1–6 multiples, or 800 when the desktop is unknown. For example, a 1080-pixel desktop
    // gives 918/200 = 4, so the window is 800 high and 1066 wide.
    int height = 800;
    if (SDL_GetDesktopDisplayMode(0, &display) == 0 && display.h > 0)
      height = std::clamp(display.h * 85 / 100 / kHeight, 1, 6) * kHeight;
    window_ =
        SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         height * 4 / 3, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return false;
    // Draws a frame at once, so the new window is not empty until the first retrace.
    ShowScreen();
    return true;
  }

  // Returns false when there is no sound device.
  bool OpenAudio(opl2::BusDevice& chip) { return audio_.Open(machine_, chip, nullptr).empty(); }

  // Without sound the timer interrupts still come, from a thread on the monotonic clock.
  void StartClock() {
    // Each pass renders, with no buffer, the samples the wall clock has passed beyond those
    // already rendered, which lets the machine's timer interrupts fall due. It then sleeps until
    // 50 µs after the next interrupt or at most 100 ms, whichever comes first. For example, with
    // the next interrupt 3 ms away it wakes in about 3.05 ms.
    clock_thread_ = std::thread([this] {
      // The lock is held while rendering and released only inside wait_until, so StopClock's flag
      // change waits for a pass to finish.
      std::unique_lock lock(clock_mutex_);
      while (!stop_clock_) {
        const int64_t now = ToTimerClocks(Clock::now() - start_);
        const int64_t due = now / pc::timing::kTimerClocksPerSample - machine_.samples_rendered();
        if (due > 0) machine_.RenderAudio(nullptr, size_t(due));
        const int64_t next = machine_.next_timer_interrupt_clock();
        const auto wake = std::min(start_ + FromTimerClocks(next) + std::chrono::microseconds(50),
                                   Clock::now() + std::chrono::milliseconds(100));
        clock_wake_.wait_until(lock, wake);
      }
    });
  }

  // Does nothing if the clock never started or was already joined, so both RunRealTime and the
  // destructor may call it.
  void StopClock() {
    if (!clock_thread_.joinable()) return;
    {
      std::lock_guard lock(clock_mutex_);
      stop_clock_ = true;
    }
    clock_wake_.notify_all();
    clock_thread_.join();
  }

  void CloseAudio() { audio_.Close(); }

  // When not polling, it answers for the present moment. When polling, it sleeps until the next
  // retrace edge and answers for that edge, so a program waiting on the bit keeps pace with the
  // wall clock. At the start of a retrace, the frame is shown and input is read.
  uint8_t ReadInputStatus(bool polling) override {
    const int64_t now = ToTimerClocks(Clock::now() - start_);
    // The low bit is set together with the retrace bit; outside retrace both are 0.
    if (!polling) return pc::timing::InRetrace(now) ? uint8_t(pc::kRetraceBit | 1) : uint8_t(0);
    const int64_t edge = pc::timing::NextRetraceEdge(now);
    std::this_thread::sleep_until(start_ + FromTimerClocks(edge));
    const bool retrace = pc::timing::InRetrace(edge);
    if (retrace) Refresh();
    return retrace ? uint8_t(pc::kRetraceBit | 1) : uint8_t(0);
  }

  // A mode change redraws at once; outside mode 13h ShowScreen draws a blank screen.
  void VideoModeSet(uint8_t) override {
    if (window_) ShowScreen();
  }

 private:
  // Start of a vertical retrace: show the frame that was just scanned and read the keys.
  void Refresh() {
    if (window_) ShowScreen();
    PumpEvents();
    // PumpEvents still runs without a window so that SDL_QUIT arrives; keys then come only from
    // the terminal's Esc.
    if (!window_ && terminal_.EscPressed()) machine_.SetKeyboardLatch(pc::kScanEscPress);
  }

  void PumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) {
        // Closing the window, Ctrl+C or SIGTERM: an Esc press, so the program shuts down.
        machine_.SetKeyboardLatch(pc::kScanEscPress);
      } else if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
        const SDL_Scancode key = event.key.keysym.scancode;
        const bool down = event.type == SDL_KEYDOWN;
        const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
        // Fullscreen toggles on the press only. Releases are not caught here and go on down the
        // chain.
        if (down && (key == SDL_SCANCODE_F11 || (alt && key == SDL_SCANCODE_RETURN))) {
          const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
          SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else if (key == SDL_SCANCODE_F12) {
          // Only the first press, not auto-repeat, takes a screenshot, and only when a callback
          // was given.
          if (down && event.key.repeat == 0 && options_.on_screenshot)
            options_.on_screenshot(machine_);
        } else if (const uint8_t code = SetOneCode(key); code != 0) {
          // A release is the make code with bit 7 set: Esc up is 0x01 | 0x80 = 0x81.
          machine_.SetKeyboardLatch(down ? code : uint8_t(code | 0x80));
        }
      }
    }
  }

  // The screen through the DAC into the window at 4:3, scaled on the processor straight
  // into the window's surface.
  void ShowScreen() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    // With no surface or an empty one, there is nothing to draw into.
    if (!surface || surface->w <= 0 || surface->h <= 0) return;
    const CrtScaler::Rect dest = CrtScaler::Fit(surface->w, surface->h);
    if (dest.w <= 0 || dest.h <= 0) return;
    // Pixels are written straight into the surface only for these two 4-byte layouts; any other
    // layout goes through staging and SDL's conversion.
    const bool direct = surface->format->BytesPerPixel == 4 &&
                        (surface->format->format == SDL_PIXELFORMAT_RGB888 ||
                         surface->format->format == SDL_PIXELFORMAT_ARGB8888);
    // Borders are painted black only when the surface or its size changes, since every later frame
    // rewrites just the dest rectangle.
    if (surface != last_surface_ || surface->w != last_w_ || surface->h != last_h_) {
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));  // the borders
      last_surface_ = surface;
      last_w_ = surface->w;
      last_h_ = surface->h;
    }
    // Outside mode 13h the picture is a segment of zeros, shown through the DAC.
    static const std::array<uint8_t, pc::Machine::kSegmentSize> kBlank{};
    const uint8_t* screen = machine_.video_mode() == 0x13 ? machine_.screen() : kBlank.data();
    if (direct) {
      if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
      // The byte offset of the rectangle's top-left pixel: dest.y rows of pitch bytes, plus 4
      // bytes per column.
      auto* origin = static_cast<uint8_t*>(surface->pixels) + dest.y * surface->pitch + dest.x * 4;
      scaler_.Scale(screen, machine_.dac(), reinterpret_cast<uint32_t*>(origin), dest.w, dest.h,
                    surface->pitch);
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
      ShowThroughStaging(surface, screen, dest.x, dest.y, dest.w, dest.h);
    }
    // Pushes the surface to the screen once per call, on either path.
    SDL_UpdateWindowSurface(window_);
  }

  // Another pixel layout: scale into our own surface and let SDL convert it.
  void ShowThroughStaging(SDL_Surface* surface, const uint8_t* screen, int x, int y, int w, int h) {
    // The staging surface is reallocated only when the fitted size changes, as on a window resize.
    // If allocation fails, staging_ is left null, this frame is not drawn, and the next call tries
    // again.
    if (!staging_ || staging_->w != w || staging_->h != h) {
      SDL_FreeSurface(staging_);
      staging_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (!staging_) return;
    }
    scaler_.Scale(screen, machine_.dac(), static_cast<uint32_t*>(staging_->pixels), w, h,
                  staging_->pitch);
    SDL_Rect target{x, y, w, h};
    // SDL converts from ARGB8888 to the window's layout during the blit.
    SDL_BlitSurface(staging_, nullptr, surface, &target);
  }

  pc::Machine& machine_;
  // A reference, so the caller's options must outlive the host, as RunRealTime's do.
  const RealTimeOptions& options_;
  // The zero point of every timer-clock time the host computes.
  const Clock::time_point start_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* staging_ = nullptr;
  // The surface and size last painted black; a change in any of them makes ShowScreen paint the
  // borders again.
  SDL_Surface* last_surface_ = nullptr;
  int last_w_ = 0, last_h_ = 0;
  CrtScaler scaler_;
  AudioDevice audio_;
  RawTerminal terminal_;

  std::thread clock_thread_;
  std::mutex clock_mutex_;
  std::condition_variable clock_wake_;
  // Read and written only under clock_mutex_, so the thread's check and StopClock's set can't
  // interleave and the notify is not lost.
  bool stop_clock_ = false;
};

// Seconds since midnight of the local time, as BIOS ticks.
uint32_t TicksSinceMidnight() {
  // Only hours, minutes and seconds count, so the value starts again from 0 at each local
  // midnight. For example, 00:00:10 gives 10·1193180/65536 = 182 ticks.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const uint64_t seconds =
      uint64_t(local.tm_hour) * 3600 + uint64_t(local.tm_min) * 60 + uint64_t(local.tm_sec);
  return uint32_t(seconds * 1193180 / 65536);
}

}  // namespace

int RunRealTime(void (*entry)(), const RealTimeOptions& options) {
  // Events are initialised even without a window, so SDL_QUIT still reaches PumpEvents.
  if (SDL_Init(options.window ? SDL_INIT_VIDEO | SDL_INIT_EVENTS : SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "%s: no display to open a window on (%s)\n", options.title.c_str(),
                 SDL_GetError());
    return 1;
  }
  // With no display SDL falls back to its offscreen driver on its own; only a driver the
  // user asked for by name (as the tests do) may show the intro where nobody sees it.
  if (options.window && SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr) {
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy") {
      std::fprintf(stderr, "%s: no display to open a window on (set DISPLAY or WAYLAND_DISPLAY)\n",
                   options.title.c_str());
      SDL_Quit();
      return 1;
    }
  }
  // Stays 1 unless the program runs.
  int status = 1;
  {
    pc::Machine machine;
    machine.MakeCurrent();
    // The BIOS time of day starts from the local clock.
    machine.SetBiosTicks(TicksSinceMidnight());
    SdlHost host(machine, options);
    if (options.window && !host.OpenWindow()) {
      std::fprintf(stderr, "%s: cannot open a window (%s)\n", options.title.c_str(),
                   SDL_GetError());
      SDL_Quit();
      return 1;
    }
    // The host is attached only after the window opened, so a failed window returns before the
    // machine ever refers to it.
    machine.SetHost(&host);
    opl2::BusDevice chip;
    const bool sound = host.OpenAudio(chip);
    // With sound, the audio callback delivers the timer interrupts; without it, the clock thread
    // does.
    if (!sound) host.StartClock();
    status = pc::RunProgram(entry);
    // Audio and the clock stop before the FM chip and the host are detached, so neither calls into
    // the machine while it changes.
    host.CloseAudio();
    host.StopClock();
    machine.AttachFm(nullptr);
    machine.SetHost(nullptr);
  }
  SDL_Quit();
  return status;
}

}  // namespace host
