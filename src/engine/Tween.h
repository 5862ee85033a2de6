#pragma once
// Tweens: a value moves from where it is when the tween starts (after its
// delay) to an end value over a duration, shaped by an easing.
//
//   Tweens::Move(node, {0, 200}, 0.3f).SetEase(Ease::OutBack).SetDelay(0.1f)
//       .OnComplete([] { ... });
//   Tween seq = Tweens::Sequence();
//   seq.AppendCallback(onStart).AppendInterval(0.1f)
//      .Append(Tweens::Fade(group, 1, 0.2f)).Join(Tweens::Scale(body, 1, 0.2f))
//      .SetEase(Ease::InQuad);       // eases the whole sequence timeline
//   Tweens::Scale(icon, 1.1f, 0.5f).SetLoops(-1, LoopType::Yoyo);  // forever
//   seq.Complete();  // jump to the end, run callbacks, finish
//   seq.Kill();      // stop where it is
//
// Tweens run in game (scaled) time unless SetUpdate(true). Tweens of a node
// are bound to it and die silently with it. The default easing of a tween is
// OutQuad; a sequence's own easing defaults to Linear. A tween put into a
// sequence is driven by the sequence only.

#include <functional>
#include <memory>
#include <vector>

#include "engine/Ease.h"
#include "engine/Math.h"

class Node;
class Graphic;
class AlphaGroup;
class Image;

enum class LoopType { Restart, Yoyo, Incremental };

struct TweenCore;

class Tween {
 public:
  Tween() = default;
  explicit Tween(std::shared_ptr<TweenCore> core) : core_(std::move(core)) {}

  Tween& SetDelay(float seconds);
  Tween& SetEase(Ease ease);
  // loops < 0: forever.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // true: real time, unaffected by timeScale.
  Tween& SetUpdate(bool unscaledTime);
  // Bind to a node: the tween is killed silently when the node is destroyed.
  Tween& SetLink(const Node* node);
  Tween& OnStart(std::function<void()> f);
  Tween& OnUpdate(std::function<void()> f);
  Tween& OnComplete(std::function<void()> f);
  Tween& OnKill(std::function<void()> f);

  // Sequences only.
  Tween& Append(Tween t);
  Tween& Join(Tween t);
  Tween& Insert(float atSeconds, Tween t);
  Tween& AppendInterval(float seconds);
  Tween& AppendCallback(std::function<void()> f);
  Tween& InsertCallback(float atSeconds, std::function<void()> f);

  // Jumps to the end (callbacks and OnComplete run) and finishes. No effect
  // on a tween that loops forever.
  void Complete();
  // Stops; with complete, completes first.
  void Kill(bool complete = false);
  void Pause();
  void Play();
  // Moves to `seconds` on the timeline (delay included).
  void Goto(float seconds);

  bool IsValid() const { return static_cast<bool>(core_); }
  bool IsActive() const;  // created and not yet killed or completed
  bool IsPlaying() const;
  bool IsComplete() const;
  // One loop's length, or all loops' (infinite loops: -1), delay excluded.
  float Duration(bool includeLoops = true) const;
  float Elapsed() const;

  const std::shared_ptr<TweenCore>& Core() const { return core_; }

 private:
  std::shared_ptr<TweenCore> core_;
};

class Tweens {
 public:
  static Ease defaultEase;  // OutQuad

  static Tween To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
  static Tween To(std::function<Vec2()> getter, std::function<void(Vec2)> setter, Vec2 end, float duration);
  static Tween To(std::function<Color()> getter, std::function<void(Color)> setter, Color end, float duration);
  // Local position (pivot in the parent).
  static Tween Move(Node* node, Vec2 end, float duration);
  static Tween MoveX(Node* node, float end, float duration);
  static Tween MoveY(Node* node, float end, float duration);
  static Tween AnchoredMove(Node* node, Vec2 end, float duration);
  // Canvas position.
  static Tween WorldMove(Node* node, Vec2 end, float duration);
  static Tween Scale(Node* node, Vec2 end, float duration);
  static Tween Scale(Node* node, float end, float duration);
  // Z rotation in degrees (no wrapping: 0 -> 270 turns three quarters).
  static Tween Rotate(Node* node, float endDegrees, float duration);
  static Tween Fade(AlphaGroup* group, float end, float duration);
  static Tween Fade(Graphic* graphic, float end, float duration);
  static Tween ColorTo(Graphic* graphic, Color end, float duration);
  static Tween Fill(Image* image, float end, float duration);
  static Tween Sequence();
  // Calls `f` after `seconds` (a sequence holding one callback).
  static Tween DelayedCall(float seconds, std::function<void()> f);

  // Kills every tween bound to `node`; returns how many.
  static int Kill(const Node* node, bool complete = false);
  static void KillAll();
  static int PlayingCount();
};

// Drives the tweens; the engine calls Update once per frame.
class TweenRunner {
 public:
  void Add(const std::shared_ptr<TweenCore>& core);
  void Update(float deltaTime, float unscaledDeltaTime);
  int Kill(const Node* node, bool complete);
  void KillAll();
  int Count() const;

 private:
  std::vector<std::shared_ptr<TweenCore>> active_;
};
