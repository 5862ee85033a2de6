// Stored settings: values survive a restart, a crash in the middle of a
// write leaves the previous file intact, and a damaged file is set aside.

#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/DataFolder.h"
#include "engine/Debug.h"
#include "engine/StoredSettings.h"

namespace fs = std::filesystem;

namespace {
// Tests a static key and value store that writes a JSON file into the data folder. The fixture
// gives each test its own folder, named after the process and the test, points DataFolder at it
// and counts the warnings logged. Setting a value writes the file without a separate save call,
// and ReloadForTests stands in for a restart by making the store read the file again. Since the
// store, the folder and the log sink are process-wide, they are reset before and after a test.
struct SettingsFixture : ::testing::Test {
  fs::path dir;
  int warnings = 0;
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("bf-settings-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    StoredSettings::ResetForTests();
    DataFolder::SetPath(dir.string());
    // The sink captures this, so TearDown must remove it before the fixture is destroyed.
    Debug::SetSink([this](LogLevel level, const std::string&) {
      if (level == LogLevel::Warning) ++warnings;
    });
  }
  void TearDown() override {
    Debug::ResetForTests();
    StoredSettings::ResetForTests();
    DataFolder::ResetForTests();
    fs::remove_all(dir);
  }
  std::string File() const { return (dir / "settings.json").string(); }
  // Reads in binary mode, so comparisons are byte for byte. A file that can't be opened gives an
  // empty string.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};
}  // namespace

TEST_F(SettingsFixture, ValuesSurviveARestartAndDefaultsApplyToMissingKeys) {
  EXPECT_EQ(StoredSettings::GetInt("Level", 1), 1);
  StoredSettings::SetInt("Level", 7);
  StoredSettings::SetString("Name", "あおい");
  StoredSettings::ReloadForTests();
  EXPECT_EQ(StoredSettings::GetInt("Level", 1), 7);
  EXPECT_EQ(StoredSettings::GetString("Name"), "あおい");
  EXPECT_TRUE(StoredSettings::HasKey("Name"));
  StoredSettings::DeleteKey("Name");
  StoredSettings::ReloadForTests();
  EXPECT_FALSE(StoredSettings::HasKey("Name"));
  EXPECT_EQ(StoredSettings::GetString("Name", "none"), "none");
}

TEST_F(SettingsFixture, ACrashDuringAWriteLeavesThePreviousValuesIntact) {
  StoredSettings::SetInt("Level", 3);
  StoredSettings::SetString("Token", "abc");
  std::string before = Read(File());
  // The simulated crash applies to the next write, so it is armed again on each pass.
  for (long cut : {0L, 1L, 10L, 25L}) {
    StoredSettings::SimulateCrashDuringNextWriteForTests(cut);
    StoredSettings::SetInt("Level", 99);  // the process "dies" inside this write
    // Checked before the reload: the file on disk must still hold the old bytes, whatever the
    // store has in memory.
    EXPECT_EQ(Read(File()), before) << cut;
    StoredSettings::ReloadForTests();  // restart
    EXPECT_EQ(StoredSettings::GetInt("Level"), 3) << cut;
    EXPECT_EQ(StoredSettings::GetString("Token"), "abc") << cut;
    EXPECT_FALSE(fs::exists(File() + ".tmp")) << "leftover temporary file cleaned up";
  }
  // An interrupted write is not treated as a damaged file, so no warning is expected from any of
  // the four passes.
  EXPECT_EQ(warnings, 0);
  StoredSettings::SetInt("Level", 4);
  StoredSettings::ReloadForTests();
  EXPECT_EQ(StoredSettings::GetInt("Level"), 4);
}

TEST_F(SettingsFixture, ADamagedFileIsSetAsideWithAWarningNeverOverwritten) {
  struct Case {
    const char* what;
    const char* content;
  };
  // Text that is valid JSON but has the wrong shape counts as damaged too. The contents are
  // written and compared as C strings, so a row must not contain a zero byte.
  const Case cases[] = {
      {"truncated", "{\"ints\": {\"Level\": 3"},
      {"not an object", "[1, 2, 3]"},
      {"wrong value type", "{\"ints\": {\"Level\": \"three\"}}"},
      {"garbage", "\x01\x02\xff"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    { std::ofstream(File(), std::ios::binary) << c.content; }
    StoredSettings::ReloadForTests();
    // Cleared after the reload, yet one warning is expected below: the file is read on the first
    // access, not by the reload itself.
    warnings = 0;
    EXPECT_EQ(StoredSettings::GetInt("Level", 1), 1) << c.what;
    EXPECT_EQ(warnings, 1) << c.what;
    ASSERT_FALSE(StoredSettings::LastDamagedPath().empty()) << c.what;
    // The damaged bytes must survive unchanged under the new path, so that they can still be
    // recovered by hand.
    EXPECT_EQ(Read(StoredSettings::LastDamagedPath()), c.content) << c.what;
    // The game goes on and writes a fresh file next to the set-aside one.
    StoredSettings::SetInt("Level", 2);
    StoredSettings::ReloadForTests();
    EXPECT_EQ(StoredSettings::GetInt("Level", 1), 2) << c.what;
  }
}

TEST_F(SettingsFixture, TheFileLivesInTheDataFolderUnlessOverridden) {
  EXPECT_EQ(StoredSettings::FilePath(), File());
  // Drops the fixture's override, so the path comes from the environment.
  DataFolder::ResetForTests();
  const char* oldHome = std::getenv("HOME");
  // Copied because the pointer from getenv may become invalid when the variable is changed below.
  // The pointer itself is kept only to tell an unset variable from an empty one.
  std::string savedHome = oldHome ? oldHome : "";
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  std::string savedXdg = oldXdg ? oldXdg : "";
  ::setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
  EXPECT_EQ(DataFolder::Path(), "/tmp/xdg-test/brickfield");
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", "/home/someone", 1);
  // Without XDG_DATA_HOME the path falls back to .local/share under HOME. It follows the change
  // with no reset in between, so it is worked out on each call.
  EXPECT_EQ(DataFolder::Path(), "/home/someone/.local/share/brickfield");
  // The environment belongs to the whole process and must be put back for later tests.
  // XDG_DATA_HOME is already unset here, so it needs no else branch.
  if (oldHome) ::setenv("HOME", savedHome.c_str(), 1); else ::unsetenv("HOME");
  if (oldXdg) ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  DataFolder::SetPath(dir.string());
}
