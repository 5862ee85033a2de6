/*
 * Moves values and sequences along a timeline. Factories build a shared TweenCore and register it
 * with the current engine's runner, whose Update adds the frame time and calls GotoCore. GotoCore
 * turns a time into loop, direction and eased progress, then either applies a value or renders a
 * sequence, which calls GotoCore again for its children. Handles, runner and sequences share the
 * same core, so a kill is just a flag that each of them checks. User callbacks can kill or
 * complete the tween that runs them, so the flags are tested again after such calls.
 */
#include "engine/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Graphic.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Time.h"

struct TweenCore {
  bool isSequence = false;
  // Value tweens: capture the start value, then apply eased progress
  // (0 .. 1, plus the loop index for incremental loops).
  std::function<void()> startup;
  std::function<void(float)> apply;
  float duration = 0;
  float delay = 0;
  Ease ease = Ease::OutQuad;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  bool unscaled = false;
  bool linked = false;
  // Compared by address in TweenRunner::Kill and never dereferenced; whether the node still lives
  // is told by the link token.
  const Node* linkNode = nullptr;
  std::weak_ptr<const int> link;
  std::function<void()> onStart, onUpdate, onComplete, onKill;

  bool started = false;
  bool playing = true;
  bool complete = false;
  bool killed = false;
  // The runner skips and then drops such a tween; from then on the parent's items keep it alive.
  bool inSequence = false;
  // Set while a position is being applied, so that Complete() called from a callback is postponed
  // through completeRequested instead of re-entering GotoCore.
  bool inGoto = false;
  bool completeRequested = false;
  std::int64_t createdFrame = 0;
  // Position on the whole timeline, delay and earlier loops included.
  float elapsed = 0;

  struct Item {
    float at = 0;
    std::shared_ptr<TweenCore> tween;
    std::function<void()> callback;
    bool fired = false;
  };
  std::vector<Item> items;
  float lastStart = 0;
  float sequenceLength = 0;
  int lastLoop = 0;

  bool LinkDead() const { return linked && link.expired(); }
  float LoopLength() const { return isSequence ? sequenceLength : duration; }
  // Delay plus all loops; infinite loops count as one inside a sequence.
  float TotalLength(bool forSequence = false) const {
    // A delay of 0.1 and two loops of 0.3 give 0.7. Outside a sequence, -1 means endless, and
    // callers must test for it before using the result as a time.
    int n = loops < 0 ? (forSequence ? 1 : -1) : loops;
    if (n < 0) return -1;
    return delay + LoopLength() * n;
  }
};

namespace {
void RunCallback(const std::function<void()>& f) {
  if (f) Debug::Guard("tween callback", f);
}

void GotoCore(TweenCore& c, float time, bool inParent);

// Renders one loop-local position of a sequence's timeline.
void RenderSequence(TweenCore& c, float position) {
  for (auto& item : c.items) {
    if (c.killed) return;
    if (item.callback) {
      // The fired flag keeps a callback from running again in later frames of the same loop; the
      // small tolerance absorbs rounding in the position.
      if (!item.fired && position + 1e-6f >= item.at) {
        item.fired = true;
        RunCallback(item.callback);
      }
      continue;
    }
    TweenCore& child = *item.tween;
    if (child.killed) continue;
    float local = position - item.at;
    // A child that was not reached yet is left alone, so its start value is captured only when its
    // turn comes. One already started is moved even when the position lies before it, which puts
    // it back at its start.
    if (local < -1e-6f && !child.started) continue;
    float total = child.TotalLength(true);
    GotoCore(child, std::clamp(local, 0.0f, total), true);
  }
}

// Puts a tween at an absolute time, delay included, and runs the callbacks that are due. With
// inParent set, reaching the end completes the tween but does not kill it, since the sequence may
// play it again in its next loop.
void GotoCore(TweenCore& c, float time, bool inParent) {
  if (c.killed || c.LinkDead()) return;
  c.inGoto = true;
  c.elapsed = time;
  float local = time - c.delay;
  if (local < -1e-6f && !(inParent && c.started)) {
    c.inGoto = false;
    return;
  }
  local = std::max(local, 0.0f);
  if (!c.started) {
    c.started = true;
    // Runs once, after the delay, so the start value is the one found at that moment; later loops
    // reuse it.
    if (c.startup) c.startup();
    RunCallback(c.onStart);
    if (c.killed) return;
  }
  float length = c.LoopLength();
  bool finite = c.loops >= 0;
  // A zero-length tween with finite loops meets this test at once and completes in its first step
  // after the delay.
  bool atEnd = finite && local >= length * c.loops - 1e-7f;
  int loop = 0;
  float inLoop = 0;
  // Avoids dividing by zero; t becomes 1 below, so the end value is applied directly.
  if (length <= 0) {
    loop = finite ? std::max(c.loops - 1, 0) : 0;
    inLoop = 0;
  } else if (atEnd) {
    // Three loops of 0.5 end at 1.5, where the floor below would give loop 3 at position 0 and
    // jump back to the start. Loop 2 at its full length gives the end value instead.
    loop = std::max(c.loops - 1, 0);
    inLoop = length;
  } else {
    // With a length of 0.5, a local time of 0.7 is loop 1 at 0.2, so t is 0.4, or 0.6 on the way
    // back of a Yoyo.
    loop = static_cast<int>(std::floor(local / length));
    inLoop = local - loop * length;
  }
  float t = length > 0 ? inLoop / length : 1;
  bool backwards = c.loopType == LoopType::Yoyo && (loop % 2 == 1);
  // Mirrored before easing, so the way back retraces the same curve.
  if (backwards) t = 1 - t;
  float eased = EvaluateEase(c.ease, t);
  if (c.isSequence) {
    if (loop != c.lastLoop) {
      // A new loop of a restarting sequence replays its callbacks.
      if (c.loopType != LoopType::Yoyo)
        for (auto& item : c.items) {
          // Clearing complete as well lets a child's OnComplete run again in the new loop.
          item.fired = false;
          if (item.tween) item.tween->complete = false;
        }
      c.lastLoop = loop;
    }
    // The eased progress is turned back into a time, so the easing bends the whole timeline and
    // the children add their own on top.
    RenderSequence(c, eased * length);
  } else if (c.apply) {
    // From 0 to 10, halfway through loop 2 with linear easing, the factor is 2.5 and the value 25;
    // the lerps do not clamp it.
    c.apply(c.loopType == LoopType::Incremental ? eased + loop : eased);
  }
  if (c.killed) return;
  RunCallback(c.onUpdate);
  c.inGoto = false;
  if (atEnd && !c.complete && !c.killed) {
    // Set before the callback, so a Complete() made inside OnComplete returns at once.
    c.complete = true;
    RunCallback(c.onComplete);
    if (!inParent) {
      if (!c.killed) {
        c.killed = true;
        RunCallback(c.onKill);
      }
    }
  }
  // Carries out a Complete() that a callback asked for during this step, unless the step reached
  // the end by itself.
  if (c.completeRequested && !c.complete && !c.killed) {
    c.completeRequested = false;
    float total = c.TotalLength();
    if (total >= 0) GotoCore(c, total, inParent);
  }
}

// Without a current engine the tween is not registered, so it moves only through Goto, Complete or
// a parent sequence. The default easing is copied here; changing it later does not affect existing
// tweens.
std::shared_ptr<TweenCore> NewCore(float duration) {
  auto c = std::make_shared<TweenCore>();
  c->duration = std::max(duration, 0.0f);
  c->ease = Tweens::defaultEase;
  c->createdFrame = Time::frameCount;
  if (Engine* e = Engine::Current()) e->Tweens().Add(c);
  return c;
}

template <typename V, typename Lerp>
Tween MakeValue(std::function<V()> getter, std::function<void(V)> setter, V end, float duration, Lerp lerp) {
  auto c = NewCore(duration);
  // Shared by both closures: startup writes the start value, apply reads it.
  auto from = std::make_shared<V>();
  c->startup = [from, getter] { *from = getter(); };
  c->apply = [from, setter, end, lerp](float t) { setter(lerp(*from, end, t)); };
  return Tween(c);
}

Vec2 LerpVec(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
float LerpFloat(float a, float b, float t) { return a + (b - a) * t; }
Color LerpColor(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
}  // namespace

Ease Tweens::defaultEase = Ease::OutQuad;

// --- Tween handle --------------------------------------------------------

Tween& Tween::SetDelay(float seconds) {
  if (core_) core_->delay = std::max(seconds, 0.0f);
  return *this;
}
Tween& Tween::SetEase(Ease ease) {
  if (core_) core_->ease = ease;
  return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
  if (core_) {
    // Zero loops would leave no loop to play, so it counts as one.
    core_->loops = loops == 0 ? 1 : loops;
    core_->loopType = type;
  }
  return *this;
}
Tween& Tween::SetUpdate(bool unscaledTime) {
  if (core_) core_->unscaled = unscaledTime;
  return *this;
}
Tween& Tween::SetLink(const Node* node) {
  if (core_ && node) {
    core_->linked = true;
    core_->linkNode = node;
    core_->link = node->LifeToken();
  }
  return *this;
}
Tween& Tween::OnStart(std::function<void()> f) {
  if (core_) core_->onStart = std::move(f);
  return *this;
}
Tween& Tween::OnUpdate(std::function<void()> f) {
  if (core_) core_->onUpdate = std::move(f);
  return *this;
}
Tween& Tween::OnComplete(std::function<void()> f) {
  if (core_) core_->onComplete = std::move(f);
  return *this;
}
Tween& Tween::OnKill(std::function<void()> f) {
  if (core_) core_->onKill = std::move(f);
  return *this;
}

Tween& Tween::Insert(float at, Tween t) {
  if (!core_ || !t.core_) return *this;
  if (!core_->isSequence) {
    Debug::LogError("Tween::Insert on a tween that is not a sequence");
    return *this;
  }
  if (t.core_->inSequence || t.core_ == core_) {
    Debug::LogError("a tween can be put into one sequence only");
    return *this;
  }
  t.core_->inSequence = true;
  at = std::max(at, 0.0f);
  core_->items.push_back({at, t.core_, nullptr, false});
  core_->lastStart = at;
  // The child's length is read now, so set its delay, loops and own items before inserting it.
  // Appending 0.3, joining 0.5 and appending 0.2 places them at 0, 0 and 0.5, with a length of
  // 0.7.
  core_->sequenceLength = std::max(core_->sequenceLength, at + std::max(t.core_->TotalLength(true), 0.0f));
  // A stable sort keeps items with equal start times in the order they were added.
  std::stable_sort(core_->items.begin(), core_->items.end(),
                   [](const TweenCore::Item& a, const TweenCore::Item& b) { return a.at < b.at; });
  return *this;
}
Tween& Tween::Append(Tween t) {
  if (!core_) return *this;
  float at = core_->sequenceLength;
  Insert(at, std::move(t));
  return *this;
}
Tween& Tween::Join(Tween t) {
  if (!core_) return *this;
  float at = core_->lastStart;
  Insert(at, std::move(t));
  core_->lastStart = at;
  return *this;
}
Tween& Tween::AppendInterval(float seconds) {
  if (core_ && core_->isSequence) {
    // A Join after an interval therefore starts together with the interval, not after it.
    core_->lastStart = core_->sequenceLength;
    core_->sequenceLength += std::max(seconds, 0.0f);
  }
  return *this;
}
Tween& Tween::AppendCallback(std::function<void()> f) {
  return InsertCallback(core_ ? core_->sequenceLength : 0, std::move(f));
}
Tween& Tween::InsertCallback(float at, std::function<void()> f) {
  if (!core_ || !core_->isSequence) return *this;
  // lastStart is left as it is, so a Join after a callback still lines up with the previous tween.
  core_->items.push_back({std::max(at, 0.0f), nullptr, std::move(f), false});
  core_->sequenceLength = std::max(core_->sequenceLength, at);
  std::stable_sort(core_->items.begin(), core_->items.end(),
                   [](const TweenCore::Item& a, const TweenCore::Item& b) { return a.at < b.at; });
  return *this;
}

void Tween::Complete() {
  if (!core_ || core_->killed || core_->complete) return;
  float total = core_->TotalLength();
  if (total < 0) return;
  if (core_->inGoto) {
    core_->completeRequested = true;
    return;
  }
  // The total includes the delay, so a tween that has not started captures its value and runs
  // OnStart first.
  GotoCore(*core_, total, core_->inSequence);
}

void Tween::Kill(bool complete) {
  if (!core_ || core_->killed) return;
  if (complete) Complete();
  // Completing a standalone tween already kills it and runs OnKill, and this check prevents a
  // second call. Endless tweens and children of a sequence are not killed by Complete() and go on
  // to the lines below.
  if (core_->killed) return;
  core_->killed = true;
  RunCallback(core_->onKill);
}

void Tween::Pause() {
  // Only the runner looks at this flag: Goto and Complete still work while paused, and a child
  // keeps following its sequence.
  if (core_) core_->playing = false;
}
void Tween::Play() {
  if (core_) core_->playing = true;
}
void Tween::Goto(float seconds) {
  if (core_ && !core_->killed) GotoCore(*core_, seconds, core_->inSequence);
}

bool Tween::IsActive() const { return core_ && !core_->killed && !core_->LinkDead(); }
bool Tween::IsPlaying() const { return IsActive() && core_->playing && !core_->complete; }
bool Tween::IsComplete() const { return core_ && core_->complete; }
float Tween::Duration(bool includeLoops) const {
  if (!core_) return 0;
  if (!includeLoops) return core_->LoopLength();
  return core_->loops < 0 ? -1 : core_->LoopLength() * core_->loops;
}
float Tween::Elapsed() const { return core_ ? core_->elapsed : 0; }

// --- Factories -----------------------------------------------------------

Tween Tweens::To(std::function<float()> g, std::function<void(float)> s, float end, float d) {
  return MakeValue<float>(std::move(g), std::move(s), end, d, LerpFloat);
}
Tween Tweens::To(std::function<Vec2()> g, std::function<void(Vec2)> s, Vec2 end, float d) {
  return MakeValue<Vec2>(std::move(g), std::move(s), end, d, LerpVec);
}
Tween Tweens::To(std::function<Color()> g, std::function<void(Color)> s, Color end, float d) {
  return MakeValue<Color>(std::move(g), std::move(s), end, d, LerpColor);
}

Tween Tweens::Move(Node* n, Vec2 end, float d) {
  return To([n] { return n->LocalPosition(); }, [n](Vec2 v) { n->SetLocalPosition(v); }, end, d).SetLink(n);
}
// The setter reads the current y each time, so MoveX and MoveY can run on one node together.
Tween Tweens::MoveX(Node* n, float end, float d) {
  return To([n] { return n->LocalPosition().x; },
            [n](float v) { n->SetLocalPosition({v, n->LocalPosition().y}); }, end, d)
      .SetLink(n);
}
Tween Tweens::MoveY(Node* n, float end, float d) {
  return To([n] { return n->LocalPosition().y; },
            [n](float v) { n->SetLocalPosition({n->LocalPosition().x, v}); }, end, d)
      .SetLink(n);
}
Tween Tweens::AnchoredMove(Node* n, Vec2 end, float d) {
  return To([n] { return n->AnchoredPosition(); }, [n](Vec2 v) { n->SetAnchoredPosition(v); }, end, d).SetLink(n);
}
Tween Tweens::WorldMove(Node* n, Vec2 end, float d) {
  return To([n] { return n->WorldPosition(); }, [n](Vec2 v) { n->SetWorldPosition(v); }, end, d).SetLink(n);
}
Tween Tweens::Scale(Node* n, Vec2 end, float d) {
  return To([n] { return n->LocalScale(); }, [n](Vec2 v) { n->SetLocalScale(v); }, end, d).SetLink(n);
}
Tween Tweens::Scale(Node* n, float end, float d) { return Scale(n, Vec2{end, end}, d); }
Tween Tweens::Rotate(Node* n, float end, float d) {
  return To([n] { return n->LocalRotation(); }, [n](float v) { n->SetLocalRotation(v); }, end, d).SetLink(n);
}
// The link follows the node, while the closures use the group itself, so the group must stay alive
// as long as the tween.
Tween Tweens::Fade(AlphaGroup* g, float end, float d) {
  return To([g] { return g->alpha; }, [g](float v) { g->alpha = v; }, end, d).SetLink(g->GetNode());
}
Tween Tweens::Fade(Graphic* g, float end, float d) {
  return To([g] { return g->color.a; }, [g](float v) { g->color.a = v; }, end, d).SetLink(g->GetNode());
}
Tween Tweens::ColorTo(Graphic* g, Color end, float d) {
  return To([g] { return g->color; }, [g](Color v) { g->color = v; }, end, d).SetLink(g->GetNode());
}
Tween Tweens::Fill(Image* img, float end, float d) {
  // Clamped because an overshooting easing such as OutBack passes the end value.
  return To([img] { return img->fillAmount; }, [img](float v) { img->fillAmount = std::clamp(v, 0.0f, 1.0f); },
            end, d)
      .SetLink(img->GetNode());
}
Tween Tweens::Sequence() {
  auto c = NewCore(0);
  c->isSequence = true;
  // Replaces the default easing, which would shift the start times of the items.
  c->ease = Ease::Linear;
  return Tween(c);
}
Tween Tweens::DelayedCall(float seconds, std::function<void()> f) {
  Tween t = Sequence();
  // The callback's time also becomes the length of the sequence, so the sequence ends in the step
  // that fires it.
  t.InsertCallback(std::max(seconds, 0.0f), std::move(f));
  return t;
}

int Tweens::Kill(const Node* node, bool complete) {
  Engine* e = Engine::Current();
  return e ? e->Tweens().Kill(node, complete) : 0;
}
void Tweens::KillAll() {
  if (Engine* e = Engine::Current()) e->Tweens().KillAll();
}
int Tweens::PlayingCount() {
  Engine* e = Engine::Current();
  return e ? e->Tweens().Count() : 0;
}

// --- Runner --------------------------------------------------------------

void TweenRunner::Add(const std::shared_ptr<TweenCore>& core) { active_.push_back(core); }

void TweenRunner::Update(float dt, float udt) {
  // Callbacks may append tweens; taking the count first leaves those to the next update.
  std::size_t count = active_.size();
  for (std::size_t i = 0; i < count; ++i) {
    auto core = active_[i];  // keeps it alive through its callbacks
    TweenCore& c = *core;
    if (c.killed || c.inSequence || c.complete) continue;
    if (c.LinkDead()) {
      // OnKill is deliberately not run, as its closure may refer to the destroyed node.
      c.killed = true;
      continue;
    }
    if (!c.playing) continue;
    // A tween made during this frame starts now but does not advance yet.
    if (c.createdFrame != Time::frameCount) c.elapsed += c.unscaled ? udt : dt;
    // Called even when elapsed is still 0, so a tween without a delay captures and applies its
    // start value in the frame it was made.
    GotoCore(c, c.elapsed, false);
  }
  active_.erase(std::remove_if(active_.begin(), active_.end(),
                               [](auto& c) { return c->killed || c->inSequence || c->complete; }),
                active_.end());
}

int TweenRunner::Kill(const Node* node, bool complete) {
  int n = 0;
  // Works on a copy because OnComplete and OnKill may add tweens to the list.
  auto copy = active_;
  for (auto& c : copy) {
    // Children of a sequence are passed over even when bound to the node; to stop them this way,
    // link the sequence itself.
    if (c->killed || c->inSequence || !c->linked || c->linkNode != node) continue;
    Tween(c).Kill(complete);
    ++n;
  }
  return n;
}

void TweenRunner::KillAll() {
  auto copy = active_;
  // Handles may outlive the list, so the flag tells them the tween is over; OnKill does not run.
  for (auto& c : copy) c->killed = true;
  active_.clear();
}

int TweenRunner::Count() const {
  return static_cast<int>(std::count_if(active_.begin(), active_.end(), [](auto& c) {
    // Paused tweens and those still in their delay are counted too.
    return !c->killed && !c->inSequence && !c->complete && !c->LinkDead();
  }));
}
