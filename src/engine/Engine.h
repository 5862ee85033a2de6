#pragma once
// The frame loop and the scene. One engine exists at a time
// (Engine::Current()); it owns the scene root (the canvas node), the event
// system, the step sequence scheduler and the tween runner, and drives them
// from its backend.
//
// One Frame():
//   1. time: read the backend clock; deltaTime = min(real delta, 1/3 s) *
//      timeScale; frameCount += 1
//   2. fixed steps: FixedUpdate once per 0.02 s of game time accumulated
//   3. input: poll the backend; keys/text state; pointer routing; focus/pause
//   4. Start for components that have not started, then Update
//   5. step sequences (time waits, next frame, wait-until), then tweens
//   6. LateUpdate, then layout groups
//   7. draw list to the backend; end-of-frame sequences
//   8. deferred destroys

#include <memory>
#include <string_view>
#include <vector>

#include "engine/Backend.h"
#include "engine/DrawList.h"
#include "engine/EventSystem.h"
#include "engine/SequenceScheduler.h"
#include "engine/Tween.h"

class Component;
class Node;

class Engine {
 public:
  static constexpr float CanvasWidth = 1080;
  static constexpr float CanvasHeight = 1920;

  explicit Engine(Backend& backend);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine* Current();

  Node* Root() const { return root_.get(); }
  // Finds a node by a '/' path below the root ("ViewManager/Main/Button").
  Node* Find(std::string_view path) const;
  // Canvas size in layout units (default 1080 x 1920).
  void SetCanvasSize(Vec2 size);
  Vec2 CanvasSize() const;

  void Frame();
  // Builds the draw list of the current tree (also used for screenshots).
  DrawList BuildDrawList(const Node* subtree = nullptr) const;

  void SetApplicationFocus(bool focused);
  void SetApplicationPause(bool paused);
  bool HasFocus() const { return focused_; }
  bool IsPaused() const { return paused_; }
  // A Quit event arrived or Application::Quit() was called.
  bool QuitRequested() const;

  Backend& GetBackend() const { return backend_; }
  EventSystem& Events() { return events_; }
  SequenceScheduler& Sequences() { return sequences_; }
  TweenRunner& Tweens() { return tweens_; }

  // A text dump of the tree: one line per node, indented, with its active
  // flag, rectangle and the texts and kinds of its components.
  std::string DumpTree(const Node* from = nullptr) const;

  // --- Used by Node and Component --------------------------------------
  void Register(Component* component);
  void Unregister(Component* component);
  void ScheduleDestroy(Node* node);
  void ScheduleDestroy(Component* component);

 private:
  void RunDestroys();
  template <typename F>
  void ForEachLive(F&& f);

  Backend& backend_;
  std::unique_ptr<Node> root_;
  EventSystem events_;
  SequenceScheduler sequences_;
  TweenRunner tweens_;
  std::vector<Component*> behaviours_;
  std::vector<Ref<Node>> pendingNodes_;
  std::vector<Ref<Component>> pendingComponents_;
  std::vector<InputEvent> eventBuffer_;
  double lastRealtime_ = 0;
  double fixedAccumulator_ = 0;
  bool focused_ = true;
  bool paused_ = false;
  bool quitRequested_ = false;
  bool firstFrame_ = true;
};
