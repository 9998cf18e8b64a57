// The frames a capture writes, as the user lists them: single frames, ranges and steps,
// separated by commas, e.g. "1,500-510,3100" or "every:70".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace capture {

class FrameList {
 public:
  // Parses the list; on a mistake returns nothing and says what is wrong in *error.
  static std::optional<FrameList> Parse(const std::string& text, std::string* error);

  bool Contains(int64_t frame) const;
  bool empty() const { return items_.empty(); }
  // The highest single frame or range end the list names; 0 when it names only steps.
  int64_t LastNamedFrame() const;
  // The largest step of an every:N item; 0 when there is none.
  int64_t LargestStep() const;

 private:
  // A range first..last, or with step > 0 every step-th frame (step, 2 step, ...).
  struct Item {
    int64_t first = 0, last = 0, step = 0;
  };
  std::vector<Item> items_;
};

}  // namespace capture
