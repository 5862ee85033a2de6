#pragma once
// A headless engine with a playfield on screen, a counting match controller
// and a silent audio output that records the sound effects. Puzzles are
// written as rows of characters: '.' gap, 'M' mine, '1'..'9' a number.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AudioCapture.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/headless/HeadlessBackend.h"
#include "match/core/GameManager.h"
#include "match/core/GameMode.h"
#include "match/SoloPlayDataBase.h"
#include "playfield/BasePanel.h"
#include "playfield/Block.h"
#include "playfield/Board.h"
#include "services/User.h"
#include "playfield/PlayfieldBuilder.h"
#include "engine/Resources.h"
#include "playfield/FieldEvents.h"
#include "screens/common/FieldFeedback.h"
#include "shell/AudioManager.h"
#include "shell/Const.h"
#include "playfield/StageManager.h"
#include "puzzle/PieceCatalogue.h"
#include "puzzle/PuzzleData.h"
#include "puzzle/UsedBlocks.h"

class CountingGameManager : public GameManager {
 public:
  int solved = 0;
  int finished = 0;
  void OnSolvedPuzzle() override { ++solved; }
  void FinishGame() override { ++finished; }
  void Awake() override { SetCurrentGameManager(); }
};

inline PuzzleDataPtr MakePuzzle(const std::vector<std::string>& rows, const std::vector<PieceType>& pieces) {
  const int r = static_cast<int>(rows.size());
  const int c = r ? static_cast<int>(rows[0].size()) : 0;
  auto types = std::make_shared<BoolTable>(r, c, false);
  auto bombs = std::make_shared<IntTable>(r, c, -1);
  for (int i = 0; i < r; ++i) {
    for (int j = 0; j < c; ++j) {
      char ch = rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      int v = ch == '.' ? -1 : ch == 'M' ? 0 : ch - '0';
      (*bombs)(i, j) = v;
      (*types)(i, j) = v >= 0;
    }
  }
  PieceList list;
  for (PieceType t : pieces) list.push_back(std::make_shared<Piece>(*FindCataloguePiece(t)));
  return std::make_shared<PuzzleData>(types, bombs, list);
}

inline void ResetPlayfieldStatics() {
  PuzzleData::ResetForTests();
  UsedBlocks::Initialize();
  GameMode::ResetForTests();
  GameManager::ResetForTests();
  Block::ResetForTests();
  FieldEvents::ResetForTests();
  StageManager::ResetForTests();
  // Tests run as a release build unless they turn the development aids on.
  StageManager::isDevelopEnvironment = [] { return false; };
  AudioManager::ResetForTests();
  Board::ResetForTests();
  User::ResetForTests();
  Resources::ResetForTests();
  SoloPlayDataBase::ResetForTests();
  Input::ResetForTests();
}

// The audio manager with a silent clip for every name the game plays, and
// the field's sounds as a hosting screen plays them.
inline void InstallAudioManager(Engine& engine) {
  AudioManager::RegisterSilentClips();
  Node* audio = engine.Root()->CreateChild("Audio");
  audio->AddComponent<AudioManager>();
  audio->AddComponent<FieldFeedback>();
}

// A headless engine with the audio manager (effects captured), for a screen
// that hosts the field; the statics are reset around each test.
struct ScreenFixture : ::testing::Test {
  HeadlessBackend backend;
  std::unique_ptr<Engine> engine;
  void SetUp() override {
    ResetPlayfieldStatics();
    InstallAudioCapture();
    engine = std::make_unique<Engine>(backend);
    InstallAudioManager(*engine);
  }
  void TearDown() override {
    engine.reset();
    RemoveAudioCapture();
    ResetPlayfieldStatics();
  }
};

struct PlayfieldFixture : ::testing::Test {
  HeadlessBackend backend;
  std::unique_ptr<Engine> engine;
  StageManager* field = nullptr;
  CountingGameManager* controller = nullptr;
  int clicks = 0, drags = 0, failures = 0;

  void SetUp() override {
    ResetPlayfieldStatics();
    engine = std::make_unique<Engine>(backend);
    InstallAudioCapture();
    InstallAudioManager(*engine);
    Node* playfield = engine->Root()->AddChild(BuildPlayfield());
    field = playfield->GetComponent<StageManager>();
    controller = engine->Root()->CreateChild("Controller")->AddComponent<CountingGameManager>();
    Block::OnClickEvent += [this] { ++clicks; };
    Block::OnDragEvent += [this] { ++drags; };
    Block::OnFailToFillEvent += [this] { ++failures; };
    backend.RunFrames(*engine, 1);
  }

  void TearDown() override {
    engine.reset();
    RemoveAudioCapture();
    ResetPlayfieldStatics();
  }

  void Install(const std::vector<std::string>& rows, const std::vector<PieceType>& pieces, bool opponent = false) {
    Install(MakePuzzle(rows, pieces), opponent);
  }
  void Install(PuzzleDataPtr puzzle, bool opponent = false) {
    PuzzleData::SetCurrentPuzzle(std::move(puzzle));
    field->CreateField();
    field->CreateBlocks();
    if (opponent) field->CreateOpponentBlocks();
    UsedBlocks::Initialize();
    backend.RunFrames(*engine, 2);
    CapturedEffects().clear();
  }

  Block* BlockAt(int i) const { return StageManager::blockList.at(static_cast<std::size_t>(i)); }
  // Canvas centre of the cell at column c, row r.
  Vec2 CellCenter(int c, int r) const { return field->PanelAt(r, c)->GetNode()->WorldPosition(); }
  // Where the piece's root cell is on the canvas now.
  Vec2 Grip(const Block* b) const { return b->GetNode()->WorldPosition(); }

  // Presses on the piece's root cell, drags it so that the root ends at
  // `to`, releases, and lets any return animation finish.
  void DragBlockTo(Block* b, Vec2 to) {
    backend.DragFromTo(*engine, Grip(b), to, 8);
    backend.RunSeconds(*engine, 0.6);
  }
  void TapBlock(Block* b) {
    backend.TapAt(*engine, Grip(b));
    backend.RunSeconds(*engine, 0.2);
  }

  int UsedCount() const {
    int n = 0;
    for (auto v : field->UsedPanelTable.Cells()) n += v ? 1 : 0;
    return n;
  }
  int EffectCount(Const::SE s) const {
    int n = 0;
    for (auto& e : CapturedEffects()) n += e == Const::SEdictionary.at(s) ? 1 : 0;
    return n;
  }
};
