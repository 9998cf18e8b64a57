#include "program/program_start.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace program {

void StartProgram() {
  struct Standard {
    int fd;
    int wrong_way;  // the access that makes every use of it fail with EBADF
  };
  constexpr Standard kStandard[] = {
      {STDIN_FILENO, O_WRONLY}, {STDOUT_FILENO, O_RDONLY}, {STDERR_FILENO, O_RDONLY}};
  for (const Standard& standard : kStandard) {
    if (fcntl(standard.fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number, which is this one: the lower ones are open.
    const int fd = open("/dev/null", standard.wrong_way);
    if (fd >= 0 && fd != standard.fd) close(fd);
  }
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace program
