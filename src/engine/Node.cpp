/*
 * Implements the scene tree: ownership, active state, destruction and anchor-based placement. A
 * parent owns its children through unique_ptr, while the parent_ links upward are plain pointers.
 * Whether a node is live is worked out by walking up to the root; when a change here alters that
 * answer, Activate or Deactivate walks the subtree and runs the component hooks. Hooks can change
 * the tree, so these walks go over copied lists of Ref. Positions and matrices are computed on
 * each call from anchors, pivot and offsets, with nothing cached.
 */
#include "engine/Node.h"

#include <algorithm>

#include "engine/Component.h"
#include "engine/Debug.h"
#include "engine/Engine.h"

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() {
  // Children first, then own components; OnDestroy has run already when the
  // node was destroyed through the engine.
  children_.clear();
  components_.clear();
}

Node* Node::Root() {
  Node* n = this;
  while (n->parent_) n = n->parent_;
  return n;
}

Node* Node::CreateChild(std::string name) { return AddChild(std::make_unique<Node>(std::move(name))); }

Node* Node::AddChild(std::unique_ptr<Node> child) {
  if (!child) return nullptr;
  if (child->parent_) {
    Debug::LogError("Node::AddChild: the node already has a parent");
    return nullptr;
  }
  Node* raw = child.get();
  raw->parent_ = this;
  children_.push_back(std::move(child));
  // Tested after linking, because InScene and ActiveInHierarchy look upward through parent_.
  if (raw->InScene() && raw->ActiveInHierarchy()) raw->Activate();
  return raw;
}

std::unique_ptr<Node> Node::Detach() {
  if (!parent_) return nullptr;
  // Hooks run while the node is still linked, and the search for its slot comes after, since a
  // hook may reorder the siblings.
  if (InScene() && ActiveInHierarchy()) Deactivate();
  auto& siblings = parent_->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& c) { return c.get() == this; });
  std::unique_ptr<Node> owned = std::move(*it);
  siblings.erase(it);
  parent_ = nullptr;
  return owned;
}

void Node::SetParent(Node* parent, bool worldPositionStays) {
  if (parent == parent_ || parent == this || (parent && parent->IsChildOf(this))) {
    if (parent == parent_ && parent) SetAsLastSibling();
    return;
  }
  if (!parent_) {
    Debug::LogError("Node::SetParent on a node without a parent: use AddChild to hand over ownership");
    return;
  }
  // Taken before the relink, since it depends on the old parent's matrix.
  Vec2 world = WorldPosition();
  // Compared with the state after the move, so moving between two active parents runs no OnDisable
  // or OnEnable.
  bool wasActive = InScene() && ActiveInHierarchy();
  auto& siblings = parent_->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& c) { return c.get() == this; });
  std::unique_ptr<Node> owned = std::move(*it);
  siblings.erase(it);
  parent_ = parent;
  parent->children_.push_back(std::move(owned));
  bool nowActive = InScene() && ActiveInHierarchy();
  if (worldPositionStays) SetWorldPosition(world);
  if (wasActive && !nowActive) Deactivate();
  if (!wasActive && nowActive) Activate();
}

Node* Node::Child(int index) const {
  if (index < 0 || index >= ChildCount()) return nullptr;
  return children_[index].get();
}

int Node::SiblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i].get() == this) return static_cast<int>(i);
  return 0;
}

void Node::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  int from = SiblingIndex();
  index = std::clamp(index, 0, static_cast<int>(s.size()) - 1);
  if (from == index) return;
  auto owned = std::move(s[from]);
  // The index is the final position: moving 0 to 2 in A, B, C erases to B, C and inserts at 2,
  // giving B, C, A.
  s.erase(s.begin() + from);
  s.insert(s.begin() + index, std::move(owned));
}

void Node::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(parent_->ChildCount() - 1);
}

Node* Node::Find(std::string_view path) const {
  const Node* n = this;
  while (!path.empty() && n) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    // Empty parts are skipped, so "a//b" works as "a/b"; an empty path returns this node.
    if (part.empty()) continue;
    const Node* next = nullptr;
    // The first match at each level is final; a later sibling of the same name isn't tried if the
    // rest of the path fails.
    for (auto& c : n->children_)
      if (c->name_ == part && !c->destroyPending_) {
        next = c.get();
        break;
      }
    n = next;
  }
  return const_cast<Node*>(n);
}

Node* Node::FindDescendant(std::string_view name) const {
  for (auto& c : children_) {
    if (c->name_ == name && !c->destroyPending_) return c.get();
    if (Node* d = c->FindDescendant(name)) return d;
  }
  return nullptr;
}

std::string Node::Path() const {
  std::string path;
  // The root's name is left out, so the result fits a Find call on the root.
  for (const Node* n = this; n && n->parent_; n = n->parent_) path = path.empty() ? n->name_ : n->name_ + "/" + path;
  return path;
}

bool Node::IsChildOf(const Node* ancestor) const {
  for (const Node* n = parent_; n; n = n->parent_)
    if (n == ancestor) return true;
  return false;
}

bool Node::ActiveInHierarchy() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->activeSelf_) return false;
  return true;
}

bool Node::InScene() const {
  const Node* n = this;
  while (n->parent_) n = n->parent_;
  return n->sceneRoot_;
}

void Node::SetActive(bool active) {
  if (active == activeSelf_) return;
  bool inScene = InScene();
  bool parentActive = !parent_ || parent_->ActiveInHierarchy();
  // Deactivate runs before the flag is cleared, so OnDisable still sees the node as active.
  // Activate runs after the flag is set, because it tests ActiveInHierarchy itself and would
  // otherwise do nothing.
  if (!active && inScene && parentActive) Deactivate();
  activeSelf_ = active;
  if (active && inScene && parentActive) Activate();
}

bool Node::IsDying(const Component* c) { return c->destroyed_; }

void Node::AttachComponent(std::unique_ptr<Component> component) {
  Component* c = component.get();
  c->node_ = this;
  components_.push_back(std::move(component));
  // In an inactive or detached node the hooks wait for Activate. awoken_ limits Awake and
  // registration to once; enabledInScene_ pairs OnEnable with OnDisable.
  if (InScene() && ActiveInHierarchy()) {
    Engine* engine = Engine::Current();
    if (!c->awoken_) {
      c->awoken_ = true;
      if (engine) engine->Register(c);
      Debug::Guard("Awake", [c] { c->Awake(); });
    }
    if (c->enabled_ && !c->enabledInScene_ && !c->destroyed_) {
      c->enabledInScene_ = true;
      Debug::Guard("OnEnable", [c] { c->OnEnable(); });
    }
  }
}

void Node::Activate() {
  // Awake then OnEnable per component, parents before children; a
  // component may deactivate its own node, which ends the walk.
  Engine* engine = Engine::Current();
  std::vector<Ref<Component>> comps;
  // Refs rather than direct iteration, as a hook may destroy a component or add to components_,
  // which would invalidate the iterators.
  for (auto& c : components_) comps.emplace_back(c.get());
  for (auto& ref : comps) {
    Component* c = ref.Get();
    if (!c || c->destroyed_ || !ActiveInHierarchy()) continue;
    if (!c->awoken_) {
      c->awoken_ = true;
      if (engine) engine->Register(c);
      Debug::Guard("Awake", [c] { c->Awake(); });
    }
    // Looked up again because Awake may have destroyed the component, disabled it or deactivated
    // the node.
    c = ref.Get();
    if (c && c->enabled_ && !c->enabledInScene_ && !c->destroyed_ && ActiveInHierarchy()) {
      c->enabledInScene_ = true;
      Debug::Guard("OnEnable", [c] { c->OnEnable(); });
    }
  }
  std::vector<Ref<Node>> kids;
  for (auto& k : children_) kids.emplace_back(k.get());
  for (auto& ref : kids) {
    Node* k = ref.Get();
    // An earlier child's hook may have moved or deactivated this one.
    if (k && k->parent_ == this && k->activeSelf_ && ActiveInHierarchy()) k->Activate();
  }
}

void Node::Deactivate() {
  Engine* engine = Engine::Current();
  std::vector<Ref<Component>> comps;
  for (auto& c : components_) comps.emplace_back(c.get());
  for (auto& ref : comps) {
    Component* c = ref.Get();
    if (!c) continue;
    if (engine) engine->Sequences().StopAll(c);
    if (c->enabledInScene_) {
      c->enabledInScene_ = false;
      Debug::Guard("OnDisable", [c] { c->OnDisable(); });
    }
  }
  std::vector<Ref<Node>> kids;
  for (auto& k : children_) kids.emplace_back(k.get());
  for (auto& ref : kids) {
    Node* k = ref.Get();
    if (k && k->activeSelf_) k->Deactivate();
  }
}

void Node::RemoveComponent(Component* component) {
  auto it = std::find_if(components_.begin(), components_.end(), [component](auto& c) { return c.get() == component; });
  if (it != components_.end()) components_.erase(it);
}

void Node::Destroy() {
  if (destroyPending_) return;
  Engine* engine = Engine::Current();
  if (!engine || !InScene()) {
    // Not part of a running scene: nothing can be iterating over it.
    DestroyImmediate();
    return;
  }
  // The node stays in the tree until the engine handles it; meanwhile the flag makes Find skip it
  // and a second Destroy return.
  destroyPending_ = true;
  engine->ScheduleDestroy(this);
}

namespace {
void RunOnDestroy(Node* node) {
  std::vector<Ref<Component>> comps;
  for (auto& c : node->Components()) comps.emplace_back(c.get());
  for (auto& ref : comps) {
    if (Component* c = ref.Get()) c->DestroyImmediate();
  }
  std::vector<Ref<Node>> kids;
  for (auto& k : node->Children()) kids.emplace_back(k.get());
  for (auto& ref : kids)
    if (Node* k = ref.Get()) RunOnDestroy(k);
}
}  // namespace

void Node::DestroyImmediate() {
  destroyPending_ = true;
  if (InScene() && ActiveInHierarchy()) Deactivate();
  RunOnDestroy(this);
  if (parent_) {
    // Detach hands back the owning pointer, so reset deletes this object; no member may be used
    // after it.
    auto owned = Detach();
    owned.reset();
  } else if (sceneRoot_) {
    Debug::LogError("the scene root cannot be destroyed");
  } else {
    // A detached root owned by a unique_ptr somewhere: only its content goes.
    children_.clear();
    components_.clear();
  }
}

// --- Layout ---------------------------------------------------------------

Rect Node::ParentRect() const {
  if (parent_) return parent_->GetRect();
  return {0, 0, 0, 0};
}

Vec2 Node::Size() const {
  // Anchors give a share of the parent and sizeDelta is added: parent width 800, anchors 0.25 to
  // 0.75 and sizeDelta 20 give 420.
  Rect p = ParentRect();
  return {p.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x, p.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
}

void Node::SetSize(Vec2 size) {
  Rect p = ParentRect();
  // Solves Size for sizeDelta, so a stretched node keeps its anchors.
  sizeDelta_ = {size.x - p.width * (anchorMax_.x - anchorMin_.x), size.y - p.height * (anchorMax_.y - anchorMin_.y)};
}

Rect Node::GetRect() const {
  Vec2 s = Size();
  // The pivot is the local origin: 100 by 40 with pivot (0.5, 0) gives x from -50 to 50 and y from
  // 0 to 40.
  return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

Vec2 Node::OffsetMin() const { return anchoredPosition_ - sizeDelta_.Scale(pivot_); }
Vec2 Node::OffsetMax() const { return anchoredPosition_ + sizeDelta_.Scale(Vec2::One() - pivot_); }

void Node::SetOffsetMin(Vec2 v) {
  // Moves the lower-left corner and leaves the upper-right: sizeDelta 100, pivot 0.5 and position
  // 0 span -50 to 50; setting -30 gives sizeDelta 80 and position 10, so -30 to 50.
  Vec2 d = v - OffsetMin();
  sizeDelta_ -= d;
  anchoredPosition_ += d.Scale(Vec2::One() - pivot_);
}

void Node::SetOffsetMax(Vec2 v) {
  Vec2 d = v - OffsetMax();
  sizeDelta_ += d;
  anchoredPosition_ += d.Scale(pivot_);
}

void Node::Stretch() {
  anchorMin_ = {0, 0};
  anchorMax_ = {1, 1};
  SetOffsetMin({0, 0});
  SetOffsetMax({0, 0});
}

Vec2 Node::LocalPosition() const {
  if (!parent_) return anchoredPosition_;
  Rect p = ParentRect();
  // The anchor reference in the parent's pivot-based coordinates: parent width 200 with pivot 0.5
  // and both anchors at 1 gives -100 + 200 = 100.
  Vec2 ref{p.x + p.width * (anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x),
           p.y + p.height * (anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y)};
  return ref + anchoredPosition_;
}

void Node::SetLocalPosition(Vec2 p) { anchoredPosition_ += p - LocalPosition(); }

Matrix2D Node::LocalMatrix() const { return Matrix2D::TRS(LocalPosition(), rotation_, localScale_); }

Matrix2D Node::WorldMatrix() const {
  Matrix2D m = LocalMatrix();
  // Each ancestor goes on the left, so a point passes through the node's own transform first and
  // the root's last.
  for (const Node* n = parent_; n; n = n->parent_) m = n->LocalMatrix() * m;
  return m;
}

Vec2 Node::WorldPosition() const { return WorldMatrix().Apply({0, 0}); }

void Node::SetWorldPosition(Vec2 p) {
  if (!parent_) {
    SetLocalPosition(p);
    return;
  }
  SetLocalPosition(parent_->WorldMatrix().Inverse().Apply(p));
}

Vec2 Node::WorldToLocal(Vec2 canvasPoint) const { return WorldMatrix().Inverse().Apply(canvasPoint); }
Vec2 Node::LocalToWorld(Vec2 localPoint) const { return WorldMatrix().Apply(localPoint); }

bool Node::ContainsWorldPoint(Vec2 canvasPoint) const {
  // A node scaled to 0 has an all-zero inverse that maps each point to (0, 0), which its rect may
  // contain; ok rejects that case.
  bool ok = false;
  Matrix2D inv = WorldMatrix().Inverse(&ok);
  return ok && GetRect().Contains(inv.Apply(canvasPoint));
}
