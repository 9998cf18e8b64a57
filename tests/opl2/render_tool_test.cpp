// The opl2-render command: a good stream gives the chip's output, a bad one exit status 2,
// a message naming the file and line, and no output file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/opl2/stream_render.h"
#include "tests/support/run_command.h"

namespace opl2::testing {
namespace {

namespace fs = std::filesystem;

// The tool's path from OPL2_RENDER_PATH becomes argv[0], followed by the test's arguments.
test_support::CommandRun RunTool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {OPL2_RENDER_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return test_support::RunCommand(argv);
}

class RenderTool : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The directory is named after the test, so tests do not share files.
    dir_ = fs::path(::testing::TempDir()) / (std::string("opl2-render-") + info->name());
    // This clears anything left by an earlier run that ended before TearDown.
    fs::remove_all(dir_);
    // out/ starts empty, so OutputFolderEmpty shows whether the tool wrote anything at all.
    fs::create_directories(dir_ / "out");
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path WriteStream(const std::string& text) {
    fs::path path = dir_ / "stream.txt";
    // The temporary stream is closed, and so flushed, at the end of this statement, before the
    // tool reads the file. Every call overwrites the same stream.txt, so each expected place names
    // that file.
    std::ofstream(path) << text;
    return path;
  }
  fs::path Output() const { return dir_ / "out" / "render.s16"; }
  // A partial output file also counts as output, so a bad stream must leave no file at all.
  bool OutputFolderEmpty() const { return fs::is_empty(dir_ / "out"); }

  fs::path dir_;
};

TEST_F(RenderTool, RendersAReferenceStreamExactly) {
  const test_support::CommandRun run =
      RunTool({DataPath("streams/05_feedback.txt"), Output().string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(ReadSamples(Output().string()) == ReadSamples(DataPath("expected/05_feedback.s16")));
}

// The cases cover an unknown command, missing, out-of-range and non-hex values, sample counts of
// zero and below, and a bad line after samples have already been rendered.
TEST_F(RenderTool, RejectsBadLinesWithTheirLineNumber) {
  struct Case {
    const char* what;
    const char* stream;
    const char* place;  // "FILE:LINE" suffix expected in the message
  };
  const Case cases[] = {
      {"unknown command", "w 01 20\nx 12\ns 10\n", "stream.txt:2:"},
      {"missing value", "# header\n\nw 01\n", "stream.txt:3:"},
      {"register out of range", "w 100 00\n", "stream.txt:1:"},
      {"value out of range", "w 01 1FF\n", "stream.txt:1:"},
      {"not hex", "w 0G 00\n", "stream.txt:1:"},
      {"zero samples", "s 0\n", "stream.txt:1:"},
      {"negative samples", "s -5\n", "stream.txt:1:"},
      {"bad line after output began", "w B0 32\ns 3000\nsamples 5\n", "stream.txt:3:"},
  };
  for (const Case& c : cases) {
    const test_support::CommandRun run =
        RunTool({WriteStream(c.stream).string(), Output().string()});
    EXPECT_EQ(run.status, 2) << c.what;
    EXPECT_NE(run.err.find(c.place), std::string::npos) << c.what << ": " << run.err;
    // Because nothing may be written, out/ stays empty for the next case.
    EXPECT_TRUE(OutputFolderEmpty()) << c.what;
  }
}

TEST_F(RenderTool, RejectsMissingFilesAndWrongArguments) {
  // A missing input file, one argument, no arguments, and one extra argument.
  const std::vector<std::vector<std::string>> cases = {
      {(dir_ / "no-such-stream.txt").string(), Output().string()},
      {WriteStream("s 1\n").string()},
      {},
      {WriteStream("s 1\n").string(), Output().string(), "extra"},
  };
  for (const auto& args : cases) {
    const test_support::CommandRun run = RunTool(args);
    EXPECT_EQ(run.status, 2) << args.size() << " arguments";
    EXPECT_FALSE(run.err.empty());
    EXPECT_TRUE(OutputFolderEmpty());
  }
}

}  // namespace
}  // namespace opl2::testing
