// Every program that writes a file, against what may stand at the file's place: a device,
// a symbolic link, a good file on a full disk, one of its own inputs; and stopped by a
// signal on the way. Nothing that was there is harmed, and nothing half-written is left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "files/output_file.h"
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

// Under the sanitizers a memory limit (ulimit -v) stops the program before main.
bool Sanitized() { return std::string(KORCHID_SANITIZE).size() > 0; }
// The programs run under an emulator (a cross build's tests under qemu-user).
constexpr bool kEmulated = KORCHID_EMULATED;

// The user of the other side: the one who plants links and files in shared folders.
uid_t OtherUser() {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the tests start no threads of their own
  const struct passwd* nobody = getpwnam("nobody");
  return nobody != nullptr ? nobody->pw_uid : 65534;
}

// The command run by the shell: `script` around `exec "$@"`, e.g. "ulimit -f 1; exec \"$@\""
// or "exec \"$@\" 2>&-".
std::vector<std::string> InShell(const std::string& script, std::vector<std::string> command) {
  command.insert(command.begin(), {"/bin/sh", "-c", script, "sh"});
  return command;
}

constexpr const char* kPlainShell = "exec \"$@\"";

// A file's age set back by some minutes, as if it had been left long ago.
// 0 for a file that is not there.
uintmax_t SizeOf(const fs::path& path) {
  std::error_code error;
  const uintmax_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

void MakeOld(const fs::path& path) {
  const time_t old = time(nullptr) - 30 * 60;
  const struct timespec times[2] = {{old, 0}, {old, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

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

// What a hostile or unlucky user may have made of the output's place, or of the run: each
// row is tried with every writer. The writer is run by the shell's `script`.
struct Scene {
  const char* what;
  bool needs_root;  // another user's files, a mount
  std::function<void(const fs::path& folder)> make;
  std::string out;                     // the output's name for the writer
  std::string script = kPlainShell;    // how the shell runs it
  std::vector<std::string> options{};  // after the writer's own
  int status = 0;
  std::string said{};  // in the one line it says; empty: says nothing of a failure
  std::function<void(const fs::path& folder)> check = nullptr;
};

constexpr const char* kSecret = "the other user's secret\n";

std::vector<Scene> Scenes() {
  const auto shared_folder = [](const fs::path& folder) {
    fs::create_directory(folder / "shared");
    fs::permissions(folder / "shared", fs::perms(01777));
    WriteText(folder / "victim", kSecret);
  };
  const std::string long_name(240, 'n');
  const std::string long_folder = std::string(120, 'd') + "/" + std::string(120, 'e');
  return {
      {"another user's link in a shared sticky folder is not followed",
       true,
       [shared_folder](const fs::path& folder) {
         shared_folder(folder);
         fs::create_symlink(folder / "victim", folder / "shared/k");
         ASSERT_EQ(lchown((folder / "shared/k").c_str(), OtherUser(), gid_t(-1)), 0);
       },
       "shared/k",
       kPlainShell,
       {},
       1,
       "shared/k: a link of another user (nobody) in the shared folder shared",
       [](const fs::path& folder) {
         EXPECT_EQ(ReadText(folder / "victim"), kSecret);
         EXPECT_TRUE(fs::is_symlink(folder / "shared/k"));
         EXPECT_TRUE(NoTemporaries(folder / "shared"));
       }},
      {"the user's own link in a shared sticky folder is followed",
       false,
       [shared_folder](const fs::path& folder) {
         shared_folder(folder);
         fs::create_symlink(folder / "victim", folder / "shared/k");
       },
       "shared/k",
       kPlainShell,
       {},
       0,
       "",
       [](const fs::path& folder) {
         EXPECT_NE(ReadText(folder / "victim"), kSecret);
         EXPECT_TRUE(fs::is_symlink(folder / "shared/k"));
       }},
      {"a name of 240 bytes is written",
       false,
       nullptr,
       long_name,
       kPlainShell,
       {},
       0,
       "",
       [long_name](const fs::path& folder) {
         EXPECT_GT(SizeOf(folder / long_name), 0u);
         EXPECT_TRUE(NoTemporaries(folder));
       }},
      {"a long path keeps the reason in the message",
       false,
       [long_folder](const fs::path& folder) {
         fs::create_directories(folder / long_folder);
         WriteText(folder / long_folder / "kept", "read-only\n");
         fs::permissions(folder / long_folder / "kept", fs::perms(0444));
       },
       long_folder + "/kept",
       kPlainShell,
       {},
       1,
       "eeee/kept: the file is read-only"},
      {"a read-only file is refused",
       false,
       [](const fs::path& folder) {
         WriteText(folder / "kept", "read-only\n");
         fs::permissions(folder / "kept", fs::perms(0444));
       },
       "kept",
       kPlainShell,
       {},
       1,
       "kept: the file is read-only: not replaced (--force",
       [](const fs::path& folder) { EXPECT_EQ(ReadText(folder / "kept"), "read-only\n"); }},
      {"a read-only file is replaced with --force, still read-only",
       false,
       [](const fs::path& folder) {
         WriteText(folder / "kept", "read-only\n");
         fs::permissions(folder / "kept", fs::perms(0444));
       },
       "kept",
       kPlainShell,
       {"--force"},
       0,
       "",
       [](const fs::path& folder) {
         EXPECT_NE(ReadText(folder / "kept"), "read-only\n");
         EXPECT_EQ(fs::status(folder / "kept").permissions(), fs::perms(0444));
       }},
      {"another user's file stays theirs, with its mode",
       true,
       [](const fs::path& folder) {
         WriteText(folder / "theirs", "theirs\n");
         fs::permissions(folder / "theirs", fs::perms(0640));
         ASSERT_EQ(chown((folder / "theirs").c_str(), OtherUser(), gid_t(-1)), 0);
       },
       "theirs",
       "umask 077; exec \"$@\"",
       {},
       0,
       "",
       [](const fs::path& folder) {
         struct stat info = {};
         ASSERT_EQ(stat((folder / "theirs").c_str(), &info), 0);
         EXPECT_EQ(info.st_uid, OtherUser());
         EXPECT_EQ(info.st_mode & 07777, 0640u);
         EXPECT_NE(ReadText(folder / "theirs"), "theirs\n");
       }},
      {"a file size limit is a write error",
       false,
       [](const fs::path& folder) { WriteText(folder / "good", "a good file\n"); },
       "good",
       "ulimit -f 1; exec \"$@\"",
       {},
       1,
       "File too large",
       [](const fs::path& folder) {
         EXPECT_EQ(ReadText(folder / "good"), "a good file\n");
         EXPECT_TRUE(NoTemporaries(folder));
       }},
      {"the temporary's names already taken are left to their owner",
       false,
       [](const fs::path& folder) {
         // The writer runs as the shell's own process (exec): its number is the shell's.
         WriteText(folder / "plant", "");
       },
       "out",
       "for n in \".out.korchid-$$.part\" \".out.korchid-$$-" + files::TemporaryScope() +
           ".part\"; do mkdir \"$n\"; done; ln -s victim \".out.korchid-$$-" +
           files::TemporaryScope() + "-1.part\"; exec \"$@\"",
       {},
       0,
       "",
       [](const fs::path& folder) {
         EXPECT_GT(SizeOf(folder / "out"), 0u);
         EXPECT_FALSE(fs::exists(folder / "victim"));
         size_t planted = 0;
         for (const auto& entry : fs::directory_iterator(folder)) {
           const std::string name = entry.path().filename().string();
           if (name.find(".korchid-") == std::string::npos) continue;
           ++planted;
           EXPECT_TRUE(fs::is_directory(entry.symlink_status()) ||
                       fs::is_symlink(entry.symlink_status()))
               << name;
         }
         EXPECT_EQ(planted, 3u);
       }},
  };
}

TEST(OutputFiles, WhatOthersLeftInTheWayIsNotHarmed) {
  for (const Scene& scene : Scenes()) {
    if (scene.needs_root && !IsRoot()) {
      std::printf("not root: \"%s\" is not tried\n", scene.what);
      continue;
    }
    for (const Writer& writer : Writers()) {
      if (writer.needs_ffmpeg && !HaveFfmpeg()) continue;
      SCOPED_TRACE(std::string(scene.what) + ": " + writer.what);
      ScratchFolder scratch;
      PutInput(writer, scratch);
      if (scene.make) scene.make(scratch.path());
      std::vector<std::string> command = writer.command(scene.out);
      command.insert(command.end(), scene.options.begin(), scene.options.end());
      const CommandRun run = RunCommand(InShell(scene.script, command), {.folder = scratch.path()});
      EXPECT_EQ(run.status, scene.status) << run.err;
      if (scene.status != 0) {
        EXPECT_NE(run.err.find(scene.said), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      }
      if (scene.check) scene.check(scratch.path());
    }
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

// The standard streams closed (`0<&- 1>&- 2>&-`): the files a writer opens get other
// numbers, and nothing it says can land in them.
TEST(OutputFiles, ClosedStandardStreamsAreNotTakenByItsFiles) {
  ScratchFolder scratch;
  fs::copy_file(KORCHID_MODULE_FILE, scratch / "m.bin");
  WriteText(scratch / "long.txt", "w 20 01\ns 1000000000\n");
  const std::string fifo = scratch / "score.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const LongRun runs[] = {
      {"opl2-render", {OPL2_RENDER, "long.txt", "out"}, ".out.korchid-", 1},
      {"korchid-play",
       {KORCHID_PLAY, "--wav", "out", "--seconds", "3600", "m.bin"},
       ".out.korchid-",
       1},
      {"korchid-modbuild", {KORCHID_MODBUILD, "score.fifo", "--bin", "out"}, ".out.korchid-"},
      {"korchid-capture",
       {KORCHID_CAPTURE, "--frames", "100000", "--wav", "out"},
       ".out.korchid-",
       1},
  };
  for (const LongRun& long_run : runs) {
    SCOPED_TRACE(long_run.what);
    StartedProgram started(InShell("exec \"$@\" 0<&- 1>&- 2>&-", long_run.command),
                           {.folder = scratch.path(), .own_process_group = true});
    ASSERT_TRUE(WaitForFile(scratch.path(), long_run.under_way, long_run.bytes));
    for (const int fd : {0, 1, 2}) {
      std::error_code error;
      const fs::path open_on = fs::read_symlink(
          "/proc/" + std::to_string(started.pid()) + "/fd/" + std::to_string(fd), error);
      EXPECT_EQ(open_on, "/dev/null") << fd;
    }
    kill(started.pid(), SIGTERM);
    started.Wait();
  }
}

// Only the standard output stands for a file here: the shell's redirections make the case.
struct StreamCase {
  const char* what;
  std::string script;  // run by /bin/sh in a folder with m.bin, s.txt and a score
  int status;
  std::string said;
};

TEST(OutputFiles, TheStandardOutputIsCheckedLikeAFile) {
  const std::string play = KORCHID_PLAY, render = OPL2_RENDER, modbuild = KORCHID_MODBUILD;
  const StreamCase cases[] = {
      {"a WAV to the standard output that is the module", play + " --wav - m.bin 1<>m.bin", 2,
       "--wav - (the standard output) is the module"},
      {"samples to the standard output that is the stream", render + " s.txt - 1<>s.txt", 2,
       "OUT - (the standard output) is the stream"},
      {"the track list to a closed standard output", modbuild + " score --tracks >&-", 1,
       "standard output: Bad file descriptor"},
      {"the track list to a full disk", modbuild + " score --tracks >/dev/full", 1,
       "standard output: No space left on device"},
      // `script` gives the program a terminal for its standard output.
      {"a WAV to a terminal", "script -qec '" + play + " --wav - m.bin' /dev/null", 1,
       "standard output: is a terminal"},
      {"a VGM to a terminal", "script -qec '" + play + " --vgm - m.bin' /dev/null", 1,
       "standard output: is a terminal"},
      {"samples to a terminal", "script -qec '" + render + " s.txt -' /dev/null", 1,
       "standard output: is a terminal"},
  };
  for (const StreamCase& stream_case : cases) {
    SCOPED_TRACE(stream_case.what);
    ScratchFolder scratch;
    fs::copy_file(KORCHID_MODULE_FILE, scratch / "m.bin");
    fs::copy_file(KORCHID_SCORE_FILE, scratch / "score");
    WriteText(scratch / "s.txt", kStream);
    const std::string module = ReadText(scratch / "m.bin");
    const CommandRun run =
        RunCommand({"/bin/sh", "-c", stream_case.script}, {.folder = scratch.path()});
    EXPECT_EQ(run.status, stream_case.status) << run.out << run.err;
    // `script` passes what the program says on its terminal.
    EXPECT_NE((run.err + run.out).find(stream_case.said), std::string::npos) << run.out << run.err;
    EXPECT_EQ(ReadText(scratch / "m.bin"), module);
    EXPECT_EQ(ReadText(scratch / "s.txt"), kStream);
    EXPECT_EQ(scratch.Files(), (std::set<std::string>{"m.bin", "score", "s.txt"}));
  }
}

// A stream near the size limit is read a part at a time: it renders within a memory limit
// (30 MB of address space) that the stream held whole three times over would pass.
TEST(OutputFiles, ALargeStreamRendersInLittleMemory) {
  if (Sanitized()) GTEST_SKIP() << "the sanitizers' own memory takes more than the limit";
  // qemu-user reserves the guest's whole address space for itself, which the limit counts.
  if (kEmulated) GTEST_SKIP() << "the emulator's own address space takes more than the limit";
  ScratchFolder scratch;
  std::string stream;
  while (stream.size() < (size_t(15) << 20)) stream += "w 20 01\nw 40 3f\nw a0 41\ns 1\n";
  WriteText(scratch / "s.txt", stream);
  const CommandRun run =
      RunCommand(InShell("ulimit -v 30000; exec \"$@\"", {OPL2_RENDER, "s.txt", "out"}),
                 {.folder = scratch.path()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(scratch.Files(), (std::set<std::string>{"out", "s.txt"}));

  // From a pipe, which cannot be read twice, the stream is held whole: in 20 MB it does not
  // fit, and that is one line and a failure, with nothing left behind.
  const CommandRun piped =
      RunCommand(InShell("ulimit -v 20000; cat s.txt | exec \"$@\"", {OPL2_RENDER, "-", "piped"}),
                 {.folder = scratch.path()});
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.err, "opl2-render: out of memory\n");
  EXPECT_EQ(scratch.Files(), (std::set<std::string>{"out", "s.txt"}));
}

// A temporary is born with the mode its file will have, not given it a moment later: a
// private file is never open to others, not even while it is being written.
TEST(OutputFiles, ATemporaryIsBornWithTheFilesMode) {
  if (Sanitized() || kEmulated)
    GTEST_SKIP() << "a preloaded library needs the program's own loader";
  ScratchFolder scratch;
  WriteText(scratch / "s.txt", kStream);
  WriteText(scratch / "out", "private");
  ASSERT_EQ(chmod((scratch / "out").c_str(), 0600), 0);
  const std::string log = scratch / "created.log";
  const CommandRun run = RunCommand(
      {OPL2_RENDER, "-q", "s.txt", "out"},
      {.folder = scratch.path(),
       .environment = {"LD_PRELOAD=" CREATION_MODE_SHIM, "KORCHID_CREATION_LOG=" + log}});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string created = ReadText(log);
  ASSERT_NE(created.find(".korchid-"), std::string::npos) << created;
  EXPECT_EQ(created.substr(created.rfind(' ') + 1), "600\n") << created;
  struct stat now = {};
  ASSERT_EQ(stat((scratch / "out").c_str(), &now), 0);
  EXPECT_EQ(now.st_mode & 07777, 0600u);
}

// The temporaries that the clean-up at a writer's start may remove, and those it must leave:
// made from the name of a run that was killed (the name tells its process) and in its scope.
TEST(OutputFiles, OnlyTheUsersOwnTemporariesOfDeadRunsAreRemoved) {
  ScratchFolder scratch;
  fs::copy_file(KORCHID_MODULE_FILE, scratch / "m.bin");
  const std::string fifo = scratch / "score.fifo";  // blocked on its score, output open
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string killed;
  {
    StartedProgram run({KORCHID_MODBUILD, "score.fifo", "--bin", "x"}, {.folder = scratch.path()});
    ASSERT_TRUE(WaitForFile(scratch.path(), ".x.korchid-"));
    kill(run.pid(), SIGKILL);
    run.Wait();
  }
  for (const std::string& name : scratch.Files()) {
    if (name.starts_with(".x.")) killed = name.substr(3);  // "korchid-PID....part"
  }
  ASSERT_FALSE(killed.empty());
  const auto named = [&](const std::string& start) { return "." + start + "." + killed; };
  fs::rename(scratch / named("x"), scratch / named("old"));
  WriteText(scratch / named("young"), "maybe still in use");
  WriteText(scratch / named("theirs"), "another user's");
  fs::create_directory(scratch / named("folder"));
  fs::create_symlink("m.bin", scratch / named("link"));
  if (IsRoot()) {
    ASSERT_EQ(chown((scratch / named("theirs")).c_str(), OtherUser(), gid_t(-1)), 0);
  }
  for (const char* old : {"old", "theirs", "folder", "link"}) MakeOld(scratch / named(old));
  std::set<std::string> kept = scratch.Files();
  kept.erase(named("old"));
  if (!IsRoot()) kept.erase(named("theirs"));  // the user's own after all: removed

  const CommandRun run = RunCommand({KORCHID_PLAY, "--wav", "new.wav", "--seconds", "0.1", "m.bin"},
                                    {.folder = scratch.path()});
  ASSERT_EQ(run.status, 0) << run.err;
  kept.insert("new.wav");
  EXPECT_EQ(scratch.Files(), kept);
}

// A run in another PID namespace whose number is free here: its temporary is not this
// run's to judge, however old.
TEST(OutputFiles, ARunInAnotherPidNamespaceKeepsItsTemporary) {
  if (!IsRoot()) GTEST_SKIP() << "a PID namespace of its own needs root";
  ScratchFolder scratch;
  fs::copy_file(KORCHID_MODULE_FILE, scratch / "m.bin");
  const std::string fifo = scratch / "score.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  pid_t free_here = 0;
  {
    StartedProgram gone({"/bin/true"});
    free_here = gone.pid();
    gone.Wait();
  }
  // Inside, the writer gets the number that is free out here.
  const std::string inside =
      "echo " + std::to_string(free_here - 1) + " >/proc/sys/kernel/ns_last_pid && \"$@\"; :";
  StartedProgram inner({"unshare", "--pid", "--fork", "--mount-proc", "--kill-child", "/bin/sh",
                        "-c", inside, "sh", KORCHID_MODBUILD, "score.fifo", "--bin", "inner"},
                       {.folder = scratch.path(), .own_process_group = true});
  if (!WaitForFile(scratch.path(), ".inner.korchid-" + std::to_string(free_here))) {
    GTEST_SKIP() << "this machine does not let the test make a PID namespace";
  }
  std::string temporary;
  for (const std::string& name : scratch.Files()) {
    if (name.starts_with(".inner.")) temporary = name;
  }
  MakeOld(scratch / temporary);
  const CommandRun run = RunCommand({KORCHID_PLAY, "--wav", "new.wav", "--seconds", "0.1", "m.bin"},
                                    {.folder = scratch.path()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(scratch / temporary));
  kill(-inner.pid(), SIGKILL);
  inner.Wait();
}

}  // namespace
}  // namespace tools_test
