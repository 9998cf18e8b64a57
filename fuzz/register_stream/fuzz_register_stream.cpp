// Fuzzes the register-stream reader of opl2-render, with the chip behind it as the tool has
// it: every write goes to the chip, and each sample count is checked and a few of its
// samples made. A stream is read whole or refused at its first bad line, with a message of
// one line; nothing reads outside the text or the chip's tables.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "opl2/chip.h"
#include "tools/opl2-render/register_stream.h"

namespace {

constexpr uint32_t kMostSamplesMade = 64;  // enough to run the chip, few enough to be fast

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  static opl2::Chip chip;
  chip.Reset();
  int16_t samples[kMostSamplesMade];
  const opl2::StreamHandlers handlers{[](uint8_t reg, uint8_t value) { chip.Write(reg, value); },
                                      [&samples](uint32_t count) {
                                        if (count == 0 || count > opl2::kMaxStreamSamples)
                                          std::abort();
                                        chip.Generate(samples, std::min(count, kMostSamplesMade));
                                      }};
  opl2::StreamError error;
  const bool read = opl2::ReadRegisterStream(in, handlers, error);
  if (read && (error.line != 0 || !error.message.empty())) std::abort();
  if (!read && (error.message.empty() || error.message.find('\n') != std::string::npos))
    std::abort();
  return 0;
}
