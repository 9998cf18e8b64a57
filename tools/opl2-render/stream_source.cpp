/*
 * Opens a register stream so it can be read more than once. A regular file is re-read from disk in
 * 64 KiB blocks, starting at the offset where the stream began. A pipe or device is read whole
 * into memory once, subject to the size limit. Start rewinds the chosen buffer and clears the
 * stream state, so every pass begins at the same first byte. A failure sets error(), and a regular
 * file that is too large gets no buffer, so Start must only be called when error() is empty.
 */
#include "tools/opl2-render/stream_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "files/input_file.h"
#include "program/messages.h"

namespace opl2_render {
namespace {

constexpr size_t kBlockBytes = 64 * 1024;
constexpr const char* kWhat = "a register stream";

}  // namespace

StreamSource::StreamSource(const std::string& path, size_t limit_bytes) {
  const bool standard_input = path == "-";
  const std::string shown = standard_input ? "standard input" : program::ShortenPath(path);
  fd_ = standard_input ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // Standard input is never closed by the destructor; only a descriptor opened here is.
  own_fd_ = !standard_input && fd_ >= 0;
  struct stat info = {};
  if (fd_ < 0 || fstat(fd_, &info) != 0) {
    error_ = shown + ": " + program::SystemError(errno);
    return;
  }
  // Size is measured from the current offset, so standard input redirected from a partly read file
  // counts only what is left.
  const off_t start = S_ISREG(info.st_mode) ? lseek(fd_, 0, SEEK_CUR) : -1;
  if (start < 0) {  // a pipe or a device: read once, with the limit
    files::InputFile input = files::ReadInputFile(path, limit_bytes, kWhat);
    error_ = input.error;
    too_large_ = input.too_large;
    buffer_ = std::make_unique<Memory>(std::move(input.bytes));
  } else if (uint64_t(info.st_size - start) > limit_bytes) {
    error_ =
        shown + ": larger than " + files::SizeInWords(limit_bytes) + ", too large for " + kWhat;
    too_large_ = true;
  } else {
    buffer_ = std::make_unique<Blocks>(fd_, int64_t(start));
  }
  if (buffer_ != nullptr) stream_ = std::make_unique<std::istream>(buffer_.get());
}

StreamSource::~StreamSource() {
  if (own_fd_) close(fd_);
}

std::istream& StreamSource::Start() {
  buffer_->Rewind();
  stream_->clear();
  return *stream_;
}

void StreamSource::Blocks::Rewind() {
  // Seeking back to the start and emptying the get area makes the next read call underflow for
  // fresh bytes.
  lseek(fd_, start_, SEEK_SET);
  setg(nullptr, nullptr, nullptr);
}

StreamSource::Blocks::int_type StreamSource::Blocks::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  block_.resize(kBlockBytes);
  ssize_t n = 0;
  do {
    n = read(fd_, block_.data(), block_.size());
  } while (n < 0 && errno == EINTR);
  // The stream takes an exception here for a failed read and goes bad ("read error").
  if (n < 0) throw std::system_error(errno, std::generic_category());
  if (n == 0) return traits_type::eof();
  setg(block_.data(), block_.data(), block_.data() + n);
  return traits_type::to_int_type(*gptr());
}

void StreamSource::Memory::Rewind() {
  char* first = reinterpret_cast<char*>(bytes_.data());
  setg(first, first, first + bytes_.size());
}

}  // namespace opl2_render
