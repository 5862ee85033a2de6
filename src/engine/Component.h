#pragma once
// Behaviour attached to a node. The engine calls, in this order:
//   Awake      once, when the component first is in the scene and active
//              (at AddComponent on an active scene node, or when its subtree
//              is attached/activated);
//   OnEnable   each time it becomes enabled and active in the scene;
//   Start      once, before its first Update;
//   FixedUpdate zero or more times per frame, one per 0.02 s of game time;
//   Update, LateUpdate once per frame while enabled and active;
//   OnDisable  when disabled, deactivated or destroyed;
//   OnDestroy  once, when destroyed (deferred to the end of the frame unless
//              DestroyImmediate), only if Awake ran.
// OnApplicationFocus / OnApplicationPause reach every enabled, active one.
//
// Step sequences (StartSequence) belong to the component: they end when it is
// destroyed or its node is deactivated.

#include <cstdint>
#include <memory>

#include "engine/StepSequence.h"

class Node;

class Component {
 public:
  Component() = default;
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Node* GetNode() const { return node_; }
  template <typename T>
  T* GetComponent() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, on an active node in the scene, not being destroyed.
  bool IsActiveAndEnabled() const;

  // Destroys this component at the end of the frame.
  void Destroy();
  // Destroys it at once (OnDisable, OnDestroy, removal).
  void DestroyImmediate();
  bool IsDestroyPending() const { return destroyPending_; }

  // Runs `sequence` until its first wait, then from the frame loop.
  SequenceHandle StartSequence(StepSequence sequence);
  void StopSequence(SequenceHandle handle);
  void StopAllSequences();
  bool IsSequenceRunning(SequenceHandle handle) const;

  std::weak_ptr<const int> LifeToken() const { return life_; }

  // --- Lifecycle (override what you need) ----------------------------------
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationFocus(bool /*hasFocus*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}

 private:
  friend class Node;
  friend class Engine;
  Node* node_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enabledInScene_ = false;  // OnEnable ran without a matching OnDisable
  bool started_ = false;
  bool destroyPending_ = false;
  bool destroyed_ = false;
  std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

#include "engine/Node.h"

template <typename T>
T* Component::GetComponent() const {
  return node_ ? node_->GetComponent<T>() : nullptr;
}
