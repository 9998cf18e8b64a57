/*
 * Runs RunIntro to completion on a fresh headless PC and records it through two observers. The
 * port-write observer adds "dac" to the trace on the first DAC index write. It treats the first
 * write seen with entry 2 at the loading grey as the start of the frame loop, and snapshots memory
 * then. The retrace observer logs entry 2 until the loop starts. After that it appends one
 * FrameRecord per retrace, keeps whole memory copies and caption reliefs where asked, and latches
 * scheduled keys. ShortShow and LongShow each run once and cache the result in a function-local
 * static.
 */
#include "tests/show/show_run.h"

#include <algorithm>
#include <memory>

#include "intro/intro.h"
#include "intro/intro_state.h"
#include "pc/machine.h"
#include "tests/support/headless_pc.h"

namespace {

// These match the caption band the frame-loop tests check: rows 85..116.
constexpr int kCaptionTop = 85, kCaptionRows = 32;
// Loop-start detection looks for this value in the red and green bytes of DAC entry 2, which are
// bytes 6 and 7.
constexpr uint8_t kLoadingGrey = 60;

std::vector<uint8_t> Copy(const uint8_t* surface, size_t begin, size_t end) {
  return std::vector<uint8_t>(surface + begin, surface + end);
}

Memory TakeMemory(const pc::Machine& machine) {
  // Each surface is copied as 64,000 bytes, one 320-by-200 screen, together with the whole
  // 768-byte DAC.
  return Memory{Copy(HeightField, 0, 64000), Copy(BackBuffer, 0, 64000),
                Copy(machine.screen(), 0, 64000), machine.dac()};
}

std::vector<uint8_t> CaptionRows() {
  return Copy(HeightField, kCaptionTop * 320, (kCaptionTop + kCaptionRows) * 320);
}

}  // namespace

ShowRecording RunShow(const ShowOptions& options) {
  // The rig lives until RunShow returns. The observers capture rig parts, machine and rec by
  // reference, so all of these must outlive RunProgram.
  const auto rig = std::make_unique<test_support::HeadlessPc>(test_support::HeadlessPc::Fm::kNone);
  pc::Machine& machine = rig->machine;
  host::HeadlessHost& host = rig->host;
  ShowRecording rec;
  machine.SetTrace(&rec.trace);
  if (options.refuse_block != 0) machine.RefuseBlock(options.refuse_block);
  // Retrace-indexed keys are handed to the host before the program starts, so they can reach the
  // loading screen before any frame exists.
  for (const auto& [retrace, code] : options.keys_at_retrace) host.KeyAtRetrace(retrace, code);

  // The first DAC index write after the loading frame has reached its grey is the first
  // frame's palette upload: the frame loop has just begun.
  machine.SetPortWriteObserver([&](uint16_t port, uint8_t) {
    if (port != pc::kDacWriteIndex) return;
    // The find keeps "dac" to a single entry in the trace, marking only the first palette write.
    if (std::find(rec.trace.begin(), rec.trace.end(), "dac") == rec.trace.end()) {
      rec.trace.push_back("dac");
    }
    const auto& dac = machine.dac();
    // Once loop_started is set, this test never passes again, so loop_start is the state at the
    // first qualifying upload only.
    if (!rec.loop_started && dac[6] == kLoadingGrey && dac[7] == kLoadingGrey) {
      rec.loop_started = true;
      rec.loop_start = TakeMemory(machine);
      rec.draw_target_was_height_field = DrawTarget == HeightField && HeightField != nullptr;
    }
    // This presses Esc at the palette upload for frame esc_tap_frame. The retrace observer then
    // latches the release for that same frame, so the press never stays as the latest key.
    if (rec.loop_started && options.esc_tap_frame == PulseCounter + 1) {
      machine.SetKeyboardLatch(pc::kScanEscPress);
    }
  });

  host.SetRetraceObserver([&](int64_t, pc::Machine& m) {
    // Before the loop starts, only DAC entry 2 is logged, one entry per retrace.
    if (!rec.loop_started) {
      rec.loading_dac2.push_back({m.dac()[6], m.dac()[7], m.dac()[8]});
      return;
    }
    const int f = PulseCounter;
    FrameRecord r;
    r.caption_timer = CaptionTimer;
    r.frame_counter = FrameCounter;
    r.light_x = LightX;
    r.light_y = LightY;
    std::copy(std::begin(GoalColour), std::end(GoalColour), r.goal.begin());
    r.dac = m.dac();
    r.title_pixel = BackBuffer[10 * 320 + 5];
    r.subtitle_pixel = BackBuffer[40 * 320 + 16];
    r.screen_row_199_clear = std::all_of(m.screen() + 199 * 320, m.screen() + 200 * 320,
                                         [](uint8_t p) { return p == 0; });
    rec.frame.push_back(r);
    if (options.memory_frames.count(f)) rec.memory[f] = TakeMemory(m);
    if (options.record_captions) {
      // A CaptionTimer of 29 marks a caption's first fully risen frame, where its rows are
      // captured. On any later frame of the same caption whose rows differ from that capture, the
      // flag is cleared.
      if (CaptionTimer == 29) {
        rec.captions.push_back({f, CaptionRows(), true});
      } else if (CaptionTimer > 29 && !rec.captions.empty() &&
                 rec.captions.back().rows != CaptionRows()) {
        rec.captions.back().unchanged_until_next = false;
      }
    }
    if (const auto key = options.keys_at_frame.find(f); key != options.keys_at_frame.end()) {
      m.SetKeyboardLatch(key->second);
    }
    // This runs after the keys_at_frame latch, so a release on the tap frame replaces a key
    // scheduled for the same frame.
    if (f == options.esc_tap_frame) m.SetKeyboardLatch(pc::kScanEscRelease);
  });

  rec.exit_status = pc::RunProgram(&RunIntro);
  // PulseCounter is read after the program returns, giving the number of frames the loop ran.
  rec.frames = PulseCounter;
  return rec;
}

const ShowRecording& ShortShow() {
  // A function-local static is built once, on first use, so every test in the process shares this
  // one run, which ends on Esc at frame 160.
  static const ShowRecording recording = [] {
    ShowOptions options;
    options.keys_at_frame[160] = pc::kScanEscPress;
    options.memory_frames = {1, 2, 29, 30, 79, 80, 94, 107, 108};
    return RunShow(options);
  }();
  return recording;
}

const ShowRecording& LongShow() {
  static const ShowRecording recording = [] {
    ShowOptions options;
    options.keys_at_frame[3200] = pc::kScanEscPress;
    options.record_captions = true;
    options.memory_frames = {1536};
    return RunShow(options);
  }();
  return recording;
}
