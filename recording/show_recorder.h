// Runs the show on the headless host and hands out, refresh by refresh, what the screen
// showed, together with every sample the FM chip produced.
//
// A refresh is the time from the start of one vertical retrace to the next. Its picture is
// the screen as it stands at the end of the refresh, with the palette in force then: for a
// frame of the show that is the picture the frame presented at the start of the refresh,
// with the palette that the next frame uploaded right after that present. The last refresh
// of the loading screen ends when the show's first palette upload begins, so its picture
// shows the finished progress bar in the loading screen's own colours.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pc/vga.h"

namespace recording {

// What the recorder needs to know of the program it runs.
struct ShowProgram {
  void (*entry)() = nullptr;
  // The frame loop's count of the frames it has drawn: 0 until the first frame has been
  // drawn, F while frame F waits for its retrace.
  const int32_t* frames_drawn = nullptr;
  uint8_t* const* height_field = nullptr;  // the two off-screen images
  uint8_t* const* back_buffer = nullptr;
  const uint8_t* glyph_atlas = nullptr;
  size_t glyph_atlas_bytes = 0;
};

// A frame's memory as the frame finished drawing, just before its present.
struct FrameMemory {
  std::vector<uint8_t> height_field, back_buffer, glyph_atlas;
};

struct Picture {
  bool loading = false;  // a refresh of the loading screen, else a frame of the show
  int64_t number = 0;    // loading: the retrace that began it (1 = first); show: the frame
  int64_t retrace = 0;   // the retrace at which the refresh began
  const uint8_t* screen = nullptr;  // 64,000 bytes
  const pc::Dac* dac = nullptr;
  const FrameMemory* memory = nullptr;  // for the frames that RecordingPlan asks it of
};

struct RecordingPlan {
  int64_t last_frame = 1;   // Esc is pressed so that this is the last frame drawn
  uint32_t bios_ticks = 0;  // the time of day at power-on
  std::function<bool(int64_t frame)> keep_memory;  // may be empty
  // Sees every register write to the FM chip with its time in timer clocks; may be empty.
  std::function<void(int64_t clock, uint8_t reg, uint8_t value)> on_chip_write;
};

struct RecordingResult {
  int exit_status = 0;  // the program's
  int64_t frames = 0;   // frames of the show drawn
  int64_t samples = 0;  // chip samples produced, from power-on to the program's end
};

using PictureSink = std::function<void(const Picture&)>;
using AudioSink = std::function<void(const int16_t* samples, size_t count)>;

// Runs the program once on a fresh machine with the FM chip attached. Pictures arrive in
// time order, each when its refresh has ended. Anything the sinks throw ends the run and
// comes out of here.
RecordingResult RecordShow(const ShowProgram& program, const RecordingPlan& plan,
                           const PictureSink& on_picture, const AudioSink& on_audio);

}  // namespace recording
