// A VGM file (version 1.51) of the OPL2's register writes: the format chip-music players
// and archives read. Writes come with their time in timer clocks since power-on; the file
// counts time in 44,100 Hz samples, each write placed at its own time rounded to the
// nearest sample, so that rounding errors never add up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sound {

struct VgmTag {
  std::string title;
  std::string author_tool;  // the program that made the file
  std::string notes;
};

class VgmWriter {
 public:
  static constexpr uint32_t kSampleRate = 44100;
  static constexpr uint32_t kVersion = 0x151;
  static constexpr uint32_t kHeaderBytes = 0x80;
  // The header counts samples in 32 bits: a little over 27 hours.
  static constexpr int64_t kMostSeconds = int64_t{0xFFFFFFFF} / kSampleRate;

  // The write of `value` to register `reg` at the given time (never earlier than the last).
  void Write(int64_t clock, uint8_t reg, uint8_t value);
  // Where the music loops back to: the writes from this time on repeat.
  void MarkLoop(int64_t clock);
  // The whole file, with the music ending at `end_clock`.
  std::vector<uint8_t> Finish(int64_t end_clock, const VgmTag& tag);

  // A time in timer clocks as a VGM sample number.
  static uint32_t SampleAt(int64_t clock);

 private:
  void WaitUntil(int64_t clock);

  std::vector<uint8_t> data_;  // the commands
  uint32_t samples_ = 0;       // the time the commands have reached
  std::optional<size_t> loop_offset_;
  uint32_t loop_sample_ = 0;
};

}  // namespace sound
