/*
 * Reads a whole file, or the standard input for "-", into memory under a byte limit, and reports
 * failures as "NAME: reason". A regular file whose stat size already exceeds the limit is refused
 * before any read. Anything else is read in chunks until end of input, or until it has given one
 * byte more than the limit.
 */
#include "files/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "program/messages.h"

namespace files {
namespace {

constexpr size_t kChunkBytes = 64 * 1024;

class Descriptor {
 public:
  // `own` is false for the standard input, so the destructor leaves that descriptor open.
  explicit Descriptor(int fd, bool own) : fd_(fd), own_(own) {}
  ~Descriptor() {
    if (own_ && fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
  bool own_;
};

}  // namespace

std::string SizeInWords(size_t bytes) {
  constexpr size_t kKilo = 1024, kMega = 1024 * 1024;
  // An exact multiple takes the larger unit: 4194304 gives "4 MB", while 1536 gives "1536 bytes".
  if (bytes >= kMega && bytes % kMega == 0) return std::to_string(bytes / kMega) + " MB";
  if (bytes >= kKilo && bytes % kKilo == 0) return std::to_string(bytes / kKilo) + " KB";
  return std::to_string(bytes) + " bytes";
}

InputFile ReadInputFile(const std::string& path, size_t limit_bytes, const std::string& what) {
  InputFile input;
  const bool standard_input = path == "-";
  const std::string shown = standard_input ? "standard input" : path;
  // Clearing the bytes means a failed read never hands back partial data.
  const auto fail = [&](const std::string& reason) {
    input.bytes.clear();
    input.error = shown + ": " + reason;
    return input;
  };
  const auto too_large = [&] {
    input.too_large = true;
    return fail("larger than " + SizeInWords(limit_bytes) + ", too large for " + what);
  };
  const Descriptor fd(standard_input ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC),
                      !standard_input);
  if (fd.get() < 0) return fail(program::SystemError(errno));
  struct stat info = {};
  if (fstat(fd.get(), &info) != 0) return fail(program::SystemError(errno));
  if (S_ISDIR(info.st_mode)) return fail("is a folder, not " + what);
  if (S_ISREG(info.st_mode) && uint64_t(info.st_size) > limit_bytes) return too_large();

  // A device or a pipe tells no size: read until the end or one byte past the limit.
  for (;;) {
    const size_t have = input.bytes.size();
    // Reads are capped so the total stops at limit + 1. With a limit of 100 and nothing read yet,
    // `want` is 101, and a full read proves the input is too large.
    const size_t want = std::min(kChunkBytes, limit_bytes + 1 - have);
    input.bytes.resize(have + want);
    const ssize_t n = read(fd.get(), input.bytes.data() + have, want);
    if (n < 0 && errno == EINTR) {
      input.bytes.resize(have);
      continue;
    }
    if (n < 0) return fail(program::SystemError(errno));
    // Trims the slack reserved for `want` that this read did not fill.
    input.bytes.resize(have + size_t(n));
    if (n == 0) break;
    if (input.bytes.size() > limit_bytes) return too_large();
  }
  return input;
}

}  // namespace files
