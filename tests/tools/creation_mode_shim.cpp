// Preloaded into a program under test: notes the mode each of its files had at the moment
// it was created (O_CREAT), before the program could change it, one octal line a file in
// the file named by KORCHID_CREATION_LOG.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

extern "C" int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0) {
    va_list arguments;
    va_start(arguments, flags);
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized): va_start is the line above
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  using Open = int (*)(const char*, int, ...);
  static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
  const int fd = real(path, flags, mode);
  const char* log = getenv("KORCHID_CREATION_LOG");  // NOLINT(concurrency-mt-unsafe)
  struct stat made = {};
  if (fd < 0 || (flags & O_CREAT) == 0 || log == nullptr || fstat(fd, &made) != 0) return fd;
  const char* slash = std::strrchr(path, '/');
  char line[600];
  const int length = std::snprintf(line, sizeof line, "%s %o\n", slash ? slash + 1 : path,
                                   unsigned(made.st_mode & 07777));
  const int out = real(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (out < 0) return fd;
  const size_t size = std::min(size_t(std::max(length, 0)), sizeof line - 1);
  if (write(out, line, size) != ssize_t(size))
    std::fputs("creation_mode_shim: log not written\n", stderr);
  close(out);
  return fd;
}
