#include "files/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <set>

#include "program/messages.h"
#include "program/termination.h"

namespace files {
namespace fs = std::filesystem;
namespace {

constexpr size_t kBufferBytes = 64 * 1024;
constexpr int kMostLinks = 40;
constexpr std::string_view kTemporaryMark = ".korchid-";
constexpr std::string_view kTemporaryEnd = ".part";
constexpr const char* kStandardOutput = "-";

std::string Shown(const std::string& name) {
  return name == kStandardOutput ? "standard output" : name;
}

bool WriteAllAt(int fd, uint64_t offset, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = pwrite(fd, data, size, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
    offset += uint64_t(n);
  }
  return true;
}

// The pid in ".NAME.korchid-PID.part", or 0.
pid_t TemporaryOwner(const std::string& name) {
  if (!name.starts_with('.') || !name.ends_with(kTemporaryEnd)) return 0;
  const size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string::npos || mark == 0) return 0;
  const char* first = name.data() + mark + kTemporaryMark.size();
  const char* last = name.data() + name.size() - kTemporaryEnd.size();
  pid_t pid = 0;
  const auto [stop, status] = std::from_chars(first, last, pid);
  return status == std::errc() && stop == last && pid > 0 ? pid : 0;
}

}  // namespace

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

fs::path TemporaryNameFor(const fs::path& target) {
  std::string name = ".";
  name.append(target.filename().string())
      .append(kTemporaryMark)
      .append(std::to_string(getpid()))
      .append(kTemporaryEnd);
  return target.parent_path() / name;
}

fs::path FollowLinks(const fs::path& path, std::string* error) {
  fs::path at = path;
  for (int hops = 0; hops < kMostLinks; ++hops) {
    struct stat info = {};
    if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
    std::error_code failure;
    const fs::path target = fs::read_symlink(at, failure);
    if (failure) {
      *error = Shown(path.string()) + ": " + failure.message();
      return {};
    }
    at = target.is_absolute() ? target : at.parent_path() / target;
  }
  *error = Shown(path.string()) + ": " + program::SystemError(ELOOP);
  return {};
}

void RemoveDeadTemporaries(const fs::path& folder) {
  static std::set<fs::path> cleaned;
  if (!cleaned.insert(folder).second) return;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const pid_t owner = TemporaryOwner(entry.path().filename().string());
    if (owner == 0 || owner == getpid()) continue;
    if (kill(owner, 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to judge
    std::error_code ignored;
    fs::remove(entry.path(), ignored);
  }
}

std::string OutputFile::Fail(const std::string& reason) {
  if (error_.empty()) error_ = Shown(name_) + ": " + reason;
  return error_;
}

std::string OutputFile::Open(const std::string& name, bool stdout_allowed) {
  Discard();
  name_ = name;
  error_.clear();
  buffer_.reserve(kBufferBytes);
  if (name == kStandardOutput) {
    if (!stdout_allowed) return Fail("this file cannot be streamed; name a file");
    fd_ = STDOUT_FILENO;
    own_fd_ = false;
    const int flags = fcntl(fd_, F_GETFL);
    base_ = lseek(fd_, 0, SEEK_CUR);
    seekable_ = base_ >= 0 && flags != -1 && (flags & O_APPEND) == 0;
    return {};
  }
  std::string error;
  target_ = FollowLinks(name, &error);
  if (target_.empty()) return Fail(error.substr(error.find(": ") + 2));
  struct stat info = {};
  const bool exists = stat(target_.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) return Fail("is a folder");
  if (exists && !S_ISREG(info.st_mode)) {  // a device, a FIFO: written as it is
    fd_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) return Fail(program::SystemError(errno));
    own_fd_ = true;
    base_ = lseek(fd_, 0, SEEK_CUR);
    seekable_ = base_ >= 0 && S_ISBLK(info.st_mode);
    return {};
  }
  const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
  struct stat folder_info = {};
  if (stat(folder.c_str(), &folder_info) != 0) {
    return Fail("the folder " + folder.string() + " " +
                (errno == ENOENT ? std::string("does not exist") : program::SystemError(errno)));
  }
  if (!S_ISDIR(folder_info.st_mode)) return Fail(folder.string() + " is not a folder");
  RemoveDeadTemporaries(folder);
  temporary_ = TemporaryNameFor(target_);
  unlink(temporary_.c_str());  // this process's own, from a file it opened before
  // Known to the signal handler before it exists, so that no signal can come between its
  // creation and its registration and leave it behind.
  signal_slot_ = program::RemoveOnSignal(temporary_.c_str());
  fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    const int reason = errno;
    program::ForgetOnSignal(signal_slot_);
    signal_slot_ = -1;
    temporary_.clear();
    return Fail("cannot be written in " + folder.string() + ": " + program::SystemError(reason));
  }
  own_fd_ = true;
  if (exists) fchmod(fd_, info.st_mode & 07777);  // the new file keeps the old one's mode
  base_ = 0;
  seekable_ = true;
  return {};
}

std::string OutputFile::Flush() {
  if (!error_.empty()) return error_;
  if (fd_ < 0) return Fail("not open");
  if (!buffer_.empty() && !WriteAll(fd_, buffer_.data(), buffer_.size())) {
    return Fail(program::SystemError(errno));
  }
  buffer_.clear();
  return {};
}

std::string OutputFile::Write(const void* data, size_t size) {
  if (!error_.empty()) return error_;
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const size_t part = std::min(size, kBufferBytes - buffer_.size());
    buffer_.insert(buffer_.end(), bytes, bytes + part);
    bytes += part;
    size -= part;
    if (buffer_.size() == kBufferBytes) {
      if (std::string error = Flush(); !error.empty()) return error;
    }
  }
  return {};
}

std::string OutputFile::Rewrite(uint64_t offset, const void* data, size_t size) {
  if (std::string error = Flush(); !error.empty()) return error;
  if (!seekable_) return {};
  if (!WriteAllAt(fd_, uint64_t(base_) + offset, static_cast<const uint8_t*>(data), size)) {
    return Fail(program::SystemError(errno));
  }
  return {};
}

std::string OutputFile::Finish() {
  if (std::string error = Flush(); !error.empty()) return error;
  if (own_fd_) {
    const int closed = close(fd_);
    fd_ = -1;
    if (closed != 0 && errno != EINTR) return Fail(program::SystemError(errno));
  }
  fd_ = -1;
  finished_ = true;
  return {};
}

std::string OutputFile::Commit() {
  if (!error_.empty()) return error_;
  if (finished_) return Rename();
  if (std::string error = Flush(); !error.empty()) return error;
  // A device or a pipe may not take fsync: what counts is that the writes went through.
  if (fsync(fd_) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
    return Fail(program::SystemError(errno));
  }
  if (own_fd_) {
    const int closed = close(fd_);
    fd_ = -1;
    if (closed != 0 && errno != EINTR) return Fail(program::SystemError(errno));
  }
  fd_ = -1;
  return Rename();
}

std::string OutputFile::Rename() {
  finished_ = false;
  if (temporary_.empty()) return {};
  if (rename(temporary_.c_str(), target_.c_str()) != 0) return Fail(program::SystemError(errno));
  program::ForgetOnSignal(signal_slot_);
  signal_slot_ = -1;
  temporary_.clear();
  return {};
}

void OutputFile::Discard() {
  if (fd_ >= 0 && own_fd_) close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
  program::ForgetOnSignal(signal_slot_);
  signal_slot_ = -1;
  buffer_.clear();
  finished_ = false;
}

OutputFile& OutputSet::Add(const std::string& name, std::string* error) {
  files_.push_back(std::make_unique<OutputFile>());
  *error = files_.back()->Open(name);
  return *files_.back();
}

std::string OutputSet::CommitAll() {
  std::set<fs::path> folders;
  for (const auto& file : files_) {
    if (!file->temporary().empty()) folders.insert(file->temporary().parent_path());
  }
  for (const fs::path& folder : folders) SyncFolder(folder);
  for (const auto& file : files_) {
    if (std::string error = file->Commit(); !error.empty()) return error;
  }
  files_.clear();
  return {};
}

void OutputSet::Discard() { files_.clear(); }

void SyncFolder(const fs::path& folder) {
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  syncfs(fd);
  close(fd);
}

void RunFiles::AddInput(const std::string& what, const std::string& path) {
  inputs_.push_back({what, path});
}

void RunFiles::AddOutput(const std::string& what, const std::string& path) {
  outputs_.push_back({what, path});
}

namespace {

// What makes two names the same file: the device and inode of an existing regular file,
// else the full path with its links followed. Devices and FIFOs may be shared: empty.
std::string Identity(const std::string& path) {
  if (path == kStandardOutput) return "standard output";
  std::string error;
  const fs::path target = FollowLinks(path, &error);
  if (target.empty()) return {};
  struct stat info = {};
  if (stat(target.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return {};
    return "file " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
  }
  std::error_code failure;
  return "path " + fs::weakly_canonical(fs::absolute(target, failure), failure).string();
}

}  // namespace

std::string RunFiles::Clash() const {
  std::vector<std::pair<std::string, const Named*>> seen;
  for (const Named& output : outputs_) {
    const std::string id = Identity(output.path);
    if (id.empty()) continue;
    for (const Named& input : inputs_) {
      if (Identity(input.path) == id) {
        return output.what + " " + program::Quote(output.path) + " is the " + input.what +
               ": it would be overwritten";
      }
    }
    for (const auto& [earlier_id, earlier] : seen) {
      if (earlier_id == id) {
        return earlier->what + " and " + output.what + " name the same file " +
               program::Quote(output.path);
      }
    }
    seen.emplace_back(id, &output);
  }
  return {};
}

}  // namespace files
