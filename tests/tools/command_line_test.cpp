// Every program's command line and inputs: a mistake is named in one line with status 2,
// --help and --version succeed, and an input too large is refused without reading it all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/files.h"
#include "tests/support/run_command.h"

namespace tools_test {
namespace {

using test_support::CommandRun;
using test_support::RunCommand;
using test_support::ScratchFolder;
using test_support::WriteText;

namespace fs = std::filesystem;

// Messages may be up to 200 characters before their single newline.
constexpr size_t kLongestLine = 200;

// The message is one line that starts with the program's name and stays short and plain.
void ExpectOneLine(const CommandRun& run, const std::string& program) {
  // rfind from position 0 tests for a prefix. Every character before the final newline must be
  // printable ASCII, so control bytes from the input have to reach err escaped.
  EXPECT_EQ(run.err.rfind(program + ": ", 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_LE(run.err.size(), kLongestLine + 1) << run.err;
  EXPECT_TRUE(std::all_of(run.err.begin(), run.err.end() - 1, [](char c) {
    return c >= 0x20 && c < 0x7F;
  })) << run.err;
}

// The program macros are paths, and each program names itself in messages by its file name.
std::string ProgramName(const std::string& path) { return fs::path(path).filename().string(); }

struct BadCommand {
  const char* program;
  std::vector<std::string> args;
  // A part that must appear somewhere in the error message.
  const char* says;
};

// Each bad command runs in a folder holding only s.txt and must fail with status 2. The folder
// must still hold only s.txt afterwards, so a refused command writes no file.
TEST(CommandLine, EveryMistakeIsNamedInOneLineWithStatus2) {
  ScratchFolder scratch;
  WriteText(scratch / "s.txt", "s 10\n");
  const std::string module = KORCHID_MODULE_FILE, score = KORCHID_SCORE_FILE;
  const BadCommand cases[] = {
      {KORCHID_CAPTURE, {"--bogus"}, "unknown option --bogus"},
      {KORCHID_CAPTURE, {"--frames", "1e3", "--png", "1"}, "--frames: \"1e3\" is not"},
      {KORCHID_CAPTURE, {"--frames", "99999999999999999999999"}, "--frames: \"9999"},
      {KORCHID_CAPTURE, {"--png", "1", "--png", "2"}, "--png is given 2 times"},
      {KORCHID_CAPTURE, {"--png", "every:100", "--frames", "50"}, "every:100 names no frame"},
      {KORCHID_CAPTURE, {"--wav", "a.wav", "--video", "a.wav"}, "name the same file"},
      {KORCHID_CAPTURE, {"--video", "-"}, "--video: an MP4 video cannot be streamed"},
      {KORCHID_CAPTURE, {"--png", "1", "--wav", ""}, "--wav: the name is empty"},
      {KORCHID_PLAY, {"--seconds", "1e-9", "--wav", "x.wav", module}, "--seconds: \"1e-9\""},
      {KORCHID_PLAY, {"--wav", "", module}, "--wav: the name is empty"},
      {KORCHID_PLAY, {"--wav", "a.wav", "--wav", "b.wav", module}, "--wav is given 2 times"},
      {KORCHID_PLAY, {"--log", "-1", module}, "--log: \"-1\" is not"},
      {KORCHID_MODBUILD,
       {score, "--expect-bytes", "99999999999999999999999"},
       "--expect-bytes: \"99999999999999999999999\" is not a module length in bytes from 1 to"},
      {KORCHID_MODBUILD, {score, "--bin", ""}, "--bin: the name is empty"},
      {KORCHID_MODBUILD, {score, "--tracks=no"}, "--tracks takes no value"},
      {KORCHID_MODBUILD, {score, "--bogus"}, "unknown option --bogus"},
      {KORCHID_MODBUILD, {}, "SCORE is required"},
      {OPL2_RENDER, {"s.txt"}, "OUT is required"},
      {OPL2_RENDER, {"s.txt", "o.raw", "extra"}, "unexpected argument \"extra\""},
      {OPL2_RENDER, {"--bogus\x01\x1b[2J", "s.txt", "o"}, "unknown option --bogus\\x01\\x1B[2J"},
  };
  for (const BadCommand& c : cases) {
    std::vector<std::string> command = {c.program};
    command.insert(command.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(ProgramName(c.program) + " " + (c.args.empty() ? "" : c.args[0]));
    // Any option left out keeps its default, so these runs have no time limit.
    const CommandRun run = RunCommand(command, {.folder = scratch.path()});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    ExpectOneLine(run, ProgramName(c.program));
    EXPECT_EQ(scratch.Files(), std::set<std::string>{"s.txt"});
  }
}

// Help and version both print to standard output and leave standard error empty. Help names the
// usage and the exit statuses; version starts with the program name and a space.
TEST(CommandLine, HelpAndVersionSucceedEverywhere) {
  ScratchFolder scratch;
  for (const char* program : {KORCHID_CAPTURE, KORCHID_PLAY, KORCHID_MODBUILD, OPL2_RENDER}) {
    SCOPED_TRACE(program);
    const CommandRun help = RunCommand({program, "--help"}, {.folder = scratch.path()});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: " + ProgramName(program)), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("Exit status"), std::string::npos);
    const CommandRun version = RunCommand({program, "--version"}, {.folder = scratch.path()});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind(ProgramName(program) + " ", 0), 0u) << version.out;
    EXPECT_TRUE(help.err.empty() && version.err.empty());
  }
}

// A file of zeros far larger than any input, and the device that never ends: refused with
// the limit named, after reading no more than the limit (a sparse file takes no disk).
TEST(Inputs, HugeInputsAreRefusedNamingTheLimit) {
  ScratchFolder scratch;
  const std::string zeros = scratch / "zeros";
  {
    // resize_file needs an existing file, so an empty one is written first. Growing it to 1 << 30
    // bytes makes it sparse.
    WriteText(zeros, "");
    fs::resize_file(zeros, uintmax_t(1) << 30);
  }
  // No time limit is set, so a program that read /dev/zero to its end would never return.
  for (const std::string& input : {zeros, std::string("/dev/zero")}) {
    const std::vector<std::vector<std::string>> commands = {
        {OPL2_RENDER, input, "out.raw"},
        {KORCHID_PLAY, "--wav", "out.wav", input},
        {KORCHID_PLAY, "--log", "10", input},
        {KORCHID_MODBUILD, input, "--bin", "out.bin"},
    };
    for (const auto& command : commands) {
      SCOPED_TRACE(command[0] + " " + input);
      const CommandRun run = RunCommand(command, {.folder = scratch.path()});
      EXPECT_EQ(run.status, 2);
      EXPECT_NE(run.err.find(": larger than "), std::string::npos) << run.err;
      ExpectOneLine(run, ProgramName(command[0]));
      // The folder must still hold only zeros: no output file is begun before the input is
      // refused.
      EXPECT_EQ(scratch.Files(), std::set<std::string>{"zeros"});
    }
  }
}

TEST(Inputs, ALongOrBinaryLineIsNotEchoedWhole) {
  ScratchFolder scratch;
  // The first file has a line of 10 << 20 x's. The explicit length of 14 keeps the 0xFF and
  // control bytes in the string.
  WriteText(scratch / "long.txt", "w 01 20\n" + std::string(10 << 20, 'x') + "\n");
  WriteText(scratch / "binary.txt", std::string("w \x01\x02\xff\x1b[31m 00\n", 14));
  WriteText(scratch / "long.score", std::string(1 << 20, 'y') + "\n");
  const std::vector<std::vector<std::string>> commands = {
      {OPL2_RENDER, "long.txt", "out.raw"},
      {OPL2_RENDER, "binary.txt", "out.raw"},
      {KORCHID_MODBUILD, "long.score", "--bin", "out.bin"},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command[1]);
    const CommandRun run = RunCommand(command, {.folder = scratch.path()});
    // Only status 2 and the one-line rule are checked, which keeps the message under 201
    // characters and free of raw control bytes.
    EXPECT_EQ(run.status, 2);
    ExpectOneLine(run, ProgramName(command[0]));
  }
}

TEST(Inputs, AFolderOrAnEmptyScoreIsSaidAsSuch) {
  ScratchFolder scratch;
  WriteText(scratch / "empty.score", "");
  const CommandRun folder = RunCommand({KORCHID_MODBUILD, "."}, {.folder = scratch.path()});
  // A folder given as input fails with status 1, while an empty score is a usage error with status
  // 2.
  EXPECT_EQ(folder.status, 1);
  EXPECT_NE(folder.err.find(".: is a folder"), std::string::npos) << folder.err;
  const CommandRun empty =
      RunCommand({KORCHID_MODBUILD, "empty.score"}, {.folder = scratch.path()});
  EXPECT_EQ(empty.status, 2);
  EXPECT_NE(empty.err.find("the score is empty"), std::string::npos) << empty.err;
  const CommandRun stream = RunCommand({OPL2_RENDER, ".", "out.raw"}, {.folder = scratch.path()});
  EXPECT_EQ(stream.status, 1);
  EXPECT_NE(stream.err.find(".: is a folder"), std::string::npos) << stream.err;
}

TEST(Inputs, ALogToAFullDiskSaysWhy) {
  ScratchFolder scratch;
  // The standard output is /dev/full: the program's own shell redirection, made here.
  const CommandRun run = RunCommand({"/bin/sh", "-c",
                                     std::string("exec '") + KORCHID_PLAY + "' --log 100 '" +
                                         KORCHID_MODULE_FILE + "' >/dev/full"},
                                    {.folder = scratch.path()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("standard output: No space left on device"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace tools_test
