/*
 * Turns each tutorial cue into one action on the guide overlay, a dialog or the host's rule
 * button. MakeTutorialPresenter returns a function holding copies of the places and callbacks, so
 * the host only has to pass cues to it. The order and timing of the steps are left to the sender
 * of the cues.
 */
#include "match/tutorial/TutorialPresenter.h"

#include "engine/Node.h"
#include "playfield/Block.h"
#include "playfield/StageManager.h"
#include "shell/GuideParts.h"
#include "shell/ModalManager.h"
#include "shell/Modals.h"
#include "shell/SoundEffect.h"
#include "shell/Strings.h"
#include "shell/Theme.h"

namespace {
// Where the arrow starts: beside the first piece's slot of the stock (the
// tutorial's puzzles start with the piece to drag there), else the stock.
Vec2 PieceSlot(const TutorialPlaces& places) {
  // The front entry may be empty and its node may have no parent; in both cases the fixed stock
  // position serves.
  if (!StageManager::blockList.empty() && StageManager::blockList.front()) {
    const Node* block = StageManager::blockList.front()->GetNode();
    if (block && block->Parent()) return block->Parent()->WorldPosition();
  }
  return places.stock;
}
}  // namespace

std::function<void(const TutorialCue&)> MakeTutorialPresenter(GuideOverlay* overlay, TutorialPlaces places,
                                                              std::function<void(bool)> showRuleButton,
                                                              std::function<void()> onFinished) {
  Ref<GuideOverlay> guide(overlay);
  return [guide, places, showRuleButton, onFinished](const TutorialCue& cue) {
    const auto& t = Theme::Current().tutorial;
    // Looked up at each cue. Without an overlay the panels and arrows are skipped, while dialogs,
    // the sound and the rule button still work.
    GuideOverlay* g = guide.Get();
    using K = TutorialCue::Kind;
    switch (cue.kind) {
      case K::ShowRuleButton:
        if (showRuleButton) showRuleButton(cue.flag);
        break;
      case K::ShowOpeningPanel:
        if (g) g->ShowOpening(cue.flag, Str::TutorialOpening.Get());
        break;
      case K::OpenFirstMessage:
        if (auto* m = ModalManager::Open<FirstMessageModal>()) m->SetValue(nullptr);
        break;
      case K::ShowPanel:
        if (g) g->ShowPanel(Str::TutorialPanel(cue.index).Get());
        break;
      case K::ArrowTowardField:
        // The slot is read when the cue arrives, not when the presenter is made, so the arrow fits
        // the pieces laid out at that moment.
        if (g) g->ArrowToward(PieceSlot(places) + t.arrowFromStock, places.field, t.arrowToFieldSeconds);
        break;
      case K::ArrowAtStock:
        if (g) g->ArrowBob(PieceSlot(places) + t.arrowFromStock, t.arrowBob, t.arrowBobSeconds, t.tapFromArrow);
        break;
      case K::ShowArrow:
        if (g) g->ShowArrow(cue.flag);
        break;
      case K::OpenRuleDialog:
        ModalManager::Open<TutorialRuleModal>();  // it plays its own alert
        break;
      case K::OpenClosingDialog:
        if (g) {
          g->ShowPanel("");
          g->ShowArrow(false);
        }
        PlaySoundEffect(Const::SE::GetSecondMedal);
        if (auto* m = ModalManager::Open<MessageModal>()) {
          m->SetValue(ModalMessage(Str::Tutorial.Get(), Str::TutorialFinished.Get()), onFinished);
        } else if (onFinished) {
          // When no dialog could be opened there is nothing to close, so the tutorial's end is run
          // at once instead of leaving the player stuck.
          onFinished();
        }
        break;
    }
  };
}
