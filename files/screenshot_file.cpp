#include "files/screenshot_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "files/indexed_png.h"
#include "files/output_file.h"
#include "files/true_colour_png.h"
#include "picture/crt_scaler.h"
#include "program/messages.h"

namespace files {
namespace {

constexpr std::string_view kPrefix = "korchid-";
constexpr std::string_view kSuffix = ".png";
constexpr size_t kLeastDigits = 4;
constexpr size_t kMostDigits = 9;
constexpr uint8_t kGraphicsMode = 0x13;
// Five pixels across and six down for every VGA pixel: whole pixels, and 4:3.
constexpr int kLargeWidth = 1600;
constexpr int kLargeHeight = 1200;

std::string EncodeScreenshot(const pc::Machine& machine, ScreenshotKind kind,
                             std::vector<uint8_t>& png) {
  if (kind == ScreenshotKind::kIndexed)
    return EncodeIndexedPng(machine.screen(), machine.dac(), png, kVgaPixelAspect);
  std::vector<uint32_t> pixels(size_t(kLargeWidth) * kLargeHeight);
  picture::CrtScaler scaler;
  scaler.Scale(machine.screen(), machine.dac(), pixels.data(), kLargeWidth, kLargeHeight,
               kLargeWidth * 4);
  return EncodeTrueColourPng(pixels.data(), kLargeWidth, kLargeHeight, false, png);
}

// The number in "korchid-<digits>.png", or 0 for any other name.
long ScreenshotNumber(const std::string& name) {
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix)) {
    return 0;
  }
  const std::string digits =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  if (digits.size() > kMostDigits || digits.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  return std::stol(digits);
}

std::string ScreenshotName(long number) {
  std::string digits = std::to_string(number);
  if (digits.size() < kLeastDigits) digits.insert(0, kLeastDigits - digits.size(), '0');
  return std::string(kPrefix).append(digits).append(kSuffix);
}

// One after the highest number the folder lists; 1 when it lists none, or cannot be read.
long FirstNumber(const std::filesystem::path& folder) {
  long highest = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    highest = std::max(highest, ScreenshotNumber(entry.path().filename().string()));
  }
  return highest + 1;
}

enum class Creation { kSaved, kNameTaken, kFailed };

// Creates the file only if nothing has its name, and writes the picture to the disk; on a
// failure the file goes again (when it is still the one made here) and *error says why.
Creation CreateWhole(const std::filesystem::path& path, const std::vector<uint8_t>& png,
                     std::string* error) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0 && errno == EEXIST) return Creation::kNameTaken;
  if (fd < 0) {
    *error = path.string() + ": " + program::SystemError(errno);
    return Creation::kFailed;
  }
  struct stat made = {};
  fstat(fd, &made);
  // A file system that cannot sync (EINVAL) has still taken the writes.
  const bool written = WriteAll(fd, png.data(), png.size()) && (fsync(fd) == 0 || errno == EINVAL);
  const int write_error = errno;
  const bool closed = close(fd) == 0;
  if (written && closed) return Creation::kSaved;
  *error = path.string() + ": " + program::SystemError(written ? errno : write_error);
  struct stat now = {};
  if (lstat(path.c_str(), &now) == 0 && now.st_dev == made.st_dev && now.st_ino == made.st_ino)
    unlink(path.c_str());
  return Creation::kFailed;
}

// The picture written whole into an unnamed file of the folder (O_TMPFILE), to be given its
// name only then: a crash or a kill leaves no part of a picture under a screenshot's name.
// Returns the descriptor, or -1 where the file system or the kernel has no unnamed files.
int WriteUnnamed(const std::filesystem::path& folder, const std::vector<uint8_t>& png,
                 std::string* error) {
  const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
      *error = folder.string() + ": " + program::SystemError(errno);
    return -1;
  }
  if (WriteAll(fd, png.data(), png.size()) && (fsync(fd) == 0 || errno == EINVAL)) return fd;
  *error = folder.string() + ": " + program::SystemError(errno);
  close(fd);
  return -1;
}

// Gives the unnamed file its name, unless something has that name already.
Creation NameUnnamed(int fd, const std::filesystem::path& path, std::string* error) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
    return Creation::kSaved;
  if (errno == EEXIST) return Creation::kNameTaken;
  *error = path.string() + ": " + program::SystemError(errno);
  return Creation::kFailed;
}

}  // namespace

std::string NextScreenshotName(const std::filesystem::path& folder) {
  return ScreenshotName(FirstNumber(folder));
}

SavedScreenshot SaveScreenshot(const pc::Machine& machine, const std::filesystem::path& folder,
                               ScreenshotKind kind) {
  if (machine.video_mode() != kGraphicsMode) return {{}, "the screen is not in the graphics mode"};
  std::vector<uint8_t> png;
  if (std::string error = EncodeScreenshot(machine, kind, png); !error.empty()) return {{}, error};
  std::string error;
  const std::filesystem::path where = folder.empty() ? "." : folder;
  const int unnamed = WriteUnnamed(where, png, &error);
  if (unnamed < 0 && !error.empty()) return {{}, error};
  for (long number = FirstNumber(folder); number <= kLastScreenshotNumber; ++number) {
    const std::filesystem::path path = folder / ScreenshotName(number);
    const Creation made =
        unnamed >= 0 ? NameUnnamed(unnamed, path, &error) : CreateWhole(path, png, &error);
    if (made == Creation::kNameTaken) continue;
    if (unnamed >= 0) close(unnamed);
    if (made == Creation::kSaved) return {path, {}};
    return {{}, error};
  }
  if (unnamed >= 0) close(unnamed);
  return {{},
          "no number is left after " + ScreenshotName(kLastScreenshotNumber) +
              " (move the screenshots elsewhere)"};
}

}  // namespace files
