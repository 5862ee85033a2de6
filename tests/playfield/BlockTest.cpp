// The draggable piece, driven through pointer events on its nodes: drops by
// the placement rule, snapping, turning, picking up again, the clear report,
// sounds, events, and the solo and online hooks.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/Image.h"
#include "engine/Resources.h"
#include "engine/Sprite.h"
#include "PlayfieldFixture.h"
#include "puzzle/PuzzleRule.h"

namespace {

using BlockTest = PlayfieldFixture;

struct DropCase {
  const char* name;
  std::vector<std::string> rows;
  PieceType piece;
  int taps;  // counterclockwise quarter turns before the drop
  int column, row;
  bool accepted;
};

// Vertical pieces at degree 0: Piece2 covers the root and the cell above;
// Piece3A the root and the cells above and below; Piece4I two above, one below.
const DropCase kDropCases[] = {
    {"one and a mine", {"1", "M"}, PieceType::Piece2, 0, 0, 1, true},
    {"two ones and a mine", {"1", "M", "1"}, PieceType::Piece3A, 0, 0, 1, true},
    {"a two and two mines", {"M", "2", "M"}, PieceType::Piece3A, 0, 0, 1, true},
    {"two twos and two mines", {"2", "M", "2", "M"}, PieceType::Piece4I, 0, 0, 2, true},
    {"turned once", {"1M"}, PieceType::Piece2, 1, 1, 0, true},
    {"turned three times", {"1M"}, PieceType::Piece2, 3, 0, 0, true},
    {"numbers one and two", {"1", "M", "2"}, PieceType::Piece3A, 0, 0, 1, false},
    {"a one without its mine", {"1", "1"}, PieceType::Piece2, 0, 0, 1, false},
    {"mines only", {"M", "M"}, PieceType::Piece2, 0, 0, 1, false},
    {"a blank cell", {"1", "M", "."}, PieceType::Piece3A, 0, 0, 1, false},
    {"off the field", {"1", "M"}, PieceType::Piece3A, 0, 0, 1, false},
    {"unturned on a row", {"1M"}, PieceType::Piece2, 0, 0, 0, false},
};

TEST_F(BlockTest, DropsFollowThePlacementRule) {
  for (const DropCase& c : kDropCases) {
    SCOPED_TRACE(c.name);
    Install(c.rows, {c.piece});
    failures = 0;
    Block* b = BlockAt(0);
    for (int i = 0; i < c.taps; ++i) TapBlock(b);
    ASSERT_EQ(b->degree, c.taps);
    CapturedEffects().clear();
    DragBlockTo(b, CellCenter(c.column, c.row));
    EXPECT_EQ(EffectCount(Const::SE::OnBeginDrag), 1);
    if (c.accepted) {
      EXPECT_TRUE(b->isPlacedOnField);
      EXPECT_EQ(b->position, std::make_pair(c.column, c.row));
      EXPECT_EQ(UsedCount(), b->piece->blockNumber);
      for (int i = 0; i < b->piece->blockNumber; ++i) {
        auto [col, row] = b->CalculatePositionOfChildrenBlock(c.column, c.row, i);
        EXPECT_TRUE(field->IsUsed(row, col));
      }
      EXPECT_EQ(UsedBlocks::MyUsedBlocksList, std::vector<int>{0});
      EXPECT_EQ(EffectCount(Const::SE::OnEndDrag), 1);
      EXPECT_EQ(failures, 0);
      EXPECT_NEAR((Grip(b) - CellCenter(c.column, c.row)).Length(), 0.0f, 1e-3);
      EXPECT_FLOAT_EQ(b->GetNode()->LocalScale().x, 1.0f);
    } else {
      EXPECT_FALSE(b->isPlacedOnField);
      EXPECT_EQ(b->position.first, Block::NotOnField);
      EXPECT_EQ(UsedCount(), 0);
      EXPECT_TRUE(UsedBlocks::MyUsedBlocksList.empty());
      EXPECT_EQ(EffectCount(Const::SE::OnEndDragFailed), 1);
      EXPECT_EQ(failures, 1);
      EXPECT_NEAR((b->GetNode()->LocalPosition() - b->initPos).Length(), 0.0f, 1e-3);
      EXPECT_FLOAT_EQ(b->GetNode()->LocalScale().x, Block::StockScale);
    }
  }
}

TEST_F(BlockTest, TheCellFormulaMatchesThePuzzleRule) {
  // The piece's own cell formula and the rule's rotation agree for every
  // shape and degree, so drops test the cells that are drawn.
  Install({"1"}, {PieceType::Piece2});
  Block* b = BlockAt(0);
  for (const auto& list : Const::Polyomino) {
    for (Piece* p : list) {
      b->piece = p;
      b->BlockChildren = p->blocks;
      for (int d = 0; d < 4; ++d) {
        b->degree = d;
        auto cells = CoveredCells(*p, b->Rotation(), 3, 2);
        for (int i = 0; i < p->blockNumber; ++i)
          ASSERT_EQ(b->CalculatePositionOfChildrenBlock(2, 3, i),
                    std::make_pair(cells[static_cast<std::size_t>(i)].y, cells[static_cast<std::size_t>(i)].x))
              << PieceTypeName(p->pieceType) << " degree " << d;
      }
    }
  }
}

TEST_F(BlockTest, OverlapIsRefused) {
  // Piece2 fits at column 0 rows 0-1; Piece3A over rows 0-2 would share cells.
  Install({"1", "M", "1", "M"}, {PieceType::Piece2, PieceType::Piece3A});
  DragBlockTo(BlockAt(0), CellCenter(0, 1));
  ASSERT_TRUE(BlockAt(0)->isPlacedOnField);
  DragBlockTo(BlockAt(1), CellCenter(0, 1));  // 1, M, 1 but [0] and [1] are covered
  EXPECT_FALSE(BlockAt(1)->isPlacedOnField);
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(UsedCount(), 2);
  DragBlockTo(BlockAt(1), CellCenter(0, 2));  // M, 1, M below: a one with two mines
  EXPECT_FALSE(BlockAt(1)->isPlacedOnField);
  EXPECT_EQ(UsedBlocks::MyUsedBlocksList, std::vector<int>{0});
}

TEST_F(BlockTest, SnapsWithinHalfACellBoundaryIncluded) {
  // The domino fits with its root on [1,0] only ([1,1] would cover a 2).
  Install({"12", "MM"}, {PieceType::Piece2});
  struct Case { Vec2 offset; bool accepted; };
  const Case cases[] = {
      {{62.5f, 0}, true}, {{-62.5f, 0}, true}, {{0, 62.5f}, true}, {{62.5f, -62.5f}, true},
      {{63.5f, 0}, false}, {{-64, 0}, false}, {{0, -63.5f}, false}, {{30, 70}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset.x << "," << c.offset.y);
    Block* b = BlockAt(0);
    if (b->isPlacedOnField) DragBlockTo(b, {0, -900});
    ASSERT_FALSE(b->isPlacedOnField);
    DragBlockTo(b, CellCenter(0, 1) + c.offset);
    EXPECT_EQ(b->isPlacedOnField, c.accepted);
    if (c.accepted) {
      EXPECT_EQ(b->position, std::make_pair(0, 1));
    }
  }
}

TEST_F(BlockTest, TiesGoToTheFirstLegalCellInRowMajorOrder) {
  Vec2 between;
  // Both roots legal side by side: the left one (lower column) wins.
  Install({"11", "MM"}, {PieceType::Piece2});
  between = (CellCenter(0, 1) + CellCenter(1, 1)) * 0.5f;
  DragBlockTo(BlockAt(0), between);
  EXPECT_EQ(BlockAt(0)->position, std::make_pair(0, 1));
  // The first fails its tests: the second is taken.
  Install({"21", "MM"}, {PieceType::Piece2});
  DragBlockTo(BlockAt(0), (CellCenter(0, 1) + CellCenter(1, 1)) * 0.5f);
  EXPECT_EQ(BlockAt(0)->position, std::make_pair(1, 1));
  // One above the other: the upper row wins.
  Install({"1", "M", "1"}, {PieceType::Piece2});
  DragBlockTo(BlockAt(0), (CellCenter(0, 1) + CellCenter(0, 2)) * 0.5f);
  EXPECT_EQ(BlockAt(0)->position, std::make_pair(0, 1));
}

TEST_F(BlockTest, TapsTurnInBothDirections) {
  Install({"1M"}, {PieceType::Piece5V});
  Block* b = BlockAt(0);
  const int left[] = {1, 2, 3, 0};
  for (int expected : left) {
    TapBlock(b);
    EXPECT_EQ(b->degree, expected);
    EXPECT_NEAR(std::fmod(b->GetNode()->LocalRotation() + 720.0f, 360.0f), expected * 90.0f, 1e-3);
    // The turned piece stays centred in its slot, small.
    EXPECT_NEAR((b->GetNode()->LocalPosition() - b->SlotPositionFor(expected)).Length(), 0.0f, 1e-3);
    EXPECT_FLOAT_EQ(b->GetNode()->LocalScale().x, Block::StockScale);
  }
  EXPECT_EQ(EffectCount(Const::SE::OnRotate), 4);
  EXPECT_EQ(clicks, 4);

  Block::ChangeRotationDirection();
  ASSERT_TRUE(Block::s_isRightHandedRotation);
  const int right[] = {3, 2, 1, 0};
  for (int expected : right) {
    TapBlock(b);
    EXPECT_EQ(b->degree, expected);
    EXPECT_NEAR(std::fmod(b->GetNode()->LocalRotation() + 720.0f, 360.0f), expected * 90.0f, 1e-3);
  }
  EXPECT_EQ(clicks, 8);
}

TEST_F(BlockTest, APlacedPieceDoesNotTurnButReportsTheTap) {
  Install({"1", "M", "1", "M"}, {PieceType::Piece2});
  Block* b = BlockAt(0);
  DragBlockTo(b, CellCenter(0, 1));
  ASSERT_TRUE(b->isPlacedOnField);
  clicks = 0;
  CapturedEffects().clear();
  TapBlock(b);
  EXPECT_EQ(b->degree, 0);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(EffectCount(Const::SE::OnRotate), 0);
}

TEST_F(BlockTest, PickingUpAPlacedPieceAndDroppingItBadlySendsItHome) {
  Install({"1", "M", "1", "M"}, {PieceType::Piece2, PieceType::Piece3B});
  Block* b = BlockAt(0);
  DragBlockTo(b, CellCenter(0, 1));
  ASSERT_TRUE(b->isPlacedOnField);
  ASSERT_EQ(UsedCount(), 2);
  // Moved to another legal place: the old cells are freed.
  DragBlockTo(b, CellCenter(0, 3));
  EXPECT_EQ(b->position, std::make_pair(0, 3));
  EXPECT_FALSE(field->IsUsed(0, 0));
  EXPECT_TRUE(field->IsUsed(2, 0));
  EXPECT_EQ(UsedCount(), 2);
  // Dropped outside the field: back to the stock, not to its old place.
  DragBlockTo(b, CellCenter(0, 3) + Vec2{400, 0});
  EXPECT_FALSE(b->isPlacedOnField);
  EXPECT_EQ(b->position.first, Block::NotOnField);
  EXPECT_EQ(UsedCount(), 0);
  EXPECT_TRUE(UsedBlocks::MyUsedBlocksList.empty());
  EXPECT_NEAR((b->GetNode()->LocalPosition() - b->initPos).Length(), 0.0f, 1e-3);
  EXPECT_FLOAT_EQ(b->GetNode()->LocalScale().x, Block::StockScale);
  EXPECT_EQ(failures, 1);
  // It can be picked up from the stock again.
  DragBlockTo(b, CellCenter(0, 1));
  EXPECT_TRUE(b->isPlacedOnField);
}

TEST_F(BlockTest, TheClearIsReportedOncePerCompletingDrop) {
  // A domino on the left column, a straight tromino on the right one.
  Install({"M1", "1M", ".1"}, {PieceType::Piece2, PieceType::Piece3A});
  DragBlockTo(BlockAt(0), CellCenter(0, 1));  // [1,0]=1 and [0,0]=M
  EXPECT_EQ(controller->solved, 0);
  DragBlockTo(BlockAt(1), CellCenter(1, 1));  // [0,1]=1, [1,1]=M, [2,1]=1
  EXPECT_TRUE(field->IsCleared());
  EXPECT_EQ(controller->solved, 1);
  // Later frames and the delayed judgement of the debug path are not drops.
  backend.RunSeconds(*engine, 2);
  EXPECT_EQ(controller->solved, 1);
  // Lifting a piece and putting it back completes the puzzle again: one
  // report for that drop.
  DragBlockTo(BlockAt(0), {0, -900});
  EXPECT_FALSE(field->IsCleared());
  EXPECT_EQ(controller->solved, 1);
  DragBlockTo(BlockAt(0), CellCenter(0, 1));
  EXPECT_EQ(controller->solved, 2);
}

TEST_F(BlockTest, ScaleAndTouchArea) {
  Install({"1", "M"}, {PieceType::Piece2});
  Block* b = BlockAt(0);
  EXPECT_FLOAT_EQ(b->GetNode()->LocalScale().x, Block::StockScale);
  // Slot 200: 200 / 0.3 - 100 on each side.
  EXPECT_NEAR(b->touchArea->GetNode()->SizeDelta().x, 200 / 0.3f - 100, 1e-2);
  // The widened area takes a press off the piece's cells.
  Vec2 slotCenter = b->GetNode()->Parent()->WorldPosition();
  Vec2 offCell = slotCenter + Vec2{60, -60};
  backend.Inject(InputEvent::Pointer(InputEvent::Type::PointerDown, offCell));
  backend.RunFrames(*engine, 1);
  backend.Inject(InputEvent::Pointer(InputEvent::Type::PointerMove, offCell + Vec2{0, 40}));
  backend.RunFrames(*engine, 1);
  EXPECT_TRUE(b->isDrag);
  EXPECT_EQ(drags, 1);
  EXPECT_LT(b->GetNode()->LocalScale().x, 1.0f);  // growing
  backend.RunSeconds(*engine, Block::PickUpGrowSeconds + 0.05);
  EXPECT_FLOAT_EQ(b->GetNode()->LocalScale().x, 1.0f);  // grown while dragged
  EXPECT_FLOAT_EQ(b->touchArea->GetNode()->SizeDelta().x, 0.0f);
  EXPECT_TRUE(b->selfCanvas->overrideSorting);
  EXPECT_NEAR((Grip(b) - (offCell + Vec2{0, 40})).Length(), 0.0f, 1e-3);  // follows the pointer
  backend.Inject(InputEvent::Pointer(InputEvent::Type::PointerUp, offCell + Vec2{0, 40}));
  backend.RunSeconds(*engine, 0.5);
  EXPECT_FALSE(b->isDrag);
  EXPECT_FALSE(b->selfCanvas->overrideSorting);
  EXPECT_FLOAT_EQ(b->GetNode()->LocalScale().x, Block::StockScale);
  EXPECT_GT(b->touchArea->GetNode()->SizeDelta().x, 0.0f);
  EXPECT_EQ(clicks, 1);  // releasing over the piece also counts as its tap
  EXPECT_EQ(b->degree, 0);
}

TEST_F(BlockTest, SoloModeRecordsTheAnswerBeingBuilt) {
  GameMode::ChangeGameMode(GameMode::Mode::SoloPlayMode);
  Install({"1", "M", "1", "M"}, {PieceType::Piece3A, PieceType::Piece2});
  SoloPlayDataBase::InitTempAnswer();
  auto& map = SoloPlayDataBase::s_currentAnswerMap;  // [column, row]
  DragBlockTo(BlockAt(1), CellCenter(0, 1));
  EXPECT_EQ(map(0, 0), 1);
  EXPECT_EQ(map(0, 1), 1);
  EXPECT_EQ(map(0, 2), -1);
  DragBlockTo(BlockAt(1), CellCenter(0, 3));
  EXPECT_EQ(map(0, 0), -1);
  EXPECT_EQ(map(0, 1), -1);
  EXPECT_EQ(map(0, 2), 1);
  EXPECT_EQ(map(0, 3), 1);
}

TEST_F(BlockTest, OnlineMatchesSendTheUsedList) {
  std::vector<std::vector<int>> sent;
  Block::sendUsedBlocks = [&](const std::vector<int>& list) { sent.push_back(list); };
  const GameMode::Mode modes[] = {GameMode::Mode::RandomMatchMode, GameMode::Mode::FriendMatchMode,
                                  GameMode::Mode::BotMatchMode, GameMode::Mode::SoloPlayMode};
  for (GameMode::Mode mode : modes) {
    GameMode::ChangeGameMode(mode);
    sent.clear();
    Install({"1", "M", "1", "M"}, {PieceType::Piece4O, PieceType::Piece2});
    DragBlockTo(BlockAt(1), CellCenter(0, 3));
    DragBlockTo(BlockAt(1), {0, -900});  // refused drops send nothing
    if (GameMode::IsOnlineMatchMode()) {
      EXPECT_EQ(sent, (std::vector<std::vector<int>>{{1}}));
    } else {
      EXPECT_TRUE(sent.empty());
    }
  }
}

}  // namespace

namespace {

TEST_F(BlockTest, ShapeArtReplacesThePlainCells) {
  std::vector<std::string> asked;
  Resources::RegisterSpriteProvider("Pieces/", [&](const std::string& path) {
    asked.push_back(path);
    auto s = std::make_shared<Sprite>();
    s->path = path;
    s->width = s->height = 4;
    s->pixels.assign(16, 0xFFFFFFFFu);
    return std::shared_ptr<const Sprite>(s);
  });
  Install({"1", "M"}, {PieceType::Piece5FA, PieceType::Piece2});
  EXPECT_NE(std::find(asked.begin(), asked.end(), "Pieces/Piece5FA"), asked.end());
  Block* b = BlockAt(1);
  ASSERT_TRUE(b->imageWithShadowArea->sprite);
  EXPECT_TRUE(b->imageWithShadowArea->Enabled());
  EXPECT_NEAR(b->imageWithShadowArea->color.a, 0.6f, 1e-4);
  // One cell wide, two high, centred half a cell above the root.
  EXPECT_EQ(b->imageWithShadowArea->GetNode()->SizeDelta(), (Vec2{187.5f, 375}));
  EXPECT_EQ(b->imageWithShadowArea->GetNode()->LocalPosition(), (Vec2{0, 62.5f}));
  // The cells stay as invisible touch targets: the piece still drags.
  EXPECT_FLOAT_EQ(b->Ominos[0]->color.a, 0.0f);
  EXPECT_FALSE(b->Ominos[2]->GetNode()->ActiveSelf());
  DragBlockTo(b, CellCenter(0, 1));
  EXPECT_TRUE(b->isPlacedOnField);
}

TEST_F(BlockTest, DropsAnswerAtOnceAndTurnsShowTheirOwnArt) {
  Resources::RegisterSpriteProvider("Pieces/", [](const std::string& path) {
    auto s = std::make_shared<Sprite>();
    s->path = path;
    s->width = s->height = 4;
    s->pixels.assign(16, 0xFFFFFFFFu);
    return std::shared_ptr<const Sprite>(s);
  });
  Install({"1", "M"}, {PieceType::Piece2, PieceType::Piece2});
  Block* b = BlockAt(0);
  const Color normal = b->imageWithShadowArea->color;

  // Each quarter turn shows the art drawn for it, so the light stays put on screen.
  const char* expected[] = {"Pieces/Piece2@1", "Pieces/Piece2@2", "Pieces/Piece2@3", "Pieces/Piece2"};
  for (const char* path : expected) {
    TapBlock(b);
    EXPECT_EQ(b->imageWithShadowArea->sprite->path, path);
  }

  // A refused drop flashes red at once and is back to its colour when it has gone home.
  backend.DragFromTo(*engine, Grip(b), CellCenter(0, 0) + Vec2{0, 1000}, 8);
  backend.RunFrames(*engine, 1);
  auto distance = [](Color a, Color c) { return std::fabs(a.r - c.r) + std::fabs(a.g - c.g) + std::fabs(a.b - c.b); };
  EXPECT_LT(distance(b->imageWithShadowArea->color, Block::RefusedTint), 0.5f * distance(normal, Block::RefusedTint));
  backend.RunSeconds(*engine, 0.6);
  EXPECT_EQ(b->imageWithShadowArea->color, normal);

  // A laid piece grows a little and settles at its size on the field.
  backend.DragFromTo(*engine, Grip(b), CellCenter(0, 1), 8);
  ASSERT_TRUE(b->isPlacedOnField);
  backend.RunFrames(*engine, 3);
  EXPECT_GT(b->GetNode()->LocalScale().x, 1.02f);
  backend.RunSeconds(*engine, 0.5);
  EXPECT_FLOAT_EQ(b->GetNode()->LocalScale().x, 1.0f);
}

}  // namespace
