/*
 * Carries a component through enabling, disabling and destruction, and forwards its sequences to
 * the running engine. The state flags change before the matching hook runs, so a hook that calls
 * back in sees the new state. Destroy defers to the engine while the node is in the scene;
 * DestroyImmediate does the teardown itself and ends by deleting the object.
 */
#include "engine/Component.h"

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Node.h"

// Covers a component deleted without DestroyImmediate: its sequences and registration still go.
// OnDisable and OnDestroy are not called here, as the derived part is already gone.
Component::~Component() {
  if (Engine* e = Engine::Current()) {
    e->Sequences().StopAll(this);
    e->Unregister(this);
  }
}

void Component::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // The new flag is already stored, so a component outside the active scene just remembers the
  // choice and no hook runs.
  if (destroyed_ || !awoken_ || !node_ || !node_->InScene() || !node_->ActiveInHierarchy()) return;
  if (enabled && !enabledInScene_) {
    enabledInScene_ = true;
    Debug::Guard("OnEnable", [this] { OnEnable(); });
  } else if (!enabled && enabledInScene_) {
    enabledInScene_ = false;
    Debug::Guard("OnDisable", [this] { OnDisable(); });
  }
}

bool Component::IsActiveAndEnabled() const { return enabled_ && enabledInScene_ && !destroyed_ && !destroyPending_; }

void Component::Destroy() {
  if (destroyPending_ || destroyed_) return;
  Engine* engine = Engine::Current();
  // Without an engine or a scene there is no end of frame to wait for.
  if (!engine || !node_ || !node_->InScene()) {
    DestroyImmediate();
    return;
  }
  destroyPending_ = true;
  engine->ScheduleDestroy(this);
}

void Component::DestroyImmediate() {
  if (destroyed_) return;
  // Set before the hooks, so a Destroy or DestroyImmediate call from inside them returns at once.
  destroyed_ = true;
  Engine* engine = Engine::Current();
  if (engine) engine->Sequences().StopAll(this);
  if (enabledInScene_) {
    enabledInScene_ = false;
    Debug::Guard("OnDisable", [this] { OnDisable(); });
  }
  if (awoken_) Debug::Guard("OnDestroy", [this] { OnDestroy(); });
  if (engine) engine->Unregister(this);
  // Last: this deletes the component.
  if (node_) node_->RemoveComponent(this);
}

SequenceHandle Component::StartSequence(StepSequence sequence) {
  Engine* engine = Engine::Current();
  if (!engine) {
    Debug::LogError("StartSequence: no engine is running");
    return {};
  }
  if (!node_ || !node_->InScene() || !node_->ActiveInHierarchy() || destroyed_) {
    Debug::LogWarning("StartSequence: the component is not active in the scene; the sequence does not run");
    return {};
  }
  return engine->Sequences().Start(this, std::move(sequence));
}

void Component::StopSequence(SequenceHandle handle) {
  if (Engine* e = Engine::Current()) e->Sequences().Stop(handle);
}

void Component::StopAllSequences() {
  if (Engine* e = Engine::Current()) e->Sequences().StopAll(this);
}

bool Component::IsSequenceRunning(SequenceHandle handle) const {
  Engine* e = Engine::Current();
  return e && e->Sequences().IsRunning(handle);
}
