// korchid's settings: the file it writes reads back the same, a wrong line costs only its
// own key (with one warning that names file, line and key), the file is never harmed, and
// the command line wins over the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/settings_file.h"

namespace {

// Reads the whole file byte for byte, with no newline translation, so a test can compare it with
// exactly the text that was written.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A scratch folder for one test, named from the process id and the running test's name so that
// runs and tests don't share it. Anything an earlier run left under that name is removed first,
// and the destructor removes it all. It must be made inside a test body, where current_test_info()
// is set.
class Folder {
 public:
  Folder()
      : path_(std::filesystem::temp_directory_path() /
              ("korchid-settings-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Settings with each key the warnings below give a default for moved off that default (no, auto,
// 100, sharp), so a round trip that lost any of them shows as a difference.
app::Settings Unusual() {
  app::Settings s;
  s.fullscreen = true;
  s.window = {1280, 1024};
  s.mute = true;
  s.volume = 35;
  s.look = picture::Look::kCrt;
  s.verbose = true;
  return s;
}

TEST(SettingsFile, FirstRunWritesEveryKeyDocumentedAndItReadsBack) {
  Folder folder;
  const auto path = folder.path() / "korchid" / "korchid.conf";
  // Loading a path whose file and korchid folder don't exist yet gives the defaults with no
  // warnings, and writes a documented file there.
  const app::LoadedSettings first = app::LoadSettings(path);
  EXPECT_TRUE(first.warnings.empty());
  EXPECT_EQ(first.settings, app::Settings{});
  const std::string text = ReadFile(path);
  for (const app::SettingKey& key : app::SettingKeys()) {
    // The leading newline checks that each key starts a line of its own, not only that its name
    // appears somewhere in the text.
    const std::string line = std::string("\n").append(key.name).append(" = ");
    EXPECT_NE(text.find(line), std::string::npos) << key.name;
    EXPECT_NE(text.find("# Allowed: " + std::string(key.allowed)), std::string::npos) << key.name;
  }
  // Every value other than the default survives the trip through the file.
  const std::string unusual = app::DocumentedSettingsText(Unusual());
  // SaveSettingsText returns an empty string on success and a message otherwise; the unwritable
  // folder below gets a message.
  ASSERT_EQ(app::SaveSettingsText(path, unusual), "");
  const app::LoadedSettings again = app::LoadSettings(path);
  EXPECT_TRUE(again.warnings.empty());
  // A file read with no warnings may be written over.
  EXPECT_TRUE(again.rewritable);
  EXPECT_EQ(again.settings, Unusual());
  // Remembering the window changes that line alone, and leaves no temporary file behind.
  std::string remembered = app::WithValue(again.text, "window", "800x600");
  ASSERT_EQ(app::SaveSettingsText(path, remembered), "");
  app::Settings expected = Unusual();
  expected.window = {800, 600};
  EXPECT_EQ(app::LoadSettings(path).settings, expected);
  // Exactly one entry in the folder, the settings file itself; a temporary file left by the save
  // would make two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(SettingsFile, AWrongLineGetsOneWarningAndItsDefault) {
  struct Case {
    std::string line, warning;
  };
  const std::vector<Case> cases = {
      {"volume = 150",
       "f.conf:2: volume = \"150\" is not a whole number from 0 to 100; using the default 100"},
      {"volume = loud",
       "f.conf:2: volume = \"loud\" is not a whole number from 0 to 100; using the default 100"},
      {"window = 100x100",
       "f.conf:2: window = \"100x100\" is not WIDTHxHEIGHT from 320x200 to 16384x16384, or auto; "
       "using the default auto"},
      {"look = blurry", "f.conf:2: look = \"blurry\" is not sharp or crt; using the default sharp"},
      {"fullscreen = maybe",
       "f.conf:2: fullscreen = \"maybe\" is not yes or no; using the default no"},
      {"colour = red", "f.conf:2: unknown key \"colour\"; ignored"},
      {"just words", "f.conf:2: \"just words\" is not a \"key = value\" line; ignored"},
      {"mute = \x1b[31m", "f.conf:2: mute = \"\\x1B[31m\" is not yes or no; using the default no"},
  };
  for (const Case& c : cases) {
    const app::ReadResult read = app::ReadSettingsText("verbose = yes\n" + c.line + "\n", "f.conf");
    // Exactly one warning: the good first line adds none.
    ASSERT_EQ(read.warnings.size(), 1u) << c.line;
    EXPECT_EQ(read.warnings[0], c.warning);
    EXPECT_TRUE(read.settings.verbose) << "the good line still counts";
  }
}

TEST(SettingsFile, AFileWithAWrongLineIsNeverRewritten) {
  Folder folder;
  const auto path = folder.path() / "korchid.conf";
  // Only "window = huge" is wrong, so volume still takes 70 while window falls back to the default
  // WindowSize{}.
  const std::string text = "# mine\nvolume = 70\nwindow = huge\n";
  std::ofstream(path) << text;
  const app::LoadedSettings loaded = app::LoadSettings(path);
  ASSERT_EQ(loaded.warnings.size(), 1u);
  EXPECT_EQ(loaded.settings.volume, 70);
  EXPECT_EQ(loaded.settings.window, app::WindowSize{});
  // A file that gave a warning is not rewritable, and its bytes, the user's comment included, stay
  // as they were.
  EXPECT_FALSE(loaded.rewritable);
  EXPECT_EQ(ReadFile(path), text);
  // Something that is not a file: defaults, one warning, nothing touched.
  std::filesystem::create_directories(folder.path() / "dir.conf");
  // A folder standing where the file should be.
  const app::LoadedSettings from_folder = app::LoadSettings(folder.path() / "dir.conf");
  EXPECT_EQ(from_folder.warnings.size(), 1u);
  EXPECT_FALSE(from_folder.rewritable);
  // A folder that cannot be written: the old file stays, no temporary file is left.
  if (geteuid() != 0) {
    // Read and execute leave the file readable but let nothing new be made in the folder, so a
    // save that goes through a temporary file fails.
    std::filesystem::permissions(
        folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_NE(app::SaveSettingsText(path, "volume = 1\n"), "");
    // Write access comes back before the file is read, and so the Folder destructor can remove
    // everything.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(ReadFile(path), text);
  }
}

// The environment is read and set from this one thread only.
// NOLINTBEGIN(concurrency-mt-unsafe)
TEST(SettingsFile, FolderFromTheEnvironment) {
  // saved keeps a variable's value, or nullopt if it is unset. restore puts that back, unsetting
  // it when it was absent, so later tests in this process see the environment they started with.
  const auto saved = [](const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const auto restore = [](const char* name, const std::optional<std::string>& value) {
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  };
  const auto xdg = saved("XDG_CONFIG_HOME"), home = saved("HOME");
  setenv("XDG_CONFIG_HOME", "/tmp/config-here", 1);
  EXPECT_EQ(app::SettingsPath(), "/tmp/config-here/korchid/korchid.conf");
  // A relative XDG_CONFIG_HOME is passed over, and the path falls back to HOME/.config.
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(app::SettingsPath(), "/home/someone/.config/korchid/korchid.conf");
  restore("XDG_CONFIG_HOME", xdg);
  restore("HOME", home);
}
// NOLINTEND(concurrency-mt-unsafe)

// The command line: what it accepts, what wins over the file, and each mistake in one line.
std::optional<int> Read(std::vector<const char*> args, app::CommandLine& line) {
  // The program name goes in as argv[0]; args is taken by value, so the caller's list is
  // untouched. ReadCommandLine gives nullopt when the line is accepted and an exit status
  // otherwise, so ASSERT_FALSE means it was accepted.
  args.insert(args.begin(), "korchid");
  return app::ReadCommandLine(int(args.size()), args.data(), line);
}

TEST(CommandLine, WinsOverTheFile) {
  app::CommandLine line;
  ASSERT_FALSE(Read({"--window", "640x480", "--volume", "20", "--look", "sharp"}, line));
  // Values on the command line replace the file's; keys that were not given keep the file's
  // values.
  const app::Settings settings = app::Overlay(Unusual(), line);
  EXPECT_EQ(settings.window, (app::WindowSize{640, 480}));
  // Unusual() turns fullscreen on, but --window without --fullscreen turns it off.
  EXPECT_FALSE(settings.fullscreen) << "a window size asks for a window";
  EXPECT_EQ(settings.volume, 20);
  EXPECT_EQ(settings.look, picture::Look::kSharp);
  EXPECT_TRUE(settings.mute) << "from the file: not given";
  app::CommandLine both;
  // With --fullscreen and --window both given, fullscreen stays on.
  ASSERT_FALSE(Read({"--fullscreen", "--window", "640x480", "--mute"}, both));
  EXPECT_TRUE(app::Overlay(app::Settings{}, both).fullscreen);
  EXPECT_TRUE(app::Overlay(app::Settings{}, both).mute);
}

TEST(CommandLine, EachMistakeIsOneLineWithStatus2) {
  struct Case {
    std::vector<const char*> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--volume", "101"}, "korchid: --volume: \"101\" is not a whole number from 0 to 100"},
      {{"--volume", "-1"}, "korchid: --volume: \"-1\" is not a whole number from 0 to 100"},
      {{"--window", "2x2"}, "korchid: --window: \"2x2\" is not a size from 320x200 to 16384x16384"},
      {{"--look", "soft"}, "korchid: --look: \"soft\" is not sharp or crt"},
      {{"--volume"}, "korchid: --volume wants a value: 0-100"},
      {{"--mute", "--mute"}, "korchid: --mute is given 2 times; give it once"},
      {{"--volume", "5", "--volume", "6"}, "korchid: --volume is given 2 times; give it once"},
      {{"--mute=yes"}, "korchid: --mute takes no value"},
      {{"--loud"}, "korchid: unknown option --loud"},
      {{"file"}, "korchid: unexpected argument \"file\""},
  };
  for (const Case& c : cases) {
    app::CommandLine line;
    ::testing::internal::CaptureStderr();
    const auto status = Read(c.args, line);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, std::optional<int>(2)) << said;
    // rfind at position 0 returning 0 means stderr begins with the message; the newline count then
    // holds it to a single line.
    EXPECT_EQ(said.rfind(c.message, 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

}  // namespace
