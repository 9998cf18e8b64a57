// The whole program: start-up and shutdown order, the Esc test, exit statuses.
#include <gtest/gtest.h>

#include <algorithm>

#include "pc/pc.h"
#include "tests/show/show_run.h"

namespace {

// This returns the index of the first match at or after from, or -1 if there is none.
ptrdiff_t IndexOf(const std::vector<std::string>& trace, const std::string& event,
                  size_t from = 0) {
  const auto it = std::find(trace.begin() + ptrdiff_t(from), trace.end(), event);
  return it == trace.end() ? -1 : it - trace.begin();
}

TEST(RunIntro, StartUpAndShutdownInOrder) {
  const std::vector<std::string>& trace = ShortShow().trace;
  ASSERT_GE(trace.size(), 6u);
  EXPECT_EQ(trace[0], "mode 13");
  EXPECT_EQ(trace[1], "getmem 64000");  // HeightField
  EXPECT_EQ(trace[2], "getmem 64000");  // BackBuffer
  const ptrdiff_t palette = IndexOf(trace, "dac");
  const ptrdiff_t release = IndexOf(trace, "freemem 64000");
  // "dac" is put in the trace by RunShow's observer at the first DAC index write, so palette marks
  // the first palette upload.
  ASSERT_GT(palette, 2) << "the start palette follows the images and the music's start";
  ASSERT_GT(release, palette);
  // The two releases are adjacent in the trace.
  EXPECT_EQ(trace[release + 1], "freemem 64000");
  EXPECT_EQ(trace.back(), "mode 03");
  // Between the releases and the text mode only the music's stop happens.
  for (size_t i = size_t(release) + 2; i + 1 < trace.size(); ++i) {
    EXPECT_EQ(trace[i].find("getmem"), std::string::npos) << trace[i];
    EXPECT_EQ(trace[i].find("mode"), std::string::npos) << trace[i];
  }
  // If the music installed its timer handler, it did so before the palette and gave it back
  // after the images were released.
  const ptrdiff_t installed = IndexOf(trace, "setvec 08 program");
  // The order is checked only when the trace shows the install. The restore is searched for from
  // the install onward.
  if (installed >= 0) {
    EXPECT_LT(installed, palette);
    EXPECT_GT(IndexOf(trace, "setvec 08 bios", size_t(installed)), release);
  }
}

TEST(RunIntro, EscIsSeenOnlyAsTheLatestKey) {
  constexpr uint8_t kEnterPress = 0x1C;
  struct Case {
    const char* what;
    ShowOptions options;
    int frames;
  };
  auto keys = [](std::map<int, uint8_t> at_frame, std::map<int64_t, uint8_t> at_retrace = {},
                 int tap = 0) {
    ShowOptions options;
    options.keys_at_frame = std::move(at_frame);
    options.keys_at_retrace = std::move(at_retrace);
    options.esc_tap_frame = tap;
    return options;
  };
  // The expected frames column is how many frames ran. In the tap case, the press is latched at
  // frame 3's upload and replaced by its release at frame 3's retrace, so only Esc at frame 8 ends
  // the run. A press during loading that is released by retrace 20 is also gone before any frame.
  const Case cases[] = {
      {"Esc ends after its frame", keys({{3, pc::kScanEscPress}}), 3},
      {"a release code does not end", keys({{3, pc::kScanEscRelease}, {8, pc::kScanEscPress}}), 8},
      {"another key does not end", keys({{3, kEnterPress}, {8, pc::kScanEscPress}}), 8},
      {"Esc tapped between two frames is missed", keys({{8, pc::kScanEscPress}}, {}, 3), 8},
      {"Esc tapped during loading is missed",
       keys({{8, pc::kScanEscPress}}, {{10, pc::kScanEscPress}, {20, pc::kScanEscRelease}}), 8},
      {"Esc held from loading ends after the first frame", keys({}, {{30, pc::kScanEscPress}}), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ShowRecording show = RunShow(c.options);
    EXPECT_EQ(show.exit_status, 0);
    EXPECT_EQ(show.frames, c.frames);
    EXPECT_EQ(show.trace.back(), "mode 03");
  }
}

TEST(RunIntro, RefusedImageStopsWithStatus203InGraphicsMode) {
  // Refusing either the first or the second 64,000-byte block stops the run before the loop. The
  // status is 203, the refused request is the last trace entry, and text mode is never restored.
  for (int block : {1, 2}) {
    SCOPED_TRACE(block);
    ShowOptions options;
    options.refuse_block = block;
    const ShowRecording show = RunShow(options);
    EXPECT_EQ(show.exit_status, 203);
    EXPECT_FALSE(show.loop_started);
    EXPECT_EQ(show.trace.front(), "mode 13");
    EXPECT_EQ(show.trace.back(), "getmem 64000 refused");
    EXPECT_EQ(IndexOf(show.trace, "mode 03"), -1);
  }
}

}  // namespace
