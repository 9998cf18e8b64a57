#include "recording/show_recorder.h"

#include <algorithm>
#include <optional>
#include <string>

#include "host/headless/headless_host.h"
#include "soundcard/bus_device.h"

namespace recording {
namespace {

// The screen and the DAC as they stood at one moment.
struct ScreenState {
  std::vector<uint8_t> screen = std::vector<uint8_t>(pc::kScreenBytes);
  pc::Dac dac{};
  void Take(const pc::Machine& machine) {
    std::copy_n(machine.screen(), pc::kScreenBytes, screen.begin());
    dac = machine.dac();
  }
};

class Recorder {
 public:
  Recorder(const ShowProgram& program, const RecordingPlan& plan, const PictureSink& on_picture)
      : program_(program), plan_(plan), on_picture_(on_picture) {}

  // Start of retrace k: the refresh under way has ended and refresh k begins.
  void OnRetrace(int64_t retrace, pc::Machine& machine) {
    const int32_t drawn = *program_.frames_drawn;
    const bool loading_ends = drawn > 0 && refresh_ && refresh_->loading;
    EndRefresh(machine, loading_ends && loading_end_ ? &*loading_end_ : nullptr);

    // The frame that waits for this retrace presents at its start.
    refresh_ = Refresh{drawn == 0, drawn == 0 ? retrace : drawn, retrace};
    palette_written_ = false;
    loading_end_.reset();
    if (drawn == 0) return;
    frames_ = drawn;
    if (plan_.keep_memory && plan_.keep_memory(drawn)) KeepMemory();
    if (drawn >= plan_.last_frame) machine.SetKeyboardLatch(pc::kScanEscPress);
  }

  // The loading screen's last refresh ends where the show's first palette upload begins:
  // the second palette change within one loading refresh (the fade-in changes one entry
  // per refresh).
  void OnPortWrite(uint16_t port, uint8_t, const pc::Machine& machine) {
    if (!refresh_ || !refresh_->loading) return;
    if (port == pc::kDacData) palette_written_ = true;
    if (port == pc::kDacWriteIndex && palette_written_ && !loading_end_) {
      loading_end_.emplace();
      loading_end_->Take(machine);
    }
  }

  // The program releases its images or leaves the graphics mode: the show is over and the
  // last frame's refresh ends with the screen and the palette as they are.
  void OnServiceEvent(const std::string& event, const pc::Machine& machine) {
    if (frames_ == 0 || !(event.starts_with("freemem") || event.starts_with("mode"))) return;
    EndRefresh(machine, nullptr);
  }

  void Finish(const pc::Machine& machine) { EndRefresh(machine, nullptr); }
  int64_t frames() const { return frames_; }

 private:
  struct Refresh {
    bool loading;
    int64_t number;
    int64_t retrace;
  };

  void KeepMemory() {
    memory_.height_field.assign(*program_.height_field, *program_.height_field + pc::kScreenBytes);
    memory_.back_buffer.assign(*program_.back_buffer, *program_.back_buffer + pc::kScreenBytes);
    memory_.glyph_atlas.assign(program_.glyph_atlas,
                               program_.glyph_atlas + program_.glyph_atlas_bytes);
    memory_frame_ = refresh_->number;
  }

  void EndRefresh(const pc::Machine& machine, const ScreenState* state) {
    if (!refresh_) return;
    Picture picture;
    picture.loading = refresh_->loading;
    picture.number = refresh_->number;
    picture.retrace = refresh_->retrace;
    picture.screen = state ? state->screen.data() : machine.screen();
    picture.dac = state ? &state->dac : &machine.dac();
    if (!picture.loading && memory_frame_ == picture.number) picture.memory = &memory_;
    refresh_.reset();
    on_picture_(picture);
  }

  const ShowProgram& program_;
  const RecordingPlan& plan_;
  const PictureSink& on_picture_;
  std::optional<Refresh> refresh_;
  bool palette_written_ = false;
  std::optional<ScreenState> loading_end_;
  FrameMemory memory_;
  int64_t memory_frame_ = 0;
  int64_t frames_ = 0;
};

}  // namespace

RecordingResult RecordShow(const ShowProgram& program, const RecordingPlan& plan,
                           const PictureSink& on_picture, const AudioSink& on_audio) {
  pc::Machine machine;
  machine.MakeCurrent();
  host::HeadlessHost host(machine);
  soundcard::BusDevice chip;
  chip.SetWriteObserver(plan.on_chip_write);
  machine.AttachFm(&chip);
  machine.SetBiosTicks(plan.bios_ticks);

  Recorder recorder(program, plan, on_picture);
  host.SetRetraceObserver(
      [&recorder](int64_t retrace, pc::Machine& m) { recorder.OnRetrace(retrace, m); });
  host.SetAudioSink(on_audio);
  machine.SetPortWriteObserver([&recorder, &machine](uint16_t port, uint8_t value) {
    recorder.OnPortWrite(port, value, machine);
  });
  machine.SetEventHook(
      [&recorder, &machine](const std::string& event) { recorder.OnServiceEvent(event, machine); });

  RecordingResult result;
  result.exit_status = pc::RunProgram(program.entry);
  recorder.Finish(machine);
  result.frames = recorder.frames();
  result.samples = machine.samples_rendered();
  return result;
}

}  // namespace recording
