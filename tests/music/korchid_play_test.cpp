// build/korchid-play as a user runs it: the log, the WAV file, refusals and usage; the
// player's screen on a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/music/fixture_module.h"
#include "tests/support/files.h"
#include "tests/support/run_command.h"

namespace {

using test_support::CommandRun;
using test_support::ReadText;

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// Files of this test process only: several builds may run the tests at once.
std::string TempPath(const std::string& name) {
  return testing::TempDir() + "korchid_play_" + std::to_string(getpid()) + "_" + name;
}

CommandRun RunPlayer(const std::string& args) {
  std::vector<std::string> argv = {KORCHID_PLAY};
  for (std::string& word : test_support::Words(args)) argv.push_back(std::move(word));
  // A run that should end at once but plays in real time instead is stopped.
  return test_support::RunCommand(argv, {.time_limit_seconds = 120});
}

std::string WriteModule(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string path = TempPath(name);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// Speed 1 from row 0 on and notes on two channels; one loop is 64 row ticks.
std::vector<uint8_t> Song() {
  return FixtureModule()
      .Instrument(1, kOrganInstrument)
      .Channel(0, 0, 1)
      .Channel(0, 3, 2)
      .Track(1, {{0, Ev{1, 4, 1, 7, 1}}, {8, Ev{5, 4, 1, 1, 3}}})
      .Track(2, {{1, Ev{8, 3, 1, 0, 37}}, {40, Ev{0, 0, 0, 7, 60}}})
      .Bytes();
}

uint32_t U32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 |
         uint32_t(uint8_t(s[at + 2])) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}
uint16_t U16(const std::string& s, size_t at) {
  return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}

TEST(KorchidPlay, LogIsTheSameFromRunToRun) {
  const std::string module = WriteModule("song.mod", Song());
  const CommandRun first = RunPlayer("--log 200 " + module);
  const CommandRun second = RunPlayer("--log 200 " + module);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, second.out);

  std::istringstream lines(first.out);
  std::string line;
  std::vector<std::string> all;
  while (std::getline(lines, line)) all.push_back(line);
  ASSERT_GT(all.size(), 258u);
  EXPECT_EQ(all[0], "0 01 00");  // the reset, without the presence test
  EXPECT_EQ(all[0x3F], "0 40 3f");
  EXPECT_EQ(all[255], "0 01 20");
  EXPECT_EQ(all[256], "0 pit 37");
  EXPECT_EQ(all[257], "0 pit 5d");
  EXPECT_EQ(all[258].rfind("6 ", 0), 0u);  // the first row plays on the sixth interrupt
  EXPECT_NE(first.out.find("\n46 pit ae\n46 pit 4d\n"), std::string::npos);  // 1193180 / 60
  // Tick numbers never go back and stop at 200.
  long previous = 0;
  for (const std::string& l : all) {
    const long tick = std::stol(l);
    EXPECT_GE(tick, previous);
    EXPECT_LE(tick, 200);
    previous = tick;
  }
}

TEST(KorchidPlay, WavHasAValidHeaderAndTheRequestedLength) {
  const std::string module = WriteModule("song.mod", Song());
  const std::string wav = TempPath("song.wav");
  ASSERT_EQ(RunPlayer("--wav " + wav + " --seconds 0.5 " + module).status, 0);
  const std::string bytes = ReadText(wav);
  ASSERT_GE(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(U32(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(U32(bytes, 16), 16u);
  EXPECT_EQ(U16(bytes, 20), 1);  // PCM
  EXPECT_EQ(U16(bytes, 22), 1);  // mono
  EXPECT_EQ(U32(bytes, 24), 49716u);
  EXPECT_EQ(U32(bytes, 28), 49716u * 2);
  EXPECT_EQ(U16(bytes, 32), 2);
  EXPECT_EQ(U16(bytes, 34), 16);
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(U32(bytes, 40), 24858u * 2);
  EXPECT_EQ(bytes.size(), 44u + 24858u * 2);
  // The notes sound.
  bool sound = false;
  for (size_t i = 44; i + 1 < bytes.size(); i += 2) sound |= U16(bytes, i) != 0;
  EXPECT_TRUE(sound);
}

TEST(KorchidPlay, WavWithoutLengthHoldsOneLoopOfTheSong) {
  const std::string module = WriteModule("song.mod", Song());
  const std::string wav = TempPath("loop.wav");
  ASSERT_EQ(RunPlayer("--wav " + wav + " " + module).status, 0);
  // The first interrupt comes when the BIOS's count of 65,536 runs out, then every 23,863
  // clocks. Row 0 plays on interrupt 6 and, at speed 1, row 40 on interrupt 46: it sets 60
  // ticks a second (19,886 clocks), which the timer takes from interrupt 48 on, when the
  // count running at interrupt 46 has ended. Position 0 row 0 comes back on interrupt 70.
  const int64_t clock = 65536 + (47 - 1) * int64_t(23863) + (70 - 47) * int64_t(1193180 / 60);
  const int64_t samples = (clock + 23) / 24;
  EXPECT_EQ(U32(ReadText(wav), 40), uint32_t(samples * 2));
}

TEST(KorchidPlay, RefusesABrokenModuleNamingTheLimitAndLeavesNoFile) {
  std::vector<uint8_t> bytes = Song();
  bytes[933] = 255;
  const std::string module = WriteModule("broken.mod", bytes);
  const std::string wav = TempPath("broken.wav");
  std::remove(wav.c_str());
  const CommandRun run = RunPlayer("--wav " + wav + " " + module);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("offset 933"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("pattern count field 255"), std::string::npos) << run.err;
  EXPECT_FALSE(Exists(wav));
  EXPECT_EQ(RunPlayer("--log 10 " + module).out, "");
}

struct BadCommand {
  const char* options;
  const char* says;  // in the one line of the message
};

TEST(KorchidPlay, AMalformedCommandLineIsNamedWithStatusTwo) {
  const std::string module = WriteModule("song.mod", Song());
  const BadCommand cases[] = {
      {"--log", "--log: \""},  // the module's name taken as its value
      {"--log -3", "--log: \"-3\" is not a number of timer interrupts from 0 to"},
      {"--log 1x", "--log: \"1x\" is not"},
      {"--seconds 3", "--seconds requires --wav"},
      {"--wav x.wav --seconds 0", "--seconds: \"0\" is not a number of seconds from 0.001 to 3600"},
      {"--wav x.wav --seconds 9999", "--seconds: \"9999\" is not"},
      {"--wav x.wav --seconds 1e-9", "--seconds: \"1e-9\" is not"},
      {"--wav x.wav --seconds nan", "--seconds: \"nan\" is not"},
      {"--bogus", "unknown option --bogus"},
      {"--log 5 --wav x.wav", "excludes"},
      {"--log 5 --log 6", "--log is given 2 times"},
      {module.c_str(), "unexpected argument"},
  };
  for (const BadCommand& c : cases) {
    const std::string args = std::string(c.options) + " " + module;
    const CommandRun run = RunPlayer(args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_EQ(run.err.rfind("korchid-play: ", 0), 0u) << args << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << args << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  const CommandRun nothing = RunPlayer("");
  EXPECT_EQ(nothing.status, 2);
  EXPECT_NE(nothing.err.find("FILE is required"), std::string::npos) << nothing.err;
}

TEST(KorchidPlay, HelpAndVersionSucceed) {
  const CommandRun help = RunPlayer("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--seconds"), std::string::npos);
  const CommandRun version = RunPlayer("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("korchid-play ", 0), 0u) << version.out;
}

// --- korchid-play FILE in real time, on a pseudo-terminal and without one ---

// A run of the player on a pseudo-terminal, with the dummy sound device of SDL.
class TerminalRun {
 public:
  explicit TerminalRun(const std::string& module) {
    // The terminal's modes are read before the player exists: it changes them as it starts,
    // which on a busy machine can be before the parent runs again after a fork.
    int terminal = -1;
    if (openpty(&master_, &terminal, nullptr, nullptr, nullptr) != 0) return;
    tcgetattr(terminal, &before_);
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      // The child's controlling terminal and its descriptors 0, 1, 2.
      login_tty(terminal);                    // NOLINT(concurrency-mt-unsafe): the child alone
      setenv("SDL_AUDIODRIVER", "dummy", 1);  // NOLINT(concurrency-mt-unsafe): the child alone
      execl(KORCHID_PLAY, KORCHID_PLAY, module.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(terminal);
  }
  ~TerminalRun() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  bool started() const { return pid_ > 0 && master_ >= 0; }
  pid_t pid() const { return pid_; }
  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
  }

  // Reads the output until it holds `text` after what was read so far; false if the
  // player ends or stays silent for 30 s first.
  bool ReadUntil(const std::string& text) {
    const size_t from = output_.size();
    while (output_.find(text, from) == std::string::npos) {
      pollfd poll_fd{master_, POLLIN, 0};
      if (poll(&poll_fd, 1, 30000) <= 0) return false;
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return false;
      output_.append(buffer, size_t(n));
    }
    return true;
  }

  // Waits for the end; returns the raw wait status. Reads what is left on the way.
  // Waits for the player to end; one that is still there after 30 s is killed, so that a
  // player that misses its way out fails the test instead of hanging it.
  int Wait() {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) break;
      if (std::chrono::steady_clock::now() > deadline) kill(pid_, SIGKILL);
      pollfd poll_fd{master_, POLLIN, 0};
      if (poll(&poll_fd, 1, 100) > 0) {
        char buffer[4096];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) output_.append(buffer, size_t(n));
      }
    }
    ended_ = true;
    char buffer[4096];
    for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;)
      output_.append(buffer, size_t(n));
    return status;
  }

  // The terminal's modes as the player left them, against those before it started.
  bool TerminalRestored() const {
    termios after{};
    tcgetattr(master_, &after);
    const tcflag_t kModes = ICANON | ECHO | ISIG;
    return (after.c_lflag & kModes) == (before_.c_lflag & kModes) &&
           after.c_cc[VMIN] == before_.c_cc[VMIN];
  }
  const std::string& output() const { return output_; }

  // The lines of the last screen drawn, without the terminal's control sequences.
  std::vector<std::string> LastScreen() const {
    const size_t start = output_.rfind("korchid-play  ");
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = start; i < output_.size(); ++i) {
      const char c = output_[i];
      if (c == '\x1b') {
        while (i < output_.size() && !std::isalpha(static_cast<unsigned char>(output_[i + 1]))) ++i;
        ++i;
      } else if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else if (c != '\r') {
        line.push_back(c);
      }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  termios before_{};
  std::string output_;
};

TEST(KorchidPlayScreen, ShowsTheSongAndObeysTheKeys) {
  const std::string module = WriteModule("screen.mod", Song());
  TerminalRun run(module);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.ReadUntil("Esc or Ctrl+C stop")) << run.output();
  std::vector<std::string> screen = run.LastScreen();
  ASSERT_EQ(screen.size(), 13u) << run.output();
  EXPECT_EQ(screen[0], "korchid-play  " + std::filesystem::path(module).filename().string());
  EXPECT_EQ(screen[1].rfind("time 0:0", 0), 0u) << screen[1];
  EXPECT_NE(screen[1].find("position 1/"), std::string::npos) << screen[1];
  EXPECT_NE(screen[1].find("pattern 0"), std::string::npos) << screen[1];
  EXPECT_NE(screen[1].find("speed "), std::string::npos) << screen[1];
  for (int c = 1; c <= 9; ++c)
    EXPECT_EQ(screen[size_t(1 + c)].rfind("  " + std::to_string(c) + "  ", 0), 0u);
  EXPECT_EQ(screen[11], "volume 100%");
  EXPECT_EQ(screen[12], "Space pause  +/- volume  M mute  Esc or Ctrl+C stop");
  // The song's first notes sound on channels 1 and 4 (E-4 at row 0, an arpeggio later).
  ASSERT_TRUE(run.ReadUntil("#"));

  run.Type("-");
  ASSERT_TRUE(run.ReadUntil("volume 90%"));
  run.Type("m");
  ASSERT_TRUE(run.ReadUntil("volume 90%  muted"));
  run.Type(" ");
  ASSERT_TRUE(run.ReadUntil("muted  paused"));
  run.Type(" m+");
  ASSERT_TRUE(run.ReadUntil("volume 100%\r"));
  run.Type("\x1b");
  const int status = run.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(run.TerminalRestored());
  EXPECT_EQ(run.output().substr(run.output().size() - 6), "\x1b[?25h");
}

// Every way out puts the terminal back: Esc, Ctrl+C typed, the signals a user or a
// system sends, and a crash.
TEST(KorchidPlayScreen, EveryWayOutRestoresTheTerminal) {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer holds an asynchronous signal back until the thread it landed on calls
  // into the library again; a SIGINT sent with kill() to the player is then never handled.
  GTEST_SKIP() << "signals sent with kill() are held back under ThreadSanitizer";
#endif
  struct Case {
    const char* name;
    std::function<void(TerminalRun&)> stop;
    int exit_status;  // -1: killed by `signal`
    int signal;
  };
  const Case cases[] = {
      {"Esc", [](TerminalRun& r) { r.Type("\x1b"); }, 0, 0},
      {"Ctrl+C typed", [](TerminalRun& r) { r.Type("\x03"); }, 130, 0},
      {"SIGINT", [](TerminalRun& r) { kill(r.pid(), SIGINT); }, 130, 0},
      {"SIGTERM", [](TerminalRun& r) { kill(r.pid(), SIGTERM); }, 143, 0},
      {"SIGSEGV", [](TerminalRun& r) { kill(r.pid(), SIGSEGV); }, -1, SIGSEGV},
  };
  const std::string module = WriteModule("ways.mod", Song());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalRun run(module);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.ReadUntil("Esc or Ctrl+C stop"));
    c.stop(run);
    const int status = run.Wait();
    if (c.exit_status >= 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exit_status) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    }
    EXPECT_TRUE(run.TerminalRestored());
    EXPECT_NE(run.output().find("\x1b[?25h"), std::string::npos);
  }
}

TEST(KorchidPlay, WithoutATerminalItPrintsALinePerPosition) {
  const std::string module = WriteModule("plain.mod", Song());
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // NOLINT(concurrency-mt-unsafe): the child alone
    execl(KORCHID_PLAY, KORCHID_PLAY, module.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipe_fds[1]);
  // The song is one position long: it comes back to it a bit more than a second later.
  std::string text;
  while (std::count(text.begin(), text.end(), '\n') < 2) {
    pollfd poll_fd{pipe_fds[0], POLLIN, 0};
    if (poll(&poll_fd, 1, 30000) <= 0) break;
    char buffer[256];
    const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, size_t(n));
  }
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  close(pipe_fds[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
  EXPECT_EQ(text.rfind("0:00.0  position 1/1  pattern 0\n0:01.", 0), 0u) << text;
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
}

TEST(KorchidPlay, WithoutASoundDeviceItSaysSoInOneLine) {
  const std::string out = TempPath("nodev.out"), err = TempPath("nodev.err");
  const std::string module = WriteModule("nodev.mod", Song());
  const std::string line = "SDL_AUDIODRIVER=alsa AUDIODEV=hw:99 timeout 60 " +
                           std::string(KORCHID_PLAY) + " " + module + " </dev/null >" + out +
                           " 2>" + err;
  const int raw = std::system(line.c_str());  // NOLINT(concurrency-mt-unsafe)
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw;
  const std::string text = ReadText(err);
  EXPECT_EQ(text.rfind("korchid-play: no sound device (", 0), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(ReadText(out), "");
}

}  // namespace
