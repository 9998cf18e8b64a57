/*
 * Builds a VGM file in memory: each write or loop mark first advances time with wait commands,
 * then the command bytes go into data_. Finish closes the commands, builds the GD3 text tag, and
 * lays out a 0x80-byte header, the commands and the tag in one buffer. Calls must come in time
 * order, since waits only move forward. Finish reads the loop mark if one was set.
 */
#include "sound/vgm_writer.h"

#include <algorithm>
#include <cstring>

#include "pc/timing.h"

namespace sound {
namespace {

enum Command : uint8_t {
  kWriteYm3812 = 0x5A,  // register, value
  kWait = 0x61,         // 16-bit count of samples
  kWaitNtsc = 0x62,     // 735 samples, a 60 Hz frame
  kWaitPal = 0x63,      // 882 samples, a 50 Hz frame
  kEnd = 0x66,
  // The short form packs the count into the low nibble: 1 sample is 0x70, 16 is 0x7F.
  kWaitShort = 0x70,  // 0x70 + n - 1 waits n samples, 1..16
};

enum HeaderField : size_t {
  kIdent = 0x00,
  kEofOffset = 0x04,
  kVersionField = 0x08,
  kGd3Offset = 0x14,
  kTotalSamples = 0x18,
  kLoopOffset = 0x1C,
  kLoopSamples = 0x20,
  kDataOffset = 0x34,
  kYm3812Clock = 0x50,
};

// Little-endian, as every VGM header field is stored.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

void Append32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
}

// GD3 strings are UTF-16 little-endian, each ending in a zero; ours are plain ASCII.
void AppendText(std::vector<uint8_t>& bytes, const std::string& text) {
  for (const char c : text) {
    bytes.push_back(uint8_t(c));
    bytes.push_back(0);
  }
  bytes.push_back(0);
  bytes.push_back(0);
}

// Eleven strings in the tag's order; those left empty still each take their two-byte terminator.
std::vector<uint8_t> Gd3(const VgmTag& tag) {
  // Title, game, system and author, each in English then Japanese; the date; who made
  // the file; notes.
  const std::string fields[] = {tag.title,       "",       "", "", "MS-DOS PC", "", "", "", "",
                                tag.author_tool, tag.notes};
  std::vector<uint8_t> text;
  for (const std::string& field : fields) AppendText(text, field);
  std::vector<uint8_t> gd3 = {'G', 'd', '3', ' '};
  Append32(gd3, 0x100);  // version 1.00
  // This length counts the strings only, not the 12 bytes of ident, version and length.
  Append32(gd3, uint32_t(text.size()));
  gd3.insert(gd3.end(), text.begin(), text.end());
  return gd3;
}

}  // namespace

// With the 3,579,545 Hz clock above, clock 1,193,182 gives 157,857,978,600; adding half the
// divisor and dividing gives sample 44,100.
uint32_t VgmWriter::SampleAt(int64_t clock) {
  // clock / (3,579,545 / 3) seconds, rounded to the nearest 1/44,100 s.
  const int64_t scaled = clock * 3 * kSampleRate;
  return uint32_t((scaled + pc::timing::kChipClockHz / 2) / pc::timing::kChipClockHz);
}

// Waits go out in chunks of at most 0xFFFF, each in its shortest form: a gap of 100,000 becomes
// 65,535 then 34,465, a gap of 20 takes the 3-byte form. A target at or before samples_ emits
// nothing.
void VgmWriter::WaitUntil(int64_t clock) {
  const uint32_t target = SampleAt(clock);
  while (samples_ < target) {
    const uint32_t wait = std::min<uint32_t>(target - samples_, 0xFFFF);
    if (wait <= 16) {
      data_.push_back(uint8_t(kWaitShort + wait - 1));
    } else if (wait == 735) {
      data_.push_back(kWaitNtsc);
    } else if (wait == 882) {
      data_.push_back(kWaitPal);
    } else {
      data_.insert(data_.end(), {kWait, uint8_t(wait), uint8_t(wait >> 8)});
    }
    samples_ += wait;
  }
}

void VgmWriter::Write(int64_t clock, uint8_t reg, uint8_t value) {
  WaitUntil(clock);
  data_.insert(data_.end(), {kWriteYm3812, reg, value});
}

void VgmWriter::MarkLoop(int64_t clock) {
  WaitUntil(clock);
  // The offset is kept relative to the commands and made relative to the header field when the
  // file is laid out.
  loop_offset_ = data_.size();
  loop_sample_ = samples_;
}

std::vector<uint8_t> VgmWriter::Finish(int64_t end_clock, const VgmTag& tag) {
  WaitUntil(end_clock);
  data_.push_back(kEnd);
  const std::vector<uint8_t> gd3 = Gd3(tag);

  // Zero-filled, so the fields never set stay zero, among them the loop fields when no loop
  // applies.
  std::vector<uint8_t> file(kHeaderBytes + data_.size() + gd3.size(), 0);
  std::memcpy(&file[kIdent], "Vgm ", 4);
  const size_t gd3_at = kHeaderBytes + data_.size();
  // Each offset counts from its own field, so the end-of-file offset is the file size minus 4.
  Put32(file, kEofOffset, uint32_t(gd3_at + gd3.size() - kEofOffset));
  Put32(file, kVersionField, kVersion);
  Put32(file, kGd3Offset, uint32_t(gd3_at - kGd3Offset));
  Put32(file, kTotalSamples, samples_);
  // A loop is written only if marked before the end; a mark at the end would loop zero samples.
  if (loop_offset_ && loop_sample_ < samples_) {
    Put32(file, kLoopOffset, uint32_t(kHeaderBytes + *loop_offset_ - kLoopOffset));
    Put32(file, kLoopSamples, samples_ - loop_sample_);
  }
  // The commands start right after the header: 0x80 − 0x34 = 0x4C.
  Put32(file, kDataOffset, kHeaderBytes - kDataOffset);
  Put32(file, kYm3812Clock, uint32_t(pc::timing::kChipClockHz));
  std::copy(data_.begin(), data_.end(), file.begin() + kHeaderBytes);
  std::copy(gd3.begin(), gd3.end(), file.begin() + long(gd3_at));
  return file;
}

}  // namespace sound
