#pragma once
// A bare host for the solo, tutorial and review controllers: the field,
// the in-match sequencer (its cues recorded) and the controller under test,
// with the hooks the main screen gives it. Pieces are laid by hand: turned
// by taps and dragged onto their answer.

#include "SingleFixture.h"
#include "playfield/Block.h"
#include "playfield/PlayfieldBuilder.h"
#include "playfield/StageManager.h"

namespace single {

struct PlayHost : SingleFixture {
  StageManager* field = nullptr;
  AnimationManager* animations = nullptr;
  Node* host = nullptr;
  std::vector<AnimationCue> cues;

  // The field and the sequencer; the controller goes on `host` next.
  void BuildHost() {
    PlayfieldLayout layout;
    layout.withOpponentStock = false;
    Node* playfield = engine->Root()->AddChild(BuildPlayfield(layout));
    field = playfield->GetComponent<StageManager>();
    host = engine->Root()->CreateChild("Host");
    animations = host->AddComponent<AnimationManager>();
    animations->present = [this](const AnimationCue& c) { cues.push_back(c); };
    // Below the dialogs, as a screen is.
    Node* modals = ModalManager::Instance()->GetNode();
    playfield->SetSiblingIndex(modals->SiblingIndex());
    host->SetSiblingIndex(modals->SiblingIndex());
  }
  void LayOut() {
    field->CreateField();
    field->CreateBlocks();
  }
  Vec2 CellCenter(int c, int r) const { return field->PanelAt(r, c)->GetNode()->WorldPosition(); }
  // Turns the piece by taps on its slot and drags it onto answer `a`.
  void PlaceByHand(Block* b, const Answer& a) {
    const int need = (a.direction + 3) % 4;
    for (int i = 0; i < 4 && b->degree != need; ++i) {
      backend.TapAt(*engine, b->GetNode()->Parent()->WorldPosition());
      Seconds(0.2);
    }
    ASSERT_EQ(b->degree, need);
    backend.DragFromTo(*engine, b->GetNode()->Parent()->WorldPosition(), CellCenter(a.y, a.x), 12);
    Seconds(0.4);
  }
  // Lays every piece of answer `k` of the current puzzle.
  void Solve(int k) {
    const auto& package = PuzzleData::CurrentPuzzleData->PiecePackage;
    for (std::size_t i = 0; i < package.size(); ++i) {
      const Answer& a = package[i]->Answers[static_cast<std::size_t>(k)];
      if (a.IsUnused()) continue;
      PlaceByHand(StageManager::blockList[i], a);
      ASSERT_TRUE(StageManager::blockList[i]->isPlacedOnField) << "piece " << i;
    }
  }
};

}  // namespace single
