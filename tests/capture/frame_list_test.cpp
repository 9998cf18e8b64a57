/*
 * Checks FrameList::Parse on --png lists. For each accepted text it tests the frames the list must
 * and must not contain, and LastNamedFrame, which counts single frames and ranges but not every:N,
 * so "every:70" gives 0. Each refused text must fail with an error that mentions --png.
 */
#include "tools/korchid-capture/frame_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace capture {
namespace {

struct ListCase {
  const char* text;
  std::vector<int64_t> in;
  std::vector<int64_t> out;
  int64_t last_named;
};

TEST(FrameList, ChoosesTheFramesItNames) {
  const ListCase cases[] = {
      {"1", {1}, {0, 2}, 1},
      {"1,500-510,3100", {1, 500, 505, 510, 3100}, {2, 499, 511, 3099, 3101}, 3100},
      {"every:70", {70, 140, 7000}, {1, 69, 71, 139}, 0},
      {"every:1", {1, 2, 3}, {0}, 0},
      {"7-7,every:100,3", {3, 7, 100, 200}, {6, 8, 150}, 7},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const auto list = FrameList::Parse(c.text, &error);
    ASSERT_TRUE(list.has_value()) << error;
    for (int64_t frame : c.in) EXPECT_TRUE(list->Contains(frame)) << frame;
    for (int64_t frame : c.out) EXPECT_FALSE(list->Contains(frame)) << frame;
    EXPECT_EQ(list->LastNamedFrame(), c.last_named);
  }
}

TEST(FrameList, RefusesWhatIsNotAListOfFrames) {
  // Refused texts: empty items, zero, signs, reversed or open ranges, every: with no positive
  // count, non-digits, a trailing space, and a number too large to hold.
  for (const char* text : {"", "0", "-3", "+3", "5-3", "3-", "-", "every:", "every:0", "every:x",
                           "a", "1,,2", "1,", ",1", "1.5", "2 ", "99999999999999999999"}) {
    std::string error;
    EXPECT_FALSE(FrameList::Parse(text, &error).has_value()) << '"' << text << '"';
    EXPECT_NE(error.find("--png"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace capture
