// Register stream files: the text format in which the chip's test streams are written.
//
//   # comment            (blank lines are ignored too; leading blanks are allowed)
//   w RR VV              write byte VV to register RR (both hexadecimal, 00-FF)
//   s N                  produce N samples (decimal, 1 or more)
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <string>

namespace opl2 {

struct StreamError {
  int line = 0;  // 1-based line number, 0 when the error is not tied to a line
  std::string message;
};

struct StreamHandlers {
  std::function<void(uint8_t reg, uint8_t value)> write;
  std::function<void(uint32_t samples)> generate;
};

// The largest sample count one `s` line may ask for (about 5.6 hours).
inline constexpr uint32_t kMaxStreamSamples = 1000000000;

// Reads the stream line by line and hands each command to the handlers in file order.
// Stops at the first bad line and returns false with the error filled in.
bool ReadRegisterStream(std::istream& in, const StreamHandlers& handlers, StreamError& error);

}  // namespace opl2
