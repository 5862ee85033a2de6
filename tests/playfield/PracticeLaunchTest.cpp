// The practice screen inside the real client scene: opened from the
// launcher, played with a drag, and left with its back button.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/ClientScene.h"
#include "engine/DataFolder.h"
#include "engine/StoredSettings.h"
#include "platform/AnalyticsManager.h"
#include "PlayfieldFixture.h"
#include "ui/ViewCatalog.h"
#include "ui/ViewManager.h"
#include "ui/practice/PracticeView.h"

namespace {

// Runs the whole client scene against a temporary folder of its own, so settings and analytics
// written during the test stay out of other tests' way.
struct PracticeLaunchTest : ::testing::Test {
  std::string folder = ::testing::TempDir() + "bf-practice-launch-test";
  HeadlessBackend backend;
  std::unique_ptr<Engine> engine;
  const std::string wrapper = "Client/ViewManager/MainWrapper/";

  void SetUp() override {
    ResetPlayfieldStatics();
    // The folder is emptied before any path points into it, so files left by an aborted earlier
    // run cannot influence this one.
    std::filesystem::remove_all(folder);
    DataFolder::SetPath(folder);
    StoredSettings::ResetForTests();
    StoredSettings::SetFilePath(folder + "/settings.json");
    AnalyticsManager::SetOutputPath(folder + "/analytics.jsonl");
    ClientScene::ResetForTests();
    ViewCatalog::ResetForTests();
    AudioManager::RegisterSilentClips();
    // The screen is registered before the scene is built; the test later reaches it through the
    // launcher entry of the same name.
    ViewCatalog::AddScreen<PracticeView>("Practice", &PracticeView::Build);
    engine = std::make_unique<Engine>(backend);
    ClientScene::Build(*engine);
    backend.RunSeconds(*engine, 1);
  }
  void TearDown() override {
    // The engine goes first, so the scene is torn down while the statics and the data folder it
    // worked with are still in place.
    engine.reset();
    ClientScene::ResetForTests();
    ViewCatalog::ResetForTests();
    StoredSettings::ResetForTests();
    DataFolder::ResetForTests();
    AnalyticsManager::ResetForTests();
    ResetPlayfieldStatics();
    std::filesystem::remove_all(folder);
  }
};

TEST_F(PracticeLaunchTest, OpenPlayAndGoBack) {
  ASSERT_TRUE(backend.Tap(*engine, wrapper + "ShellView/Screens/Practice"));
  backend.RunSeconds(*engine, 1.5);
  ASSERT_TRUE(engine->Find(wrapper + "Practice"));
  ASSERT_TRUE(backend.Tap(*engine, wrapper + "Practice/ButtonRow/Generate"));
  backend.RunFrames(*engine, 2);
  ASSERT_TRUE(PuzzleData::CurrentPuzzleData);
  ASSERT_FALSE(StageManager::blockList.empty());

  // Drag a piece onto the field and back off it: the real screen routes it.
  Block* b = StageManager::blockList[0];
  StageManager* field = StageManager::Instance();
  // The drag starts from the slot, the piece's parent node, and not from the piece itself, so it
  // relies on the unplaced piece lying under that point.
  Vec2 slot = b->GetNode()->Parent()->WorldPosition();
  int drags = 0;
  Block::OnDragEvent += [&drags] { ++drags; };
  backend.DragFromTo(*engine, slot, field->Field->WorldPosition(), 10);
  backend.RunSeconds(*engine, 0.5);
  EXPECT_EQ(drags, 1);
  EXPECT_FALSE(b->isDrag);
  // Either placed where it landed or back in its slot, never stuck between.
  if (!b->isPlacedOnField) {
    // A returned piece is compared in its parent's coordinates, where initPos is its resting
    // place; the half second above gives the return animation time to end.
    EXPECT_NEAR((b->GetNode()->LocalPosition() - b->initPos).Length(), 0.0f, 1e-3f);
  } else {
    EXPECT_GE(b->position.first, 0);
  }

  // Leaving must take the field down too: the stage instance becomes null and the static block
  // list empties, so a later opening starts without stale pieces.
  ASSERT_TRUE(backend.Tap(*engine, wrapper + "Practice/Header/Back"));
  backend.RunSeconds(*engine, 1.5);
  EXPECT_FALSE(engine->Find(wrapper + "Practice"));
  EXPECT_TRUE(engine->Find(wrapper + "ShellView"));
  EXPECT_EQ(StageManager::Instance(), nullptr);
  EXPECT_TRUE(StageManager::blockList.empty());
}

}  // namespace
