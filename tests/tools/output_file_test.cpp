// Every program that writes a file, against what may stand at the file's place: a device,
// a symbolic link, a good file on a full disk, one of its own inputs; and stopped by a
// signal on the way. Nothing that was there is harmed, and nothing half-written is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "tests/support/files.h"
#include "tests/support/run_command.h"

namespace tools_test {
namespace {

using test_support::CommandRun;
using test_support::ReadText;
using test_support::RunCommand;
using test_support::ScratchFolder;
using test_support::StartedProgram;
using test_support::WaitForFile;
using test_support::WriteText;

namespace fs = std::filesystem;

bool HaveFfmpeg() {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the tests start no threads of their own
  return std::system("command -v ffmpeg >/dev/null 2>&1") == 0;
}

bool IsRoot() { return geteuid() == 0; }

// A program writing one file: its command for the output's name, in a folder that holds
// its input under the name `input` (empty when it reads none).
struct Writer {
  const char* what;
  std::string input;  // a file to copy into the folder as "in"
  std::function<std::vector<std::string>(const std::string& out)> command;
  bool needs_ffmpeg = false;
};

std::vector<Writer> Writers() {
  const std::string module = KORCHID_MODULE_FILE, score = KORCHID_SCORE_FILE;
  return {
      {"opl2-render", "",
       [](const std::string& out) {
         return std::vector<std::string>{OPL2_RENDER, "in", out};
       }},
      {"korchid-play --wav", module,
       [](const std::string& out) {
         return std::vector<std::string>{KORCHID_PLAY, "--wav", out, "--seconds", "0.2", "in"};
       }},
      {"korchid-play --wav --rate", module,
       [](const std::string& out) {
         return std::vector<std::string>{KORCHID_PLAY, "--wav",     out,   "--rate",
                                         "44100",      "--seconds", "0.2", "in"};
       }},
      {"korchid-play --vgm", module,
       [](const std::string& out) {
         return std::vector<std::string>{KORCHID_PLAY, "--vgm", out, "in"};
       }},
      {"korchid-modbuild --bin", score,
       [](const std::string& out) {
         return std::vector<std::string>{KORCHID_MODBUILD, "in", "--bin", out};
       }},
      {"korchid-modbuild --cpp", score,
       [](const std::string& out) {
         return std::vector<std::string>{KORCHID_MODBUILD, "in", "--cpp", out};
       }},
      {"korchid-capture --wav", "",
       [](const std::string& out) {
         return std::vector<std::string>{KORCHID_CAPTURE, "--frames", "3", "--wav", out};
       }},
      {"korchid-capture --vgm", "",
       [](const std::string& out) {
         return std::vector<std::string>{KORCHID_CAPTURE, "--frames", "3", "--vgm", out};
       }},
      {"korchid-capture --video", "",
       [](const std::string& out) {
         return std::vector<std::string>{KORCHID_CAPTURE, "--frames", "3", "--video", out};
       },
       true},
  };
}

constexpr const char* kStream = "w 20 01\nw 60 f0\nw 80 f0\nw a0 41\nw b0 32\ns 30000\n";

// A folder with the writer's input as "in".
void PutInput(const Writer& writer, const ScratchFolder& scratch) {
  if (writer.input.empty()) {
    WriteText(scratch / "in", kStream);
  } else {
    fs::copy_file(writer.input, scratch / "in");
  }
}

bool NoTemporaries(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().find(".korchid-") != std::string::npos) return false;
  }
  return true;
}

TEST(OutputFiles, ADeviceStaysADevice) {
  if (!IsRoot()) GTEST_SKIP() << "making a device node needs root";
  for (const Writer& writer : Writers()) {
    if (writer.needs_ffmpeg && !HaveFfmpeg()) continue;
    SCOPED_TRACE(writer.what);
    ScratchFolder scratch;
    PutInput(writer, scratch);
    const std::string device = scratch / "null";
    ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);  // like /dev/null
    const CommandRun run = RunCommand(writer.command("null"), {.folder = scratch.path()});
    EXPECT_EQ(run.status, 0) << run.err;
    struct stat info = {};
    ASSERT_EQ(stat(device.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(scratch.Files(), (std::set<std::string>{"in", "null"}));
  }
}

TEST(OutputFiles, ASymbolicLinkIsFollowed) {
  for (const Writer& writer : Writers()) {
    if (writer.needs_ffmpeg && !HaveFfmpeg()) continue;
    SCOPED_TRACE(writer.what);
    ScratchFolder scratch;
    PutInput(writer, scratch);
    fs::create_directory(scratch / "real");
    fs::create_symlink("real/target", scratch / "link");
    const CommandRun run = RunCommand(writer.command("link"), {.folder = scratch.path()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(scratch / "link"));
    EXPECT_GT(fs::file_size(scratch / "real/target"), 0u);
    EXPECT_EQ(scratch.Files(), (std::set<std::string>{"in", "link", "real"}));
    EXPECT_TRUE(NoTemporaries(scratch / "real"));
  }
}

// A small file system of its own, filled up, with a good file on it.
class FullDisk {
 public:
  explicit FullDisk(const fs::path& at) : at_(at) {
    fs::create_directory(at);
    mounted_ = mount("tmpfs", at.c_str(), "tmpfs", 0, "size=64k") == 0;
    if (!mounted_) return;
    WriteText(at / "good", "a good file\n");
    WriteText(at / "filler", std::string(1 << 20, 'f'));  // cut short where the disk ends
  }
  ~FullDisk() {
    if (mounted_) umount(at_.c_str());
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

TEST(OutputFiles, AGoodFileOnAFullDiskStaysAsItWas) {
  if (!IsRoot()) GTEST_SKIP() << "mounting a small file system needs root";
  for (const Writer& writer : Writers()) {
    if (writer.needs_ffmpeg && !HaveFfmpeg()) continue;
    SCOPED_TRACE(writer.what);
    ScratchFolder scratch;
    PutInput(writer, scratch);
    const FullDisk disk(scratch.path() / "full");
    if (!disk.mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
    const CommandRun run = RunCommand(writer.command("full/good"), {.folder = scratch.path()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    EXPECT_EQ(ReadText(scratch / "full/good"), "a good file\n");
    EXPECT_TRUE(NoTemporaries(scratch.path() / "full"));
  }
}

TEST(OutputFiles, AnOutputThatIsAnInputIsRefused) {
  for (const Writer& writer : Writers()) {
    if (writer.needs_ffmpeg && !HaveFfmpeg()) continue;
    SCOPED_TRACE(writer.what);
    ScratchFolder scratch;
    PutInput(writer, scratch);
    const std::string before = ReadText(scratch / "in");
    fs::create_symlink("in", scratch / "same");
    // The capture reads no file: its two outputs of one name stand for the case.
    std::vector<std::string> command = writer.command("same");
    if (std::string(writer.what).starts_with("korchid-capture")) {
      command.insert(command.end(), {"--png", "1", "--out", ".", "--wav", "in"});
      command.erase(command.begin() + 3, command.begin() + 5);  // its own --wav or --video
      command.insert(command.end(), {"--video", "in"});
    }
    const CommandRun run = RunCommand(command, {.folder = scratch.path()});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(ReadText(scratch / "in"), before);
    EXPECT_EQ(scratch.Files(), (std::set<std::string>{"in", "same"}));
  }
}

// Long work for each writer, stopped by a signal once its temporary file is there.
struct LongRun {
  const char* what;
  std::vector<std::string> command;
  const char* under_way;  // a temporary file that shows the work has begun
  uintmax_t bytes = 0;    // ... once it holds this much
  bool needs_ffmpeg = false;
};

TEST(OutputFiles, AnInterruptedRunLeavesNothing) {
  ScratchFolder scratch;
  fs::copy_file(KORCHID_MODULE_FILE, scratch / "m.bin");
  WriteText(scratch / "long.txt", "w 20 01\ns 1000000000\ns 1000000000\n");
  const std::string fifo = scratch / "score.fifo";  // a score that never comes
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const LongRun runs[] = {
      {"opl2-render", {OPL2_RENDER, "long.txt", "out"}, ".out.korchid-", 1},
      {"korchid-play",
       {KORCHID_PLAY, "--wav", "out", "--seconds", "3600", "m.bin"},
       ".out.korchid-",
       1},
      // Blocked on its score, with both outputs open.
      {"korchid-modbuild",
       {KORCHID_MODBUILD, "score.fifo", "--bin", "out", "--cpp", "out2"},
       ".out2.korchid-"},
      {"korchid-capture",
       {KORCHID_CAPTURE, "--frames", "100000", "--wav", "out", "--png", "every:1"},
       ".frame-2.png.korchid-"},
      {"korchid-capture with video",
       {KORCHID_CAPTURE, "--frames", "100000", "--video", "out", "--png", "every:1"},
       ".frame-2.png.korchid-",
       0,
       true},
  };
  for (const LongRun& long_run : runs) {
    if (long_run.needs_ffmpeg && !HaveFfmpeg()) continue;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      SCOPED_TRACE(std::string(long_run.what) + " " + std::to_string(signal));
      const std::set<std::string> before = scratch.Files();
      StartedProgram started(long_run.command,
                             {.folder = scratch.path(), .own_process_group = true});
      ASSERT_TRUE(WaitForFile(scratch.path(), long_run.under_way, long_run.bytes));
      kill(started.pid(), signal);
      const CommandRun run = started.Wait();
      EXPECT_EQ(run.status, 128 + signal) << run.err;
      EXPECT_EQ(scratch.Files(), before);
    }
  }
}

// Ctrl+C in a terminal reaches the whole process group, ffmpeg too: the capture still
// reports its own signal.
TEST(OutputFiles, ASignalToTheCapturesGroupGivesItsStatus) {
  const bool ffmpeg = HaveFfmpeg();
  for (const bool video : {false, true}) {
    if (video && !ffmpeg) {
      std::printf("ffmpeg is not installed: the capture with video is not tried\n");
      continue;
    }
    for (const int signal : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(std::string(video ? "video " : "") + std::to_string(signal));
      ScratchFolder scratch;
      StartedProgram started(
          {KORCHID_CAPTURE, "--frames", "100000", video ? "--video" : "--wav", "out"},
          {.folder = scratch.path(), .own_process_group = true});
      // Under way: the show has made sound (with video, ffmpeg has been fed pictures).
      ASSERT_TRUE(
          WaitForFile(scratch.path(), video ? ".sound.wav.korchid-" : ".out.korchid-", 128 * 1024));
      kill(-started.pid(), signal);
      const CommandRun run = started.Wait();
      EXPECT_EQ(run.status, 128 + signal) << run.err;
      EXPECT_TRUE(scratch.Files().empty());
    }
  }
}

TEST(OutputFiles, TemporariesOfADeadProcessAreRemovedByTheNextRun) {
  ScratchFolder scratch;
  // A process that has ended: its number is free (or another's, which is not ours to judge).
  const CommandRun gone = RunCommand({"/bin/true"}, {.folder = scratch.path()});
  ASSERT_EQ(gone.status, 0);
  pid_t dead = 0;
  {
    StartedProgram child({"/bin/true"}, {.folder = scratch.path()});
    dead = child.pid();
    child.Wait();
  }
  const std::string dead_part = ".old.wav.korchid-" + std::to_string(dead) + ".part";
  const std::string live_part = ".other.wav.korchid-" + std::to_string(getpid()) + ".part";
  WriteText(scratch / dead_part, "left by a killed run");
  WriteText(scratch / live_part, "a run under way");
  fs::copy_file(KORCHID_MODULE_FILE, scratch / "m.bin");
  const CommandRun run = RunCommand({KORCHID_PLAY, "--wav", "new.wav", "--seconds", "0.1", "m.bin"},
                                    {.folder = scratch.path()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(scratch.Files(), (std::set<std::string>{live_part, "m.bin", "new.wav"}));
}

}  // namespace
}  // namespace tools_test
