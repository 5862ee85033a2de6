/*
 * Plays the two halves of a view change as tween sequences. CloseStart fades the cover in and then
 * calls onFinish, which usually opens the next view; OpenStart makes the cover opaque, waits a
 * frame and fades it out. Each half passes its sequence to a kind, which joins a move or scale to
 * the step added last. OpenStart also stores the view's node in body, which the close kinds
 * animate later. View callbacks are guarded by a Ref, since a view can be destroyed while a
 * sequence runs.
 */
#include "shell/ViewTransition.h"

#include "engine/Node.h"

namespace {
// Goes through Component to track the view's lifetime; the Ref is empty for a null view or one
// that is not a Component.
Ref<Component> RefOf(IView* view) { return Ref<Component>(dynamic_cast<Component*>(view)); }

// Runs one of the view's callbacks if the view still exists.
void Run(const Ref<Component>& ref, IView* view, std::function<void()> IView::*callback) {
  if (ref && view && view->*callback) {
    auto f = view->*callback;  // a copy: the handler may replace itself
    f();
  }
}
}  // namespace

void ViewTransition::OpenStart(IView* view, OpenKind transitionType) {
  if (!view || !view->Origin()) return;
  body = Ref<Node>(view->Origin());
  if (fadeImage) {
    // Fully opaque from the start, even if no close came before, so the view is not seen until its
    // start state is set.
    fadeImage->GetNode()->SetActive(true);
    fadeImage->blocksRaycasts = true;
    fadeImage->alpha = 1;
  }
  view->Origin()->SetLocalScale(1);
  if (!transitionType) transitionType = &ViewTransition::DiffuseAndContract;
  StartSequence(OpenRoutine(RefOf(view), view, transitionType));
}

// Takes the Ref by value so that it survives the suspension; the view may be destroyed during the
// frame waited here.
StepSequence ViewTransition::OpenRoutine(Ref<Component> viewRef, IView* view, OpenKind kind) {
  co_await NextFrame();
  if (!viewRef) co_return;
  Tween sequence = Tweens::Sequence();
  sequence.AppendCallback([viewRef, view] { Run(viewRef, view, &IView::OnStartOpen); });
  // The cover holds for 0.1 s, then fades for 0.3 s, so OnFinishOpen comes about 0.4 s after
  // OnStartOpen.
  sequence.AppendInterval(0.1f);
  if (fadeImage) {
    sequence.Append(Tweens::Fade(fadeImage, 0, duration));
  } else {
    // Without a cover, an equally long pause keeps the timing and gives the kind a step to join.
    sequence.AppendInterval(duration);
  }
  (this->*kind)(sequence, view, Open{});
  // Held as a Ref because the cover may be gone when the sequence completes.
  Ref<AlphaGroup> cover(fadeImage);
  sequence.OnComplete([cover, viewRef, view] {
    if (AlphaGroup* c = cover.Get()) c->blocksRaycasts = false;
    Run(viewRef, view, &IView::OnFinishOpen);
  });
  sequence.SetLink(GetNode());
}

// OnStartClose runs at once, before the cover blocks touches. The cover stays opaque and blocking
// at the end, so onFinish has to lead to an OpenStart for the screen to become usable again.
void ViewTransition::CloseStart(IView* view, CloseKind transitionType, std::function<void()> onFinish) {
  Ref<Component> viewRef = RefOf(view);
  Run(viewRef, view, &IView::OnStartClose);
  if (fadeImage) {
    fadeImage->GetNode()->SetActive(true);
    fadeImage->blocksRaycasts = true;
  }
  Tween sequence = Tweens::Sequence();
  if (fadeImage) {
    sequence.Append(Tweens::Fade(fadeImage, 1, duration));
  } else {
    sequence.AppendInterval(duration);
  }
  // The kind must come after the fade is appended, because it joins that step.
  if (!transitionType) transitionType = &ViewTransition::DiffuseAndContract;
  (this->*transitionType)(sequence, view, Close{});
  sequence.OnComplete([viewRef, view, onFinish = std::move(onFinish)] {
    // The view's own callback goes first, since onFinish may remove the view. onFinish runs even
    // if the view no longer exists.
    Run(viewRef, view, &IView::OnFinishClose);
    if (onFinish) onFinish();
  });
  sequence.SetLink(GetNode());
}

// --- Open kinds: the start state is set now, under the opaque cover. -------

void ViewTransition::DiffuseAndContract(Tween& sequence, IView* view, Open) {
  // The scale starts and ends at 1, so only the cover's fade is visible.
  Node* n = view->Origin();
  n->SetLocalScale(1);
  sequence.Join(Tweens::Scale(n, 1, duration));
}

void ViewTransition::NomalsFade(Tween&, IView*, Open) {}

void ViewTransition::SlideToLeft(Tween& sequence, IView* view, Open) {
  Node* n = view->Origin();
  // Travels from x = -60 to 0. The close of the same name goes from 0 to +60, so both halves move
  // in the same direction; SlideToRight mirrors this.
  n->SetLocalPosition(-hidePositionOffset);
  sequence.Join(Tweens::Move(n, {0, 0}, duration));
}

void ViewTransition::SlideToRight(Tween& sequence, IView* view, Open) {
  Node* n = view->Origin();
  n->SetLocalPosition(hidePositionOffset);
  sequence.Join(Tweens::Move(n, {0, 0}, duration));
}

void ViewTransition::SlideToFront(Tween& sequence, IView* view, Open) {
  Node* n = view->Origin();
  // Grows from 0.8 to 1, and the matching close grows from 1 to 1.2. SlideToBack shrinks in both
  // halves: 1.2 to 1, then 1 to 0.8.
  n->SetLocalScale(smallScale);
  sequence.Join(Tweens::Scale(n, 1, duration));
}

void ViewTransition::SlideToBack(Tween& sequence, IView* view, Open) {
  Node* n = view->Origin();
  n->SetLocalScale(largeScale);
  sequence.Join(Tweens::Scale(n, 1, duration));
}

// --- Close kinds animate the view opened last. ------------------------------

void ViewTransition::DiffuseAndContract(Tween& sequence, IView*, Close) {
  // If the view opened last is gone, nothing is joined and the close is just the fade.
  if (Node* n = body.Get()) sequence.Join(Tweens::Scale(n, 1, duration));
}

void ViewTransition::NomalsFade(Tween&, IView*, Close) {}

void ViewTransition::SlideToLeft(Tween& sequence, IView*, Close) {
  if (Node* n = body.Get()) {
    // Puts the view at rest first, in case its opening animation was cut short.
    n->SetLocalScale(1);
    n->SetLocalPosition({0, 0});
    sequence.Join(Tweens::Move(n, hidePositionOffset, duration));
  }
}

void ViewTransition::SlideToRight(Tween& sequence, IView*, Close) {
  if (Node* n = body.Get()) {
    n->SetLocalScale(1);
    n->SetLocalPosition({0, 0});
    sequence.Join(Tweens::Move(n, -hidePositionOffset, duration));
  }
}

void ViewTransition::SlideToFront(Tween& sequence, IView*, Close) {
  if (Node* n = body.Get()) {
    n->SetLocalScale(1);
    sequence.Join(Tweens::Scale(n, largeScale, duration));
  }
}

void ViewTransition::SlideToBack(Tween& sequence, IView*, Close) {
  if (Node* n = body.Get()) {
    n->SetLocalScale(1);
    sequence.Join(Tweens::Scale(n, smallScale, duration));
  }
}
