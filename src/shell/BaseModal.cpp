/*
 * Takes a dialog through its life with tweens: Init finds or builds the panel and fades it in,
 * Close fades it out, destroys the node and reports the end. currentSequence holds the animation
 * in progress, and starting another one or destroying the dialog first completes it, so that its
 * end handling is not skipped.
 */
#include "shell/BaseModal.h"

#include "engine/Node.h"
#include "shell/ModalManager.h"

namespace {
Node* ChildOrNew(Node* parent, const char* name) {
  for (auto& c : parent->Children())
    if (c->Name() == name && !c->IsDestroyPending()) return c.get();
  Node* n = parent->CreateChild(name);
  n->Stretch();
  return n;
}

// Runs a copy because a handler may replace or clear the very field it is stored in, which would
// destroy the function while it executes.
void RunCopy(const std::function<void()>& f) {
  if (f) {
    auto copy = f;
    copy();
  }
}
}  // namespace

void BaseModal::AddOnFinishClose(std::function<void()> handler) {
  if (!handler) return;
  if (!OnFinishClose) {
    OnFinishClose = std::move(handler);
    return;
  }
  OnFinishClose = [first = std::move(OnFinishClose), then = std::move(handler)] {
    first();
    then();
  };
}

void BaseModal::FinishRunning() {
  if (currentSequence.IsValid()) {
    Tween running = currentSequence;
    // Cleared before Complete, whose callback can do further work on this dialog and must not find
    // the old sequence here.
    currentSequence = Tween();
    if (running.IsActive()) running.Complete();
  }
}

void BaseModal::Prepare() {
  body = ChildOrNew(GetNode(), "Body");
  Node* background = ChildOrNew(GetNode(), "Background");
  bodyCanvasGroup = body->GetOrAddComponent<AlphaGroup>();
  backgroundCanvasGroup = background->GetOrAddComponent<AlphaGroup>();
  bodyCanvasGroup->alpha = 0;
  backgroundCanvasGroup->alpha = 0;
  bodyCanvasGroup->blocksRaycasts = false;
  body->SetLocalScale(closeSize);
}

void BaseModal::Init() {
  Prepare();
  FinishRunning();

  Tween sequence = Tweens::Sequence();
  sequence.AppendCallback([this] { RunCopy(OnStartOpen); });
  sequence.AppendInterval(0.1f);
  sequence.Append(Tweens::Fade(bodyCanvasGroup, 1, duration));
  sequence.Join(Tweens::Fade(backgroundCanvasGroup, 1, duration));
  sequence.Join(Tweens::Scale(body, 1, duration));
  sequence.SetEase(Ease::InQuad);
  sequence.OnComplete([this] {
    // The panel takes taps only from now on, 0.3 s after Init: the 0.1 s interval plus the 0.2 s
    // fade.
    bodyCanvasGroup->blocksRaycasts = true;
    RunCopy(OnFinishOpen);
    IsActive = true;
  });
  sequence.SetLink(GetNode());
  currentSequence = sequence;
}

void BaseModal::Close() {
  // A dialog closes once: a second call (a button and CloseAll in one frame)
  // must not run the closing handlers again.
  if (closing_) return;
  closing_ = true;
  // An open animation still running completes first (its end handling runs
  // now); the dialog is inactive from here on either way.
  FinishRunning();
  IsActive = false;
  RunCopy(OnStartClose);
  if (!body) Prepare();  // closed before it was ever opened
  bodyCanvasGroup->blocksRaycasts = false;

  Tween sequence = Tweens::Sequence();
  sequence.Append(Tweens::Fade(bodyCanvasGroup, 0, duration));
  sequence.Join(Tweens::Fade(backgroundCanvasGroup, 0, duration));
  sequence.Join(Tweens::Scale(body, closeSize, duration));
  sequence.SetEase(Ease::InQuad);
  sequence.OnComplete([this] {
    currentSequence = Tween();
    GetNode()->Destroy();
    // Off the open list before the last handler runs, so that a handler which opens another dialog
    // does not find this one still listed.
    ModalManager::Remove(this);
    RunCopy(OnFinishClose);
  });
  sequence.SetLink(GetNode());
  currentSequence = sequence;
}

void BaseModal::OnDestroy() { FinishRunning(); }

bool BaseModal::OnBack() {
  if (backButton && !IsClosing()) backButton->Press();
  return true;
}
