/*
 * Runs the frame loop over a node tree and the components registered with it. Frame reads the
 * clock and input, takes components through their phases, advances sequences and tweens, applies
 * layouts, hands a draw list to the backend and finally performs the deferred destroys. The phases
 * share one component list, whose slots are emptied during a frame and removed only at its end, so
 * callbacks may register and unregister freely. Time and Application hold static state that the
 * constructor resets.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <sstream>
#include <typeinfo>

#include "engine/Application.h"
#include "engine/Button.h"
#include "engine/Component.h"
#include "engine/Debug.h"
#include "engine/Graphic.h"
#include "engine/Layout.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/Time.h"

namespace {
Engine* g_current = nullptr;

// Runs a node's own controllers before going down, so children are laid out after their parent has
// been. An inactive node ends the walk for its whole subtree.
void ApplyLayouts(Node* node) {
  if (!node->ActiveSelf()) return;
  for (auto& c : node->Components())
    if (auto* l = dynamic_cast<ILayoutController*>(c.get()); l && c->IsActiveAndEnabled()) l->ApplyLayout();
  for (auto& child : node->Children()) ApplyLayouts(child.get());
}
}  // namespace

Engine::Engine(Backend& backend) : backend_(backend) {
  if (g_current) Debug::LogError("a second Engine was created; the newest one is current");
  g_current = this;
  Time::ResetForTests();
  Application::ResetForTests();
  Time::SetClock(&backend_.GetClock());
  // Starts measuring from here, so the first frame's delta leaves out the clock's earlier time.
  lastRealtime_ = backend_.GetClock().RealtimeSeconds();
  Time::realtimeSinceStartup = 0;
  root_ = std::make_unique<Node>("Canvas");
  root_->sceneRoot_ = true;
  root_->SetSizeDelta({CanvasWidth, CanvasHeight});
}

// Tears the tree down while this engine is still current, so OnDisable and OnDestroy can reach it
// through Current(). Children go last to first, then the root's own components.
Engine::~Engine() {
  // Every component gets OnDisable/OnDestroy, as on quitting.
  while (root_->ChildCount() > 0) root_->Child(root_->ChildCount() - 1)->DestroyImmediate();
  {
    // Destroying a component changes the list being read, so references are collected first and
    // each is checked before use.
    std::vector<Ref<Component>> comps;
    for (auto& c : root_->Components()) comps.emplace_back(c.get());
    for (auto& r : comps)
      if (Component* c = r.Get()) c->DestroyImmediate();
  }
  sequences_.Clear();
  tweens_.KillAll();
  root_.reset();
  // Destroying an older engine must not clear a newer current one.
  if (g_current == this) g_current = nullptr;
  Time::SetClock(nullptr);
}

Engine* Engine::Current() { return g_current; }

bool Engine::QuitRequested() const { return quitRequested_ || Application::quitRequested; }

Node* Engine::Find(std::string_view path) const { return root_->Find(path); }

void Engine::SetCanvasSize(Vec2 size) { root_->SetSizeDelta(size); }
Vec2 Engine::CanvasSize() const { return root_->Size(); }

void Engine::Register(Component* component) { behaviours_.push_back(component); }

// Empties the slot instead of erasing it, so the indexes of a running ForEachLive stay valid.
// Frame removes the empty slots.
void Engine::Unregister(Component* component) {
  for (auto& c : behaviours_)
    if (c == component) c = nullptr;
}

void Engine::ScheduleDestroy(Node* node) { pendingNodes_.emplace_back(node); }
void Engine::ScheduleDestroy(Component* component) { pendingComponents_.emplace_back(component); }

template <typename F>
void Engine::ForEachLive(F&& f) {
  // The count is fixed up front: components registered by a callback wait for the next pass.
  // Access is by index because push_back may move the storage.
  std::size_t count = behaviours_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = behaviours_[i];
    if (c && c->IsActiveAndEnabled()) f(c);
  }
}

// The flags are set before the callbacks, so handlers already read the new state.
void Engine::SetApplicationFocus(bool focused) {
  focused_ = focused;
  Application::isFocused = focused;
  ForEachLive([focused](Component* c) { c->OnApplicationFocus(focused); });
}

void Engine::SetApplicationPause(bool paused) {
  paused_ = paused;
  Application::isPaused = paused;
  ForEachLive([paused](Component* c) { c->OnApplicationPause(paused); });
}

void Engine::Frame() {
  // 1. Time.
  double now = backend_.GetClock().RealtimeSeconds();
  // A clock that steps backwards gives a delta of 0, never a negative one.
  double raw = std::max(0.0, now - lastRealtime_);
  lastRealtime_ = now;
  // Caps the step game code sees after a stall; realtimeSinceStartup below still gets the full
  // delta.
  float unscaled = static_cast<float>(std::min<double>(raw, Time::maximumDeltaTime));
  Time::unscaledDeltaTime = unscaled;
  Time::deltaTime = unscaled * Time::timeScale;
  Time::time += static_cast<double>(unscaled) * Time::timeScale;
  Time::unscaledTime += unscaled;
  Time::realtimeSinceStartup += raw;
  ++Time::frameCount;

  // 2. Input.
  Input::BeginFrame();
  eventBuffer_.clear();
  backend_.PollEvents(eventBuffer_);
  for (const InputEvent& e : eventBuffer_) {
    Input::Apply(e);
    switch (e.type) {
      case InputEvent::Type::Focus: SetApplicationFocus(e.flag); break;
      case InputEvent::Type::Pause: SetApplicationPause(e.flag); break;
      case InputEvent::Type::Quit:
        quitRequested_ = true;
        Application::quitRequested = true;
        break;
      default: events_.Process(e); break;
    }
  }

  // 3. Start, fixed steps, Update.
  ForEachLive([](Component* c) {
    // Set before the call, so Start is not repeated if it fails. A component registered during
    // this pass stays unstarted and is skipped by the later phases until the next frame.
    if (!c->started_) {
      c->started_ = true;
      Debug::Guard("Start", [c] { c->Start(); });
    }
  });
  fixedAccumulator_ += static_cast<double>(unscaled) * Time::timeScale;
  float frameDelta = Time::deltaTime;
  // Whole steps are taken and the rest is carried over: with a step of 0.02 s, 0.05 s runs twice
  // and leaves 0.01 s. The small tolerance stops rounding from delaying a step that is due.
  while (fixedAccumulator_ + 1e-9 >= Time::fixedDeltaTime) {
    fixedAccumulator_ -= Time::fixedDeltaTime;
    // FixedUpdate reads the fixed step as deltaTime; the frame's own value is restored after the
    // loop.
    Time::deltaTime = Time::fixedDeltaTime;
    ForEachLive([](Component* c) {
      if (c->started_) Debug::Guard("FixedUpdate", [c] { c->FixedUpdate(); });
    });
  }
  Time::deltaTime = frameDelta;
  ForEachLive([](Component* c) {
    if (c->started_) Debug::Guard("Update", [c] { c->Update(); });
  });

  // 4. Sequences and tweens.
  sequences_.RunFramePhase();
  tweens_.Update(Time::deltaTime, Time::unscaledDeltaTime);

  // 5. LateUpdate and layout.
  ForEachLive([](Component* c) {
    if (c->started_) Debug::Guard("LateUpdate", [c] { c->LateUpdate(); });
  });
  // Comes after every phase that may move or resize nodes, so the draw list below uses the final
  // layout.
  ApplyLayouts(root_.get());

  // 6. Draw, then end-of-frame sequences.
  backend_.Present(BuildDrawList());
  sequences_.RunEndOfFramePhase();

  // 7. Deferred destruction.
  RunDestroys();
  // No pass is running here, so slots can move. It follows RunDestroys to take the slots that
  // emptied as well.
  behaviours_.erase(std::remove(behaviours_.begin(), behaviours_.end(), nullptr), behaviours_.end());
}

// Works in rounds because a destroy callback may schedule more destroys. The limit of 100 keeps an
// endless chain from hanging the frame; what is left waits for the next one.
void Engine::RunDestroys() {
  for (int round = 0; round < 100 && (!pendingNodes_.empty() || !pendingComponents_.empty()); ++round) {
    // Taking the lists into locals lets callbacks append to the members while these are read.
    auto comps = std::move(pendingComponents_);
    auto nodes = std::move(pendingNodes_);
    pendingComponents_.clear();
    pendingNodes_.clear();
    for (auto& r : comps)
      if (Component* c = r.Get()) c->DestroyImmediate();
    for (auto& r : nodes)
      if (Node* n = r.Get()) n->DestroyImmediate();
  }
}

DrawList Engine::BuildDrawList(const Node* subtree) const {
  DrawList list;
  list.canvasSize = CanvasSize();
  for (const GraphicEntry& e : CollectGraphics(subtree ? subtree : root_.get())) {
    DrawCommand base;
    const Node* node = e.graphic->GetNode();
    base.transform = node->WorldMatrix();
    Color tint = Color::White();
    // A selectable on the graphic's node or its parent tints it.
    for (const Node* n : std::initializer_list<const Node*>{node, node->Parent()}) {
      if (!n) continue;
      if (auto* s = n->GetComponent<Selectable>(); s && s->targetGraphic == e.graphic) {
        tint = s->CurrentTint();
        break;
      }
    }
    // Group alpha multiplies the tint's alpha: 0.8 under a group at 0.5 gives 0.4. The graphic
    // applies its own colour in AppendDraw.
    base.color = Color{tint.r, tint.g, tint.b, tint.a * e.alpha};
    base.hasClip = e.hasClip;
    base.clip = e.clip;
    base.node = node;
    e.graphic->AppendDraw(base, list.commands);
  }
  return list;
}

namespace {
// Strips the leading length, so "4Text" becomes "Text". A name without leading digits is returned
// whole.
std::string Kind(const Component* c) {
  std::string name = typeid(*c).name();
  // Itanium mangling of a global class: length followed by the name.
  std::size_t i = 0;
  while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
  return i > 0 ? name.substr(i) : name;
}

void Dump(const Node* n, int depth, std::ostringstream& out) {
  out << std::string(depth * 2, ' ') << n->Name();
  if (!n->ActiveSelf()) out << " [inactive]";
  Vec2 p = n->WorldPosition(), s = n->Size();
  char buf[96];
  // snprintf cuts the text at the buffer's size, so huge coordinates cannot overrun it.
  std::snprintf(buf, sizeof buf, " @(%.0f,%.0f) %.0fx%.0f", p.x, p.y, s.x, s.y);
  out << buf;
  for (auto& c : n->Components()) {
    out << " " << Kind(c.get());
    if (!c->Enabled()) out << "(disabled)";
    if (auto* t = dynamic_cast<const Text*>(c.get())) out << "\"" << t->text << "\"";
  }
  out << "\n";
  for (auto& child : n->Children()) Dump(child.get(), depth + 1, out);
}
}  // namespace

// A null start dumps the whole tree from the root.
std::string Engine::DumpTree(const Node* from) const {
  std::ostringstream out;
  Dump(from ? from : root_.get(), 0, out);
  return out.str();
}
