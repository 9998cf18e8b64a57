/*
 * Parses the --png list into items and answers questions about it: a single frame N is kept as the
 * range N-N, a range A-B as itself, and every:N as a step with first and last left at 0. Contains
 * tests a frame against every item, while LastNamedFrame and LargestStep give the bounds that the
 * option checks compare with the run's end.
 */
#include "tools/korchid-capture/frame_list.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "program/messages.h"

namespace capture {
namespace {

constexpr std::string_view kEvery = "every:";

// A frame number: decimal digits only, 1 or more.
std::optional<int64_t> ParseFrame(std::string_view text) {
  int64_t value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reads a leading minus, so signs are refused outright; 0 fails value < 1, and 12x
  // fails because the parse stops before the end.
  if (text.empty() || status != std::errc() || end != text.data() + text.size() || value < 1 ||
      text.front() == '+' || text.front() == '-') {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<FrameList> FrameList::Parse(const std::string& text, std::string* error) {
  FrameList list;
  std::stringstream items(text);
  std::string item;
  const auto fail = [&](const std::string& why) {
    *error = "--png: " + program::Quote(item) + " " + why;
    return std::nullopt;
  };
  if (text.empty()) {
    *error = "--png: the list of frames is empty";
    return std::nullopt;
  }
  // An empty item, as in 1,,2, fails as a frame number; -5 is taken as a range with no start and
  // fails as one.
  while (std::getline(items, item, ',')) {
    const std::string_view view(item);
    if (view.starts_with(kEvery)) {
      const auto step = ParseFrame(view.substr(kEvery.size()));
      if (!step) return fail("is not every:N with N a whole number of at least 1");
      list.items_.push_back({0, 0, *step});
    } else if (const size_t dash = view.find('-'); dash != std::string_view::npos) {
      const auto first = ParseFrame(view.substr(0, dash));
      const auto last = ParseFrame(view.substr(dash + 1));
      if (!first || !last) return fail("is not a range A-B of frame numbers (1 is the first)");
      if (*first > *last) return fail("is a range that ends before it begins");
      list.items_.push_back({*first, *last, 0});
    } else {
      const auto frame = ParseFrame(view);
      if (!frame) return fail("is not a frame number (1 is the first frame)");
      list.items_.push_back({*frame, *frame, 0});
    }
  }
  // getline yields no empty item after a final comma, so 1,2, would otherwise pass.
  if (text.back() == ',') {
    *error = "--png: the list ends with a comma";
    return std::nullopt;
  }
  return list;
}

bool FrameList::Contains(int64_t frame) const {
  return std::any_of(items_.begin(), items_.end(), [frame](const Item& item) {
    // every:70 holds 70, 140, 210 and so on, but not 0 or 35.
    return item.step > 0 ? frame >= item.step && frame % item.step == 0
                         : frame >= item.first && frame <= item.last;
  });
}

int64_t FrameList::LastNamedFrame() const {
  int64_t last = 0;
  for (const Item& item : items_) last = std::max(last, item.last);
  return last;
}

int64_t FrameList::LargestStep() const {
  int64_t step = 0;
  for (const Item& item : items_) step = std::max(step, item.step);
  return step;
}

}  // namespace capture
