// F12's screenshots never replace a file: not one the folder does not list to the user, not
// one another window saves in the same moment; and when the numbers run out, it says so.
#include "files/screenshot_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "files/indexed_png.h"
#include "tests/support/files.h"
#include "tests/support/png_reader.h"

namespace files {
namespace {

using test_support::ReadIndexedPngFile;
using test_support::ReadText;
using test_support::ScratchFolder;
using test_support::WriteText;

namespace fs = std::filesystem;

// The machine is static, so calls share one machine. Every call sets the mode and refills the
// screen, which gives each caller, or each forked child, the same picture.
pc::Machine& Screen() {
  static pc::Machine machine;
  machine.SetVideoMode(0x13);
  for (size_t i = 0; i < pc::kScreenBytes; ++i) machine.screen()[i] = uint8_t(i % 253);
  return machine;
}

// Runs the work in a child process and returns what it wrote to its pipe. As root the child
// first becomes the user `nobody` (who then owns the folder), so that a folder's permissions
// hold for it.
std::string InAChild(const fs::path& folder, const std::function<std::string()>& work) {
  passwd entry = {};
  char strings[1024];
  passwd* nobody = nullptr;
  // Only root looks up nobody, and a failed lookup returns a message that no test expects.
  if (geteuid() == 0 &&
      (getpwnam_r("nobody", &entry, strings, sizeof strings, &nobody) != 0 || nobody == nullptr)) {
    return "no user nobody to be";
  }
  // The chown runs only when nobody was found, that is only as root.
  if (nobody != nullptr && chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
    return "chown failed";
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    std::string said = "could not become nobody";
    // Groups and gid are dropped before the uid, because once setuid leaves root the process can
    // no longer change them.
    if (nobody == nullptr || (setgroups(0, nullptr) == 0 && setgid(nobody->pw_gid) == 0 &&
                              setuid(nobody->pw_uid) == 0)) {
      said = work();
    }
    const ssize_t written = write(out[1], said.data(), said.size());
    // _exit ends the child without running the parent's exit handlers or static destructors.
    _exit(written == ssize_t(said.size()) ? 0 : 1);
  }
  // The parent closes its copy of the write end so the read loop sees end of file once the child
  // exits.
  close(out[1]);
  std::string said;
  char bytes[4096];
  for (ssize_t n = 0; (n = read(out[0], bytes, sizeof bytes)) > 0;) said.append(bytes, size_t(n));
  close(out[0]);
  // The child is reaped only after its output has been read in full.
  waitpid(child, nullptr, 0);
  return said;
}

// Turns a result into its file name or an error line, so a whole run compares as one string.
std::string Saved(const SavedScreenshot& saved) {
  return saved.error.empty() ? saved.path.filename().string() : "error: " + saved.error;
}

TEST(Screenshot, AFileTheFolderDoesNotListIsNeverReplaced) {
  ScratchFolder scratch;
  // 0711 lets the other user pass through the scratch folder without listing it.
  ASSERT_EQ(chmod(scratch.path().c_str(), 0711), 0);  // the way in, for the other user
  const fs::path folder = scratch / "shots";
  fs::create_directory(folder);
  WriteText(folder / "korchid-0001.png", "an earlier picture");
  // 0300 grants write and enter but not read, so the folder cannot be listed.
  ASSERT_EQ(chmod(folder.c_str(), 0300), 0);  // the user may write and enter, not list
  const std::string said = InAChild(folder, [&folder] {
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    // If the listing opens, permissions are not being enforced, so the returned text fails the
    // comparison instead of passing untested.
    if (!error) return std::string("the folder can be listed: the case does not hold");
    std::string saved = Saved(SaveScreenshot(Screen(), folder));
    // Both saves must skip the unlisted 0001, taking 0002 and then 0003.
    return saved + " " + Saved(SaveScreenshot(Screen(), folder, ScreenshotKind::kLarge));
  });
  // Restores listing so the checks below and the scratch folder's cleanup can read the folder.
  chmod(folder.c_str(), 0700);
  EXPECT_EQ(said, "korchid-0002.png korchid-0003.png");
  EXPECT_TRUE(ReadText(folder / "korchid-0001.png") == "an earlier picture") << "replaced";
  const auto png = ReadIndexedPngFile(folder / "korchid-0002.png");
  ASSERT_EQ(png.error, "");
  EXPECT_TRUE(std::equal(png.pixels.begin(), png.pixels.end(), Screen().screen()));
}

// Two forked processes each save ten times into one folder at once.
TEST(Screenshot, TwoWindowsInOneFolderTakeTwentyNumbers) {
  ScratchFolder folder;
  std::vector<pid_t> windows;
  std::vector<int> pipes;
  for (int window = 0; window < 2; ++window) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(out[0]);
      std::string said;
      for (int press = 0; press < 10; ++press)
        said += Saved(SaveScreenshot(Screen(), folder.path())) + "\n";
      _exit(write(out[1], said.data(), said.size()) == ssize_t(said.size()) ? 0 : 1);
    }
    close(out[1]);
    windows.push_back(child);
    pipes.push_back(out[0]);
  }
  // A multiset keeps duplicates, so two windows claiming one name would show up.
  std::multiset<std::string> saved;
  for (size_t i = 0; i < windows.size(); ++i) {
    std::string said;
    char bytes[4096];
    for (ssize_t n = 0; (n = read(pipes[i], bytes, sizeof bytes)) > 0;)
      said.append(bytes, size_t(n));
    close(pipes[i]);
    waitpid(windows[i], nullptr, 0);
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);) saved.insert(line);
  }
  std::multiset<std::string> expected;
  for (int number = 1; number <= 20; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "korchid-%04d.png", number);
    expected.insert(name);
  }
  EXPECT_EQ(saved, expected);
  // Exactly twenty files means no leftover temporary or overwritten names.
  EXPECT_EQ(folder.Files().size(), 20u);
}

TEST(Screenshot, WhenTheNumbersRunOutItSaysSo) {
  ScratchFolder folder;
  // Starts one below the largest nine-digit number, so only one save fits before the names run
  // out.
  WriteText(folder / "korchid-999999998.png", "x");
  EXPECT_EQ(Saved(SaveScreenshot(Screen(), folder.path())), "korchid-999999999.png");
  EXPECT_EQ(Saved(SaveScreenshot(Screen(), folder.path())),
            "error: no number is left after korchid-999999999.png (move the screenshots "
            "elsewhere)");
  // The failed save leaves no file behind.
  EXPECT_EQ(folder.Files(),
            (std::set<std::string>{"korchid-999999998.png", "korchid-999999999.png"}));
}

}  // namespace
}  // namespace files
