// The builder refuses a score that breaks the module format, naming the line,
// and a score that does not yield the module's length.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "music/module_image.h"

namespace {

struct BuildResult {
  int status = -1;
  std::string errors;
  std::vector<uint8_t> module;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int CountLines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class Builder : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    base_ = ::testing::TempDir() + "modbuild_" + info->name() + "_" + std::to_string(getpid());
    score_ = ReadFile(KORCHID_SCORE_FILE);
    ASSERT_FALSE(score_.empty());
    if (score_.back() != '\n') score_ += '\n';
  }

  void TearDown() override {
    for (const char* suffix : {".score", ".bin", ".err"}) std::remove((base_ + suffix).c_str());
  }

  BuildResult Build(const std::string& score, const std::string& expectedBytes = "2623") {
    std::ofstream(base_ + ".score") << score;
    std::remove((base_ + ".bin").c_str());
    BuildResult result;
    result.status =
        RunBuilder({base_ + ".score", "--expect-bytes", expectedBytes, "--bin", base_ + ".bin"},
                   base_ + ".err");
    result.errors = ReadFile(base_ + ".err");
    const std::string bytes = ReadFile(base_ + ".bin");
    result.module.assign(bytes.begin(), bytes.end());
    return result;
  }

  // Runs the builder with its standard output discarded and its errors in errorPath;
  // returns its exit status, or -1 when it did not exit normally.
  static int RunBuilder(const std::vector<std::string>& args, const std::string& errorPath) {
    std::vector<std::string> words = {KORCHID_MODBUILD};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
  BuildResult shorter = Build(score_, "2624");
  EXPECT_EQ(shorter.status, 2);
  EXPECT_NE(shorter.errors.find("1 too few"), std::string::npos) << shorter.errors;
  EXPECT_TRUE(shorter.module.empty());

  BuildResult longer = Build(score_, "2600");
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
  const int badLine = CountLines(score_) + 1;
  for (const BadLine& bad : cases) {
    SCOPED_TRACE(bad.line);
    BuildResult result = Build(score_ + bad.line + "\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.errors.find(".score:" + std::to_string(badLine) + ": error: "),
              std::string::npos)
        << result.errors;
    EXPECT_NE(result.errors.find(bad.complaint), std::string::npos) << result.errors;
    EXPECT_TRUE(result.module.empty());
  }
}

}  // namespace
