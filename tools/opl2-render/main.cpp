// opl2-render STREAM OUT: renders a register stream through the chip to raw signed 16-bit
// little-endian mono samples at the chip's rate (3,579,545 / 72 Hz).
//
// Exit status 0 on success, 2 on any error (usage, unreadable or bad stream, unwritable
// output). The output appears only when complete: it is written to a temporary file in
// the same folder and renamed at the end.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "host/command_line.h"
#include "opl2/chip.h"
#include "tools/opl2-render/command_line.h"
#include "tools/opl2-render/register_stream.h"

namespace {

constexpr int kFailure = 2;

class TempOutput {
 public:
  explicit TempOutput(const std::string& final_path)
      : final_path_(final_path), path_(final_path + ".XXXXXX") {
    const int fd = mkstemp(path_.data());
    if (fd >= 0) {  // mkstemp makes the file private; give it the usual permissions
      const mode_t mask = umask(0);
      umask(mask);
      fchmod(fd, 0666 & ~mask);
    }
    if (fd >= 0) file_ = fdopen(fd, "wb");
    if (fd >= 0 && !file_) close(fd);
    if (!file_ && fd >= 0) std::remove(path_.c_str());
  }
  ~TempOutput() {
    if (file_) std::fclose(file_);
    if (!committed_) std::remove(path_.c_str());
  }
  bool ok() const { return file_ != nullptr && !failed_; }
  void Write(const int16_t* samples, size_t count) {
    bytes_.resize(count * 2);
    for (size_t i = 0; i < count; ++i) {  // little-endian whatever the host
      bytes_[2 * i] = uint8_t(uint16_t(samples[i]) & 0xFF);
      bytes_[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
    }
    if (ok() && std::fwrite(bytes_.data(), 1, bytes_.size(), file_) != bytes_.size())
      failed_ = true;
  }
  bool Commit() {
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (failed_ || !closed || std::rename(path_.c_str(), final_path_.c_str()) != 0) return false;
    committed_ = true;
    return true;
  }

 private:
  std::string final_path_, path_;
  std::FILE* file_ = nullptr;
  bool failed_ = false, committed_ = false;
  std::vector<uint8_t> bytes_;
};

}  // namespace

int main(int argc, char** argv) {
  RenderCommand command;
  const auto app = RenderCommandLine(command);
  if (const auto exit = host::ReadCommandLine(*app, argc, argv)) return *exit;
  const std::string& stream_path = command.stream_path;
  const std::string& out_path = command.out_path;
  std::ifstream in(stream_path);
  if (!in) {
    std::fprintf(stderr, "opl2-render: cannot read %s: %s\n", stream_path.c_str(),
                 std::generic_category().message(errno).c_str());
    return kFailure;
  }
  TempOutput out(out_path);
  if (!out.ok()) {
    std::fprintf(stderr, "opl2-render: cannot create %s: %s\n", out_path.c_str(),
                 std::generic_category().message(errno).c_str());
    return kFailure;
  }

  opl2::Chip chip;
  std::vector<int16_t> buffer(4096);
  opl2::StreamHandlers handlers;
  handlers.write = [&](uint8_t reg, uint8_t value) { chip.Write(reg, value); };
  handlers.generate = [&](uint32_t samples) {
    while (samples > 0) {
      const uint32_t part = std::min<uint32_t>(samples, uint32_t(buffer.size()));
      chip.Generate(buffer.data(), part);
      out.Write(buffer.data(), part);
      samples -= part;
    }
  };
  opl2::StreamError error;
  if (!opl2::ReadRegisterStream(in, handlers, error)) {
    if (error.line > 0)
      std::fprintf(stderr, "opl2-render: %s:%d: %s\n", stream_path.c_str(), error.line,
                   error.message.c_str());
    else
      std::fprintf(stderr, "opl2-render: %s: %s\n", stream_path.c_str(), error.message.c_str());
    return kFailure;
  }
  if (!out.ok() || !out.Commit()) {
    std::fprintf(stderr, "opl2-render: cannot write %s\n", out_path.c_str());
    return kFailure;
  }
  return 0;
}
