#include "host/web/browser_host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

#include "host/web/crt_picture.h"
#include "host/web/key_codes.h"
#include "host/web/page.h"
#include "host/web/rgba_picture.h"
#include "host/web/shown_picture.h"
#include "pc/machine.h"
#include "soundcard/bus_device.h"
#include "soundcard/card_output.h"

namespace host::web {
namespace {

using pc::timing::kTimerClocksPerSample;

// Samples rendered ahead of the audio thread (which works ahead of what is heard by the
// output's latency): covers a batch and the page's late wake-ups (a timer fires a
// millisecond or two late, a garbage collection takes a few more) without a gap. Never
// fewer than the lead less a batch are there.
constexpr int64_t kLeadSamples = 16384;  // 330 ms
// Samples go to the page in batches of at least this many: each batch becomes an audio
// buffer and a source node of the browser's, which cost more than making the samples.
constexpr int64_t kBatchSamples = 8192;  // 165 ms
constexpr int64_t kClocksPerMs = int64_t(pc::timing::kTimerHz / 1000);

class BrowserHost;
// The host that keys go to while a run is under way.
BrowserHost* g_running = nullptr;

class BrowserHost final : public pc::Host {
 public:
  explicit BrowserHost(pc::Machine& machine) : machine_(machine) {}

  uint8_t ReadInputStatus(bool polling) override {
    if (!polling) return StatusAt(Now());
    const int64_t edge = pc::timing::NextRetraceEdge(Now());
    WaitUntil(edge);
    reached_ = edge;
    if (pc::timing::InRetrace(edge)) Refresh();
    return StatusAt(edge);
  }

  // A key from the page, for the keyboard port at the next retrace.
  void QueueKey(uint8_t scan_code) {
    if (keys_waiting_ < keys_.size())
      keys_[(key_first_ + keys_waiting_++) % keys_.size()] = scan_code;
  }

  void VideoModeSet(uint8_t) override { Present(); }

  // The picture again, as the look changed (also while paused).
  void Redraw() { Present(); }

  // The screen and the DAC as they stand, for a screenshot.
  void CopyScreen(ShownPicture& picture) const {
    static const std::array<uint8_t, pc::kScreenBytes> kBlank{};
    const uint8_t* screen = machine_.video_mode() == 0x13 ? machine_.screen() : kBlank.data();
    std::copy_n(screen, pc::kScreenBytes, picture.screen.begin());
    picture.dac = machine_.dac();
    picture.valid = true;
  }

 private:
  static uint8_t StatusAt(int64_t clock) { return pc::InputStatusAt(clock); }

  // The audio clock in timer clocks, never behind the retrace edge the program last saw:
  // a wait ends within a millisecond before its edge.
  int64_t Now() const {
    return std::max(reached_, int64_t(korchid_audio_clock() * double(kTimerClocksPerSample)));
  }

  // Start of a vertical retrace: show the frame that was just scanned and hand the program
  // the next key, one a retrace, so that a press and its release in one moment of the page
  // are both seen.
  void Refresh() {
    Present();
    if (keys_waiting_ == 0) return;
    machine_.SetKeyboardLatch(keys_[key_first_]);
    key_first_ = (key_first_ + 1) % keys_.size();
    --keys_waiting_;
  }

  // Gives the page back to the browser until the clock reaches the given time; within a
  // millisecond (what a browser's timer can tell apart) the time counts as reached. While
  // paused the clock stands, and the program with it once it has caught up with the clock:
  // a program held up meanwhile (a hidden page's timers are slowed) still shows every frame
  // up to where the clock stopped.
  void WaitUntil(int64_t clock) {
    for (;;) {
      FeedAudio();
      const int64_t ahead = clock - Now();
      if (ahead <= kClocksPerMs) return;
      if (korchid_paused() != 0) {
        korchid_wait_while_paused();
        continue;
      }
      emscripten_sleep(unsigned(ahead / kClocksPerMs));
    }
  }

  // The chip's samples up to the lead ahead of the audio thread, in one batch once a batch's
  // worth is missing. Samples the audio clock has already passed (the page was held up) only
  // pass time.
  void FeedAudio() {
    const int64_t played = int64_t(korchid_audio_clock());
    if (const int64_t missed = played - machine_.samples_rendered(); missed > 0) {
      machine_.RenderAudio(nullptr, size_t(missed));
    }
    const int64_t target = int64_t(korchid_audio_made()) + kLeadSamples;
    if (target - machine_.samples_rendered() < kBatchSamples) return;
    while (machine_.samples_rendered() < target) {
      const int64_t first = machine_.samples_rendered();
      const size_t count = size_t(std::min<int64_t>(target - first, int64_t(samples_.size())));
      machine_.RenderAudio(samples_.data(), count);
      card_output_.Process(samples_.data(), samples_.data(), count);
      korchid_audio_push(samples_.data(), int32_t(count), double(first));
    }
  }

  // The screen at the start of a retrace (and when the look changes); a blank one outside
  // the graphics mode.
  void Present() {
    static const std::array<uint8_t, pc::kScreenBytes> kBlank{};
    const uint8_t* screen = machine_.video_mode() == 0x13 ? machine_.screen() : kBlank.data();
    const auto frame = int32_t(pc::timing::FrameAt(reached_));
    if (CrtPicture& crt = PageCrtPicture(); crt.active()) {
      crt.Present(screen, machine_.dac(), frame);
      return;
    }
    ToRgba(screen, machine_.dac(), rgba_);
    korchid_present(rgba_.data(), frame);
  }

  pc::Machine& machine_;
  int64_t reached_ = 0;
  std::array<uint8_t, 16> keys_{};
  size_t key_first_ = 0, keys_waiting_ = 0;
  soundcard::CardOutput card_output_;  // AC-coupled as the sound card
  std::array<int16_t, kLeadSamples> samples_{};
  RgbaPicture rgba_{};
};

}  // namespace

int RunInPage(void (*entry)(), uint32_t bios_ticks) {
  auto machine = std::make_unique<pc::Machine>();
  machine->MakeCurrent();
  machine->SetBiosTicks(bios_ticks);
  BrowserHost host(*machine);
  soundcard::BusDevice chip;
  machine->SetHost(&host);
  machine->AttachFm(&chip);
  korchid_audio_restart();
  g_running = &host;
  const int status = pc::RunProgram(entry);
  g_running = nullptr;
  machine->AttachFm(nullptr);
  machine->SetHost(nullptr);
  return status;
}

}  // namespace host::web

// A key went down or up in the page (KeyboardEvent.code). Returns whether the PC keyboard
// has the key, so the page keeps the browser from acting on it.
// The picture for a screenshot: the running PC's screen now, else the still last shown; the
// address of a ShownPicture, or 0 when there is none.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* korchid_shown_picture() {
  host::web::ShownPicture& picture = host::web::LastShownPicture();
  if (host::web::g_running != nullptr) host::web::g_running->CopyScreen(picture);
  if (!picture.valid) return nullptr;
  for (size_t i = 0; i < picture.palette.size(); ++i)
    picture.palette[i] = pc::WidenDacLevel(picture.dac[i]);
  return picture.screen.data();
}

// The page's look (CRT or sharp) and the canvas's size in device pixels for the CRT look;
// the running PC's picture is drawn again in it.
extern "C" EMSCRIPTEN_KEEPALIVE void korchid_set_look(int crt, int w, int h) {
  host::web::PageCrtPicture().Set(crt != 0, w, h);
  if (host::web::g_running != nullptr) host::web::g_running->Redraw();
}

extern "C" EMSCRIPTEN_KEEPALIVE int korchid_key(const char* key_code, int down) {
  const uint8_t code = host::web::SetOneMakeCode(std::string_view(key_code));
  if (code == 0) return 0;
  if (host::web::g_running != nullptr) {
    host::web::g_running->QueueKey(down ? code : uint8_t(code | 0x80));
  }
  return 1;
}
