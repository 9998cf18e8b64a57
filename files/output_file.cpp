#include "files/output_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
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
// Different names tried for a temporary before giving up: another process may hold one.
constexpr int kTemporaryAttempts = 100;
// A dead run's temporary younger than this may still be in use: the run may have been in
// another PID namespace, or its number already taken again.
constexpr auto kDeadTemporaryAge = std::chrono::minutes(5);
constexpr size_t kDefaultNameLimit = 255;

bool g_replace_read_only = false;

std::string Shown(const std::string& name) {
  return name == kStandardOutput ? "standard output" : program::ShortenPath(name);
}

}  // namespace

// The scope in which a process number means one process: this machine's running kernel
// (its boot) and this process's PID namespace.
const std::string& TemporaryScope() {
  static const std::string scope = [] {
    std::string boot;
    std::ifstream("/proc/sys/kernel/random/boot_id") >> boot;
    std::error_code error;
    const std::string name_space = fs::read_symlink("/proc/self/ns/pid", error).string();
    if (boot.empty() || error) return std::string();
    uint32_t hash = 2166136261u;  // FNV-1a
    for (const char c : boot + name_space) hash = (hash ^ uint8_t(c)) * 16777619u;
    char text[9];
    std::snprintf(text, sizeof text, "%08x", unsigned(hash));
    return std::string(text);
  }();
  return scope;
}

namespace {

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

// Who made a temporary named ".NAME.korchid-PID-SCOPE[-N].part": pid 0 when the name is
// not one.
struct TemporaryOwner {
  pid_t pid = 0;
  std::string scope;
};

TemporaryOwner OwnerOf(const std::string& name) {
  if (!name.starts_with('.') || !name.ends_with(kTemporaryEnd)) return {};
  const size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string::npos || mark == 0) return {};
  const char* first = name.data() + mark + kTemporaryMark.size();
  const char* last = name.data() + name.size() - kTemporaryEnd.size();
  pid_t pid = 0;
  const auto [stop, status] = std::from_chars(first, last, pid);
  if (status != std::errc() || pid <= 0 || stop == last || *stop != '-') return {};
  const std::string_view rest(stop + 1, size_t(last - stop - 1));
  return {pid, std::string(rest.substr(0, rest.find('-')))};
}

// A link that the kernel's protected_symlinks rule lets this process follow: its own, or
// one in a folder that is not both sticky and writable by all, or one whose owner owns that
// folder. Else the reason it is not followed.
std::string RefusedLink(const fs::path& link, const struct stat& link_info) {
  if (link_info.st_uid == geteuid()) return {};
  const fs::path folder = link.has_parent_path() ? link.parent_path() : fs::path(".");
  struct stat folder_info = {};
  if (stat(folder.c_str(), &folder_info) != 0) return program::SystemError(errno);
  const bool shared = (folder_info.st_mode & S_ISVTX) != 0 && (folder_info.st_mode & S_IWOTH) != 0;
  if (!shared || folder_info.st_uid == link_info.st_uid) return {};
  struct passwd entry = {};
  struct passwd* owner = nullptr;
  std::vector<char> text(4096);
  getpwuid_r(link_info.st_uid, &entry, text.data(), text.size(), &owner);
  const std::string who = owner != nullptr ? owner->pw_name : std::to_string(link_info.st_uid);
  return "a link of another user (" + who + ") in the shared folder " +
         program::ShortenPath(folder.string()) +
         ", which all may write: not followed, as the system would not";
}

// The longest file name the folder takes.
size_t NameLimit(const fs::path& folder) {
  const long limit = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? size_t(limit) : kDefaultNameLimit;
}

// The start of a name, at most `most` bytes, not cut inside a UTF-8 character.
std::string NameStart(const std::string& name, size_t most) {
  if (name.size() <= most) return name;
  size_t end = most;
  while (end > 0 && (uint8_t(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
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

void ReplaceReadOnlyFiles(bool replace) { g_replace_read_only = replace; }

fs::path TemporaryNameFor(const fs::path& target, int attempt) {
  std::string mark(kTemporaryMark);
  mark.append(std::to_string(getpid()))
      .append("-")
      .append(TemporaryScope().empty() ? "0" : TemporaryScope());
  if (attempt > 0) mark.append("-").append(std::to_string(attempt));
  mark.append(kTemporaryEnd);
  // A name near the folder's limit gives its temporary only as much of itself as fits.
  const size_t limit = NameLimit(target.parent_path());
  const size_t room = limit > mark.size() + 2 ? limit - mark.size() - 1 : 1;
  std::string name = ".";
  name.append(NameStart(target.filename().string(), room)).append(mark);
  return target.parent_path() / name;
}

fs::path FollowLinks(const fs::path& path, std::string* error) {
  fs::path at = path;
  for (int hops = 0; hops < kMostLinks; ++hops) {
    struct stat info = {};
    if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
    if (const std::string refused = RefusedLink(at, info); !refused.empty()) {
      *error = Shown(at.string()) + ": " + refused;
      return {};
    }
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
  if (TemporaryScope().empty() || !cleaned.insert(folder).second) return;
  const auto old_enough = std::chrono::system_clock::now() - kDeadTemporaryAge;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const TemporaryOwner owner = OwnerOf(entry.path().filename().string());
    // Only a process of this kernel and namespace is known dead by its number.
    if (owner.pid == 0 || owner.pid == getpid() || owner.scope != TemporaryScope()) continue;
    struct stat info = {};
    if (lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (info.st_uid != geteuid()) continue;  // another user's
    const auto modified = std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec);
    if (modified > old_enough) continue;
    if (kill(owner.pid, 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to judge
    unlink(entry.path().c_str());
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
    // What streams is binary (sound, samples): on a terminal it would garble the screen.
    if (isatty(STDOUT_FILENO) != 0) {
      return Fail(
          "is a terminal, where binary data would garble the screen; send it to a file "
          "or a pipe");
    }
    fd_ = STDOUT_FILENO;
    own_fd_ = false;
    const int flags = fcntl(fd_, F_GETFL);
    base_ = lseek(fd_, 0, SEEK_CUR);
    seekable_ = base_ >= 0 && flags != -1 && (flags & O_APPEND) == 0;
    return {};
  }
  std::string error;
  target_ = FollowLinks(name, &error);
  if (target_.empty()) {
    error_ = error;  // it names the link where it stopped
    return error_;
  }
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
    return Fail("the folder " + program::ShortenPath(folder.string()) + " " +
                (errno == ENOENT ? std::string("does not exist") : program::SystemError(errno)));
  }
  if (!S_ISDIR(folder_info.st_mode))
    return Fail(program::ShortenPath(folder.string()) + " is not a folder");
  if (exists && !g_replace_read_only &&
      ((info.st_mode & 0222) == 0 || faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)) {
    return Fail("the file is read-only: not replaced (--force replaces it)");
  }
  RemoveDeadTemporaries(folder);
  // The new file gets the old one's mode from its start, never a looser one for a moment;
  // a new file the usual 0666 less the umask.
  const mode_t mode = exists ? info.st_mode & 07777 : 0666;
  int reason = EEXIST;
  for (int attempt = 0; attempt < kTemporaryAttempts && reason == EEXIST; ++attempt) {
    temporary_ = TemporaryNameFor(target_, attempt);
    // Known to the signal handler before it exists, so that no signal can come between its
    // creation and its registration and leave it behind.
    signal_slot_ = program::RemoveOnSignal(temporary_.c_str());
    fd_ =
        open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777);
    if (fd_ >= 0) break;
    reason = errno;
    program::ForgetOnSignal(signal_slot_);  // the name is another's: it stays
    signal_slot_ = -1;
    temporary_.clear();
  }
  if (fd_ < 0) {
    return Fail(
        "cannot be written in the folder " + program::ShortenPath(folder.string()) + ": " +
        (reason == EEXIST ? "every temporary name is taken" : program::SystemError(reason)));
  }
  own_fd_ = true;
  if (exists) {
    // Another user's file stays theirs where this user may say so (root); the mode comes
    // after the owner, since a change of owner clears the set-user and set-group bits.
    if (info.st_uid != geteuid() || info.st_gid != getegid()) {
      if (fchown(fd_, info.st_uid, info.st_gid) != 0) {
        [[maybe_unused]] const int ignored = fchown(fd_, uid_t(-1), info.st_gid);
      }
    }
    struct stat made = {};
    if (fstat(fd_, &made) == 0 && (made.st_mode & 07777) != mode) fchmod(fd_, mode);  // umask
  }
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
// else the full path with its links followed. Devices and FIFOs may be shared: empty. "-"
// is the standard input or output (`stream`), the same as a file it is open on.
std::string Identity(const std::string& path, int stream) {
  struct stat info = {};
  if (path == kStandardOutput) {
    if (fstat(stream, &info) == 0 && S_ISREG(info.st_mode)) {
      return "file " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    }
    return stream == STDOUT_FILENO ? "standard output" : "standard input";
  }
  std::string error;
  const fs::path target = FollowLinks(path, &error);
  if (target.empty()) return {};
  if (stat(target.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return {};
    return "file " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
  }
  std::error_code failure;
  return "path " + fs::weakly_canonical(fs::absolute(target, failure), failure).string();
}

std::string ShownAs(const std::string& path) {
  return path == kStandardOutput ? "- (the standard output)" : program::Quote(path);
}

}  // namespace

std::string RunFiles::Clash() const {
  std::vector<std::pair<std::string, const Named*>> seen;
  for (const Named& output : outputs_) {
    const std::string id = Identity(output.path, STDOUT_FILENO);
    if (id.empty()) continue;
    for (const Named& input : inputs_) {
      if (Identity(input.path, STDIN_FILENO) == id) {
        return output.what + " " + ShownAs(output.path) + " is the " + input.what +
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
