// The practice screen inside the real client scene: opened from the
// launcher, played with a drag, and left with its back button.

#include "ClientSceneFixture.h"
#include "match/core/GameManager.h"
#include "match/core/GameMode.h"
#include "playfield/Block.h"
#include "playfield/StageManager.h"
#include "puzzle/PuzzleData.h"
#include "shell/ViewManager.h"
#include "screens/practice/PracticeView.h"

namespace {

// The launcher once the player's record has arrived, with the practice
// screen registered as main() registers it.
struct PracticeLaunchTest : apptest::ClientScene {
  const std::string wrapper = "Client/ViewManager/MainWrapper/";

  void SetUp() override {
    ViewCatalog::ResetForTests();
    ViewCatalog::AddScreen<PracticeView>("Practice", &PracticeView::Build);
    apptest::ClientScene::SetUp();
    Run(0.1);
    transport.Answer(200, apptest::Envelope("practice-user"));
    Run(0.9);
    ASSERT_FALSE(ModalManager::IsOpened());
  }
  void TearDown() override {
    apptest::ClientScene::TearDown();
    PuzzleData::ResetForTests();
    GameMode::ResetForTests();
    GameManager::ResetForTests();
    Block::ResetForTests();
    StageManager::ResetForTests();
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
  Vec2 slot = b->GetNode()->Parent()->WorldPosition();
  int drags = 0;
  Block::OnDragEvent += [&drags] { ++drags; };
  backend.DragFromTo(*engine, slot, field->Field->WorldPosition(), 10);
  backend.RunSeconds(*engine, 0.5);
  EXPECT_EQ(drags, 1);
  EXPECT_FALSE(b->isDrag);
  // Either placed where it landed or back in its slot, never stuck between.
  if (!b->isPlacedOnField) {
    EXPECT_NEAR((b->GetNode()->LocalPosition() - b->initPos).Length(), 0.0f, 1e-3f);
  } else {
    EXPECT_GE(b->position.first, 0);
  }

  ASSERT_TRUE(backend.Tap(*engine, wrapper + "Practice/Header/Back"));
  backend.RunSeconds(*engine, 1.5);
  EXPECT_FALSE(engine->Find(wrapper + "Practice"));
  EXPECT_TRUE(engine->Find(wrapper + "ShellView"));
  EXPECT_EQ(StageManager::Instance(), nullptr);
  EXPECT_TRUE(StageManager::blockList.empty());
}

}  // namespace
