#include "host/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <string>
#include <thread>

#include "host/sdl/audio_device.h"
#include "host/sdl/quiet_stderr.h"
#include "host/sdl/stop_signal.h"
#include "host/sdl/wall_clock.h"
#include "host/time_of_day.h"
#include "sound/sound_controls.h"
#include "soundcard/bus_device.h"

namespace host {
namespace {

constexpr auto kPointerIdle = std::chrono::seconds(2);
constexpr int kVolumeStep = 10;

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

uint8_t SetOneCode(SDL_Scancode scancode) {
  for (const auto& [sdl, code] : kScanCodes)
    if (sdl == scancode) return code;
  return 0;
}

// The keys the host keeps for itself; the program never sees them.
enum class HostKey { kNone, kPause, kVolumeUp, kVolumeDown, kMute, kFullscreen, kScreenshot };

constexpr std::pair<SDL_Scancode, HostKey> kHostKeys[] = {
    {SDL_SCANCODE_PAUSE, HostKey::kPause},      {SDL_SCANCODE_P, HostKey::kPause},
    {SDL_SCANCODE_EQUALS, HostKey::kVolumeUp},  {SDL_SCANCODE_KP_PLUS, HostKey::kVolumeUp},
    {SDL_SCANCODE_MINUS, HostKey::kVolumeDown}, {SDL_SCANCODE_KP_MINUS, HostKey::kVolumeDown},
    {SDL_SCANCODE_M, HostKey::kMute},           {SDL_SCANCODE_F11, HostKey::kFullscreen},
    {SDL_SCANCODE_F12, HostKey::kScreenshot},
};

HostKey HostKeyOf(const SDL_Keysym& key) {
  if (key.scancode == SDL_SCANCODE_RETURN && (key.mod & KMOD_ALT) != 0) return HostKey::kFullscreen;
  for (const auto& [sdl, action] : kHostKeys)
    if (sdl == key.scancode) return action;
  return HostKey::kNone;
}

class SdlHost final : public pc::Host {
 public:
  SdlHost(pc::Machine& machine, const RealTimeOptions& options, GpuProbe gpu)
      : machine_(machine),
        options_(options),
        gpu_(std::move(gpu)),
        start_(Clock::now()),
        volume_(std::clamp(options.volume, 0, 100)),
        muted_(options.mute) {
    UpdateGain();
  }

  ~SdlHost() override {
    StopClock();
    audio_.Close();
    presenter_.reset();
    if (icon_) SDL_FreeSurface(icon_);
    if (window_) SDL_DestroyWindow(window_);
  }
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  bool OpenWindow() {
    int w = options_.window_w, h = options_.window_h;
    if (w <= 0 || h <= 0) {
      SDL_DisplayMode display{};
      h = 800;
      if (SDL_GetDesktopDisplayMode(0, &display) == 0 && display.h > 0)
        h = std::clamp(display.h * 85 / 100 / pc::kScreenHeight, 1, 6) * pc::kScreenHeight;
      w = h * 4 / 3;
    }
    windowed_w_ = opened_w_ = w;
    windowed_h_ = opened_h_ = h;
    window_ =
        SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                         h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return false;
    if (options_.icon_size > 0 &&
        options_.icon.size() == size_t(options_.icon_size) * size_t(options_.icon_size)) {
      icon_ = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(options_.icon.data()),
                                                 options_.icon_size, options_.icon_size, 32,
                                                 options_.icon_size * 4, SDL_PIXELFORMAT_ARGB8888);
      if (icon_) SDL_SetWindowIcon(window_, icon_);
    }
    PresenterChoice choice = ChoosePresenter(window_, options_.present, gpu_, options_.look);
    presenter_ = std::move(choice.presenter);
    if (options_.verbose)
      std::fprintf(stderr, "%s: %s\n", options_.program.c_str(), choice.description.c_str());
    if (options_.fullscreen) SetFullscreen(true);
    ShowScreen();
    return true;
  }

  // Opens the sound device (resampled to its rate when it runs at another). Without one says
  // so in one line and returns false; the sound libraries' own complaints on the way are
  // kept off the terminal.
  bool OpenAudio(soundcard::BusDevice& chip) {
    std::string reason;
    {
      const QuietStderr quiet;
      reason = audio_.Open(machine_, chip, &controls_);
    }
    if (reason.empty()) return true;
    std::fprintf(stderr, "%s: no sound device (%s); running silent\n", options_.program.c_str(),
                 reason.c_str());
    return false;
  }

  // Without sound the timer interrupts still come, from a thread on the monotonic clock.
  void StartClock() {
    clock_thread_ = std::thread([this] {
      std::unique_lock lock(clock_mutex_);
      while (!stop_clock_) {
        if (!paused_) {
          const int64_t now = MachineClock();
          const int64_t due = now / pc::timing::kTimerClocksPerSample - machine_.samples_rendered();
          if (due > 0) machine_.RenderAudio(nullptr, size_t(due));
        }
        const int64_t next = machine_.next_timer_interrupt_clock();
        const auto wake =
            std::min(MachineStart() + FromTimerClocks(next) + std::chrono::microseconds(50),
                     Clock::now() + std::chrono::milliseconds(100));
        clock_wake_.wait_until(lock, wake);
      }
    });
  }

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

  uint8_t ReadInputStatus(bool polling) override {
    const int64_t now = MachineClock();
    if (!polling) return pc::InputStatusAt(now);
    const int64_t edge = pc::timing::NextRetraceEdge(now);
    std::this_thread::sleep_until(MachineStart() + FromTimerClocks(edge));
    if (pc::timing::InRetrace(edge)) Refresh();
    return pc::InputStatusAt(edge);
  }

  void VideoModeSet(uint8_t) override {
    if (window_) ShowScreen();
  }

  RealTimeResult Result() {
    if (window_ && !fullscreen_) SDL_GetWindowSize(window_, &windowed_w_, &windowed_h_);
    RealTimeResult result;
    result.fullscreen = fullscreen_;
    result.window_w = windowed_w_;
    result.window_h = windowed_h_;
    result.resized = windowed_w_ != opened_w_ || windowed_h_ != opened_h_;
    return result;
  }

 private:
  // The machine's time stands still while paused: its power-on moment moves on by every pause.
  Clock::time_point MachineStart() const {
    return start_ + std::chrono::nanoseconds(paused_ns_.load());
  }
  int64_t MachineClock() const { return ToTimerClocks(Clock::now() - MachineStart()); }

  // The volume as the ear hears it: the square of the percentage.
  void UpdateGain() {
    controls_.volume_percent = volume_ * volume_ / sound::SoundControls::kFullVolume;
    controls_.muted = muted_;
  }

  // Start of a vertical retrace: show the frame that was just scanned and read the keys.
  void Refresh() {
    if (window_) ShowScreen();
    PumpEvents();
    if (pause_requested_) WhilePaused();
  }

  void PumpEvents() {
    if (StopSignal() != 0) machine_.SetKeyboardLatch(pc::kScanEscPress);
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
    UpdatePointer();
  }

  void HandleEvent(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
      // Closing the window: an Esc press, so the program shuts down.
      machine_.SetKeyboardLatch(pc::kScanEscPress);
      pause_requested_ = false;
    } else if (event.type == SDL_MOUSEMOTION) {
      last_motion_ = Clock::now();
    } else if (event.type == SDL_WINDOWEVENT) {
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        repaint_ = true;
    } else if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
      const bool down = event.type == SDL_KEYDOWN;
      const HostKey action = HostKeyOf(event.key.keysym);
      if (action != HostKey::kNone) {
        if (down) HostKeyPressed(action, event.key);
      } else if (const uint8_t code = SetOneCode(event.key.keysym.scancode); code != 0) {
        if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) pause_requested_ = false;
        machine_.SetKeyboardLatch(down ? code : uint8_t(code | 0x80));
      }
    }
  }

  void HostKeyPressed(HostKey action, const SDL_KeyboardEvent& key) {
    switch (action) {
      case HostKey::kPause:
        if (key.repeat == 0) pause_requested_ = !pause_requested_;
        break;
      case HostKey::kVolumeUp:
      case HostKey::kVolumeDown:
        volume_ = std::clamp(volume_ + (action == HostKey::kVolumeUp ? kVolumeStep : -kVolumeStep),
                             0, 100);
        muted_ = false;
        UpdateGain();
        ShowState();
        break;
      case HostKey::kMute:
        if (key.repeat != 0) break;
        muted_ = !muted_;
        UpdateGain();
        ShowState();
        break;
      case HostKey::kFullscreen:
        if (key.repeat == 0) SetFullscreen(!fullscreen_);
        break;
      case HostKey::kScreenshot:
        if (key.repeat == 0 && options_.on_screenshot)
          options_.on_screenshot(machine_, (key.keysym.mod & KMOD_SHIFT) != 0);
        break;
      case HostKey::kNone:
        break;
    }
  }

  // Fullscreen on the window's display. Without a window manager nobody would move or size
  // the window for it (SDL only changes its own idea of the size, and the picture would come
  // out cropped and off-centre), so the window first covers the display itself; on the way
  // back it gets its old place and size again.
  void SetFullscreen(bool on) {
    if (!window_ || on == fullscreen_) return;
    if (on) {
      SDL_GetWindowPosition(window_, &windowed_x_, &windowed_y_);
      SDL_GetWindowSize(window_, &windowed_w_, &windowed_h_);
      SDL_Rect bounds{};
      const int display = SDL_GetWindowDisplayIndex(window_);
      if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) == 0) {
        SDL_SetWindowPosition(window_, bounds.x, bounds.y);
        SDL_SetWindowSize(window_, bounds.w, bounds.h);
      }
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
      SDL_SetWindowFullscreen(window_, 0);
      SDL_SetWindowSize(window_, windowed_w_, windowed_h_);
      SDL_SetWindowPosition(window_, windowed_x_, windowed_y_);
    }
    fullscreen_ = on;
    repaint_ = true;
    UpdatePointer();
  }

  // The pointer would stand over the picture: hidden in fullscreen and when it rests.
  void UpdatePointer() {
    if (!window_) return;
    const bool hide = fullscreen_ || Clock::now() - last_motion_ > kPointerIdle;
    if (hide == pointer_hidden_) return;
    SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
    pointer_hidden_ = hide;
  }

  // The volume, mute and pause, in the window's title.
  void ShowState() {
    if (!window_) return;
    std::string title = options_.title;
    if (pause_requested_) title += " - paused";
    if (muted_)
      title += " - muted";
    else if (volume_ != 100)
      title += " - volume " + std::to_string(volume_) + "%";
    SDL_SetWindowTitle(window_, title.c_str());
  }

  // The whole PC stands still: no retrace, no timer interrupt, no sample, until Pause or P
  // again (or Esc, or closing the window, which also end the program).
  void WhilePaused() {
    const Clock::time_point paused_at = Clock::now();
    paused_ = true;
    controls_.paused = true;
    ShowState();
    while (pause_requested_ && StopSignal() == 0) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, 100) != 0) {
        HandleEvent(event);
        while (SDL_PollEvent(&event)) HandleEvent(event);
      }
      UpdatePointer();
      if (repaint_ && window_) ShowScreen();
    }
    paused_ns_ +=
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - paused_at).count();
    paused_ = false;
    controls_.paused = false;
    clock_wake_.notify_all();
    ShowState();
  }

  // The screen through the DAC into the window, 4:3.
  void ShowScreen() {
    static const std::array<uint8_t, pc::Machine::kSegmentSize> kBlank{};
    const uint8_t* screen = machine_.video_mode() == 0x13 ? machine_.screen() : kBlank.data();
    if (presenter_)
      presenter_->Present(screen, machine_.dac(),
                          repaint_ ? Redraw::kWholeWindow : Redraw::kPicture);
    repaint_ = false;
  }

  pc::Machine& machine_;
  const RealTimeOptions& options_;
  const GpuProbe gpu_;
  const Clock::time_point start_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* icon_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  bool fullscreen_ = false;
  int windowed_x_ = 0, windowed_y_ = 0, windowed_w_ = 0, windowed_h_ = 0;
  int opened_w_ = 0, opened_h_ = 0;
  bool repaint_ = false;
  Clock::time_point last_motion_ = Clock::now();
  bool pointer_hidden_ = false;

  sound::SoundControls controls_;
  AudioDevice audio_;
  int volume_;
  bool muted_;

  bool pause_requested_ = false;
  std::atomic<bool> paused_{false};
  std::atomic<int64_t> paused_ns_{0};  // all pauses so far

  std::thread clock_thread_;
  std::mutex clock_mutex_;
  std::condition_variable clock_wake_;
  bool stop_clock_ = false;
};

bool InitVideo() {
  // SDL tries one display system after another; their client libraries' complaints about
  // the ones that are not there would stand before our own line.
  const QuietStderr quiet;
  return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
}

}  // namespace

RealTimeResult RunRealTimeSession(void (*entry)(), const RealTimeOptions& options) {
  RealTimeResult result;
  result.status = 1;
  CatchStopSignals();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Asked before SDL starts here: the child that asks must not share our display connection.
  const GpuProbe gpu = options.present == PresentPath::kAuto ? ProbeGpu() : GpuProbe{};
  if (!InitVideo()) {
    std::fprintf(stderr, "%s: no display to open a window on (%s)\n", options.program.c_str(),
                 SDL_GetError());
    return result;
  }
  // With no display SDL falls back to its offscreen driver on its own; only a driver the
  // user asked for by name (as the tests do) may show the intro where nobody sees it.
  if (SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr) {
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy") {
      std::fprintf(stderr, "%s: no display to open a window on (set DISPLAY or WAYLAND_DISPLAY)\n",
                   options.program.c_str());
      SDL_Quit();
      return result;
    }
  }
  {
    pc::Machine machine;
    machine.MakeCurrent();
    machine.SetBiosTicks(TicksSinceMidnight());
    SdlHost host(machine, options, gpu);
    if (!host.OpenWindow()) {
      std::fprintf(stderr, "%s: cannot open a window (%s)\n", options.program.c_str(),
                   SDL_GetError());
      SDL_Quit();
      return result;
    }
    machine.SetHost(&host);
    soundcard::BusDevice chip;
    const bool sound = host.OpenAudio(chip);
    if (!sound) host.StartClock();
    const int status = pc::RunProgram(entry);
    host.CloseAudio();
    host.StopClock();
    machine.AttachFm(nullptr);
    machine.SetHost(nullptr);
    result = host.Result();
    result.status = status;
  }
  SDL_Quit();
  result.stop_signal = StopSignal();
  if (result.stop_signal != 0) result.status = 128 + result.stop_signal;
  return result;
}

}  // namespace host
