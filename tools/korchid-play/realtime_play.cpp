/*
 * PlayRealTime picks a display mode, puts the module, title and shared sound controls in a Session
 * reached through g_session, and hands PlayerProgram to the sound-only host to run. PlayerProgram
 * starts the music, then loops once per vertical retrace. Each pass reads a key and applies it to
 * the controls. About every seventh retrace, or at once after a key, it builds a PlayerView with
 * Look and draws it with Shower. Esc or a stop signal ends the loop and stops the music. g_session
 * is set before the host runs the program and cleared after it returns.
 */
#include "tools/korchid-play/realtime_play.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "host/sdl/sound_only_host.h"
#include "music/module_format.h"
#include "music/player.h"
#include "music/player_state.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "tools/korchid-play/player_screen.h"
#include "tools/korchid-play/terminal_session.h"

namespace {

constexpr int kRetracesPerUpdate = 7;  // about ten a second
constexpr int kVolumeStep = 10;

enum class Display { kScreen, kProgress, kQuiet };

// The program that runs on the machine takes no arguments: what it needs waits here.
struct Session {
  std::vector<uint8_t> module;
  std::string title;
  Display display = Display::kQuiet;
  sound::SoundControls controls;
};
// Points at the stack Session of PlayRealTime only while the host runs PlayerProgram, which
// dereferences it without a check.
Session* g_session = nullptr;

// Waits for the start of the next retrace: first out of any retrace already under way, then until
// the bit rises again, so one retrace is never counted twice.
void WaitForRetrace() {
  while (pc::In(pc::kInputStatus1) & pc::kRetraceBit) {
  }
  while (!(pc::In(pc::kInputStatus1) & pc::kRetraceBit)) {
  }
}

PlayerView Look(const Session& session) {
  using namespace module_layout;
  PlayerView view;
  view.title = session.title;
  // The timer handler changes the state: read it with interrupts off, as a program must.
  pc::DisableInterrupts();
  const PlayerState& state = *ActiveState;
  view.position = state.order_position;
  view.row = state.row;
  view.speed = state.speed;
  for (size_t c = 0; c < view.channels.size(); ++c) {
    view.channels[c].note = state.channels[c].note;
    view.channels[c].octave = state.channels[c].octave;
  }
  pc::EnableInterrupts();
  // The order index is clamped to the last slot, so a position past the order list still reads
  // inside it.
  const auto order = size_t(std::min(view.position, kOrderListLength - 1));
  view.pattern = session.module[kOrderList + order];
  // Shown counting from 1: order position 0 appears as 1 of the song length.
  view.position += 1;
  view.song_length = session.module[kSongLength];
  // Time comes from the samples the machine has rendered, not from the wall clock.
  view.seconds = double(pc::Machine::Current().samples_rendered()) / pc::timing::kSampleRate;
  // The controls are atomics shared with the sound side, so they are read after interrupts are
  // back on.
  for (size_t c = 0; c < view.channels.size(); ++c)
    view.channels[c].attenuation = session.controls.attenuation[c].load();
  view.volume_percent = session.controls.volume_percent.load();
  view.muted = session.controls.muted.load();
  view.paused = session.controls.paused.load();
  return view;
}

// Draws successive views in the chosen mode; kQuiet draws nothing.
class Shower {
 public:
  explicit Shower(Display display) : display_(display) {}

  void Show(const PlayerView& view) {
    if (display_ == Display::kScreen) {
      const std::vector<std::string> lines = ScreenLines(view);
      // Back to the screen's first line, then every line anew.
      std::string text = drawn_ > 0 ? "\x1b[" + std::to_string(drawn_) + "A" : "";
      for (const std::string& line : lines) text += "\r\x1b[2K" + line + "\n";
      TerminalSession::Write(text);
      drawn_ = lines.size();
    } else if (display_ == Display::kProgress) {
      // A line each time a position starts: a new one, or the same again after a jump.
      if (view.position != last_position_ || view.row < last_row_)
        TerminalSession::Write(ProgressLine(view) + "\n");
      last_position_ = view.position;
      last_row_ = view.row;
    }
  }

 private:
  Display display_;
  size_t drawn_ = 0;
  // -1 so the first view always prints, because Look's positions start at 1.
  int last_position_ = -1;
  int last_row_ = 0;
};

// Pause and mute toggle, and the volume moves in steps of 10 within 0 to kFullVolume. kStop is
// left to the caller.
void Obey(TerminalSession::Key key, sound::SoundControls& controls) {
  using Key = TerminalSession::Key;
  switch (key) {
    case Key::kPause:
      controls.paused = !controls.paused;
      break;
    case Key::kVolumeUp:
      controls.volume_percent =
          std::min(controls.volume_percent + kVolumeStep, sound::SoundControls::kFullVolume);
      break;
    case Key::kVolumeDown:
      controls.volume_percent = std::max(controls.volume_percent - kVolumeStep, 0);
      break;
    case Key::kMute:
      controls.muted = !controls.muted;
      break;
    case Key::kStop:
    case Key::kNone:
      break;
  }
}

void PlayerProgram() {
  Session& session = *g_session;
  TerminalSession terminal(session.display == Display::kScreen);
  Shower shower(session.display);
  ClearPlayerGlobals();
  StartMusic(session.module.data(), uint16_t(session.module.size()));
  for (int64_t retrace = 0;; ++retrace) {
    const TerminalSession::Key key = terminal.NextKey();
    if (key == TerminalSession::Key::kStop) break;
    Obey(key, session.controls);
    // The count starts at 0, so the first view is drawn at once, and any key redraws without
    // waiting.
    if (retrace % kRetracesPerUpdate == 0 || key != TerminalSession::Key::kNone)
      shower.Show(Look(session));
    WaitForRetrace();
  }
  StopMusic();
}

}  // namespace

int PlayRealTime(const std::vector<uint8_t>& module, const std::string& title, bool quiet) {
  Session session;
  session.module = module;
  session.title = title;
  // Quiet wins. Otherwise a terminal on stdout gets the redrawn screen, and anything else gets one
  // progress line per position.
  session.display = quiet                   ? Display::kQuiet
                    : isatty(STDOUT_FILENO) ? Display::kScreen
                                            : Display::kProgress;
  g_session = &session;
  // The session lives in this frame, so g_session stays valid for the whole run.
  const host::SoundOnlyResult result = host::RunWithSoundOnly(&PlayerProgram, &session.controls);
  g_session = nullptr;
  if (!result.no_sound.empty()) {
    std::fprintf(stderr, "korchid-play: no sound device (%s)\n", result.no_sound.c_str());
    return 1;
  }
  // For example, Ctrl+C is SIGINT (2) and gives 130.
  if (const int signal = TerminalSession::StopSignal(); signal != 0) return 128 + signal;
  return result.status;
}
