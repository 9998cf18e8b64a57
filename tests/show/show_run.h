// Runs the whole intro on the headless host and records what tests look at: the service
// trace, the loading screen's fade, the state the frame loop finds, a few numbers of every
// frame and full copies of memory at chosen frames.
//
// Frame f of the loop is recorded at the start of the retrace it waits for, after its
// drawing and before its present: BackBuffer and HeightField hold frame f, the screen
// still shows frame f - 1.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct Memory {
  std::vector<uint8_t> height_field, back_buffer, screen;
  std::array<uint8_t, 768> dac{};
};

struct FrameRecord {
  int16_t caption_timer = 0;
  uint16_t frame_counter = 0;
  int16_t light_x = 0, light_y = 0;
  std::array<uint16_t, 3> goal{};
  std::array<uint8_t, 768> dac{};
  uint8_t title_pixel = 0;     // BackBuffer (5, 10), inside the K of the title
  uint8_t subtitle_pixel = 0;  // BackBuffer (16, 40), inside the T of the subtitle
  bool screen_row_199_clear = false;
};

struct ShowOptions {
  std::map<int, uint8_t> keys_at_frame;        // scan codes put on port 60h at a frame's retrace
  std::map<int64_t, uint8_t> keys_at_retrace;  // the same by retrace, for the loading screen
  int esc_tap_frame = 0;  // Esc pressed and released again between the previous frame and this
  int refuse_block = 0;
  std::set<int> memory_frames;   // frames of which to keep whole copies
  bool record_captions = false;  // relief under every caption once it has risen
};

struct CaptionRelief {
  int first_frame = 0;
  std::vector<uint8_t> rows;  // HeightField rows 85..116 on the caption's 29th frame
  bool unchanged_until_next = true;
};

struct ShowRecording {
  int exit_status = -1;
  int frames = 0;                  // frames the loop ran
  std::vector<std::string> trace;  // the machine's services, and "dac" at the first DAC write
  std::vector<std::array<uint8_t, 3>> loading_dac2;  // DAC entry 2 at retraces 1, 2, ...
  bool loop_started = false;
  Memory loop_start;  // what the frame loop finds, taken at its first palette upload
  bool draw_target_was_height_field = false;
  std::vector<FrameRecord> frame;  // frame[f - 1] for frame f
  std::map<int, Memory> memory;
  std::vector<CaptionRelief> captions;
};

ShowRecording RunShow(const ShowOptions& options);

// Shared recordings, made once per process.
// Esc at frame 160; memory at the first frames, around the first caption changes and the
// title pulse's turning points.
const ShowRecording& ShortShow();
// 3,200 frames, two caption cycles and more, every caption's relief; ends on Esc.
const ShowRecording& LongShow();
