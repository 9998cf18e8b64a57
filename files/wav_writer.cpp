/*
 * Writes 16-bit little-endian mono PCM behind a 44-byte RIFF/WAVE header, through an OutputFile.
 * Open resets the counts. The first Write, or Finish when there are no samples, writes a header
 * sized for the announced length or for the largest allowed. Finish puts the real count into the
 * header at offset 0 and finishes the file. Close does the same and also commits the file. A run
 * too long for the 32-bit size fields is discarded.
 */
#include "files/wav_writer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace files {
namespace {

constexpr size_t kHeaderBytes = 44;
// The data chunk's size field is 32 bits.
constexpr int64_t kMostSamples = (int64_t{0xFFFFFFFF} - kHeaderBytes) / 2;

// Little-endian, low byte first, whatever the host's byte order.
void Put16(uint8_t* at, uint16_t v) {
  at[0] = uint8_t(v);
  at[1] = uint8_t(v >> 8);
}

void Put32(uint8_t* at, uint32_t v) {
  Put16(at, uint16_t(v));
  Put16(at + 2, uint16_t(v >> 16));
}

std::array<uint8_t, kHeaderBytes> Header(uint32_t sample_rate, int64_t samples) {
  // Clamped, so the placeholder header written with kMostSamples carries the largest sizes a file
  // can have.
  const uint32_t data_bytes = uint32_t(std::min(samples, kMostSamples) * 2);
  std::array<uint8_t, kHeaderBytes> h{};
  std::memcpy(&h[0], "RIFF", 4);
  Put32(&h[4], uint32_t(kHeaderBytes - 8 + data_bytes));
  std::memcpy(&h[8], "WAVEfmt ", 8);
  Put32(&h[16], 16);  // size of the format chunk
  Put16(&h[20], 1);   // integer PCM
  Put16(&h[22], 1);   // mono
  Put32(&h[24], sample_rate);
  Put32(&h[28], sample_rate * 2);  // bytes a second
  Put16(&h[32], 2);                // bytes a sample frame
  Put16(&h[34], 16);               // bits a sample
  std::memcpy(&h[36], "data", 4);
  Put32(&h[40], data_bytes);
  return h;
}

}  // namespace

std::string WavWriter::Open(const std::string& path, uint32_t sample_rate) {
  sample_rate_ = sample_rate;
  samples_ = 0;
  announced_ = -1;
  header_written_ = false;
  return file_.Open(path, /*stdout_allowed=*/true);
}

// The sizes are rewritten at the end where the output can seek; a stream keeps these.
std::string WavWriter::WriteHeader() {
  header_written_ = true;
  const auto header = Header(sample_rate_, announced_ >= 0 ? announced_ : kMostSamples);
  return file_.Write(header.data(), header.size());
}

std::string WavWriter::Write(const int16_t* samples, size_t count) {
  if (!header_written_) {
    if (std::string error = WriteHeader(); !error.empty()) return error;
  }
  // Converts at most 4096 samples per pass through this 8 KiB buffer. samples_ grows only by the
  // chunks that were actually written.
  uint8_t bytes[8192];
  while (count > 0) {
    const size_t n = std::min(count, sizeof bytes / 2);
    for (size_t i = 0; i < n; ++i) Put16(&bytes[i * 2], uint16_t(samples[i]));
    if (std::string error = file_.Write(bytes, n * 2); !error.empty()) return error;
    samples += n;
    count -= n;
    samples_ += int64_t(n);
  }
  return {};
}

std::string WavWriter::Finish() {
  // Checked first, because Header would clamp the count and the file would claim fewer samples
  // than it holds.
  if (samples_ > kMostSamples) {
    file_.Discard();
    return file_.name() + ": too long for a WAV file (4 GiB at most)";
  }
  if (!header_written_) {
    if (std::string error = WriteHeader(); !error.empty()) return error;
  }
  const auto header = Header(sample_rate_, samples_);
  if (std::string error = file_.Rewrite(0, header.data(), header.size()); !error.empty()) {
    return error;
  }
  return file_.Finish();
}

std::string WavWriter::Close() {
  // If Finish fails, the file is not committed and stays unnamed, to be discarded.
  if (std::string error = Finish(); !error.empty()) return error;
  return file_.Commit();
}

}  // namespace files
