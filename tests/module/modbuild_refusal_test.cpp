// The builder refuses a score that breaks the module format, naming the line,
// and a score that does not yield the module's length.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "music/module_image.h"
#include "tests/support/files.h"
#include "tests/support/run_command.h"

namespace {

// Tests the module builder as a separate program: the fixture writes a score to a per-test
// temporary file, runs the builder on it with an expected byte count, and reads back its exit
// status, its error text and any module it wrote. One test checks that the unaltered score
// rebuilds the embedded module byte for byte. The others check that a wrong expected length, a
// single bad line appended to the score, or a score too large for the player ends in status 2 with
// a message, and leaves no module behind.
struct BuildResult {
  int status = -1;
  std::string errors;
  std::vector<uint8_t> module;
};

int CountLines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class Builder : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test name and the process id keep paths apart when tests or test runs share the
    // temporary directory.
    base_ = ::testing::TempDir() + "modbuild_" + info->name() + "_" + std::to_string(getpid());
    score_ = test_support::ReadText(KORCHID_SCORE_FILE);
    ASSERT_FALSE(score_.empty());
    // A final newline makes an appended bad line a line of its own, and makes the newline count
    // equal the score's line count.
    if (score_.back() != '\n') score_ += '\n';
  }

  void TearDown() override {
    for (const char* suffix : {".score", ".bin"}) std::remove((base_ + suffix).c_str());
  }

  BuildResult Build(const std::string& score, int expected_bytes = ModuleImageLength) {
    std::ofstream(base_ + ".score") << score;
    // Removed first, so a refused build cannot be mistaken for output left by an earlier build.
    std::remove((base_ + ".bin").c_str());
    const test_support::CommandRun run =
        test_support::RunCommand({KORCHID_MODBUILD, base_ + ".score", "--expect-bytes",
                                  std::to_string(expected_bytes), "--bin", base_ + ".bin"});
    BuildResult result;
    result.status = run.status;
    result.errors = run.err;
    const std::string bytes = test_support::ReadText(base_ + ".bin");
    result.module.assign(bytes.begin(), bytes.end());
    return result;
  }

  std::string base_;
  std::string score_;
};

TEST_F(Builder, TheScoreYieldsTheEmbeddedModule) {
  BuildResult result = Build(score_);
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.module, std::vector<uint8_t>(ModuleImage, ModuleImage + ModuleImageLength));
}

TEST_F(Builder, RefusesAModuleOfTheWrongLength) {
  // Expecting one byte more than the score yields must be reported as "1 too few".
  BuildResult shorter = Build(score_, ModuleImageLength + 1);
  EXPECT_EQ(shorter.status, 2);
  EXPECT_NE(shorter.errors.find("1 too few"), std::string::npos) << shorter.errors;
  EXPECT_TRUE(shorter.module.empty());

  // Expecting 23 bytes fewer than the score yields must be reported as "23 too many".
  BuildResult longer = Build(score_, ModuleImageLength - 23);
  EXPECT_EQ(longer.status, 2);
  EXPECT_NE(longer.errors.find("23 too many"), std::string::npos) << longer.errors;
}

// Each bad line is appended to the score, so it lands in the last track.
struct BadLine {
  const char* line;
  const char* complaint;
};

TEST_F(Builder, RefusesABadLineNamingIt) {
  const BadLine cases[] = {
      {"63 C#4 9", "outside the notes allowed"},
      {"63 A-6 9", "outside the octaves allowed"},
      {"63 A-3 10", "outside the instruments allowed"},
      {"63 A-3 --", "has no instrument"},
      {"64 A-3 9", "row 64 is outside 0..63"},
      {"01 A-3 9", "does not come after row"},
      {"63 A-3", "expected: ROW NOTE INSTRUMENT"},
      {"63 H-3 9", "is not a note"},
      {"63 --- -- 16 0", "command 16 is outside 0..15"},
      {"63 --- -- 0 128", "parameter 128 is outside 0..127"},
      {"63 --- -- 0 2x", "is not a decimal number"},
      {"63 --- -- 0 99999999999999", "parameter 99999999999999 is outside 0..127"},
      {"pattern 6 2 2 2 2 2 2 2 2 99", "track 99 is not written"},
      {"pattern 9 2 2 2 2 2 2 2 2 2", "expected pattern 6"},
      {"track 9", "track 9 already written"},
      {"track 576", "outside 0..575"},
      {"instrument 3 \"x\" 00 00 00 00 00 00 00 00 00 00 00", "instrument 3 already defined"},
      {"tempo 125", "unknown line"},
  };
  const int bad_line = CountLines(score_) + 1;
  for (const BadLine& bad : cases) {
    SCOPED_TRACE(bad.line);
    BuildResult result = Build(score_ + bad.line + "\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.errors.find(".score:" + std::to_string(bad_line) + ": error: "),
              std::string::npos)
        << result.errors;
    EXPECT_NE(result.errors.find(bad.complaint), std::string::npos) << result.errors;
    EXPECT_TRUE(result.module.empty());
  }
}

// More tracks than a module of 65,535 bytes holds, the most the player takes: refused
// before any file is written.
TEST_F(Builder, RefusesAModuleLargerThanThePlayerTakes) {
  std::string score = score_;
  for (int track = 100; track < 500; ++track) {
    score += "track " + std::to_string(track) + "\n";
    // 400 new tracks of 2 number bytes plus 64 three-byte events each add 400 × 194 = 77,600 bytes
    // to the 2,623 of the embedded module, which gives the 80,223 in the expected message.
    for (int row = 0; row < 64; ++row) score += std::to_string(row) + " A-3 9 1 5\n";
  }
  BuildResult result = Build(score);
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.errors.find(": error: the module would have 80223 bytes; the player takes "
                               "at most 65535"),
            std::string::npos)
      << result.errors;
  // The size check must fail before the output file is written.
  EXPECT_TRUE(result.module.empty());
}

}  // namespace
