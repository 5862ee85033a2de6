#pragma once
// A rectangle in the screen tree. Each node has a name, an active flag, a
// rect layout (anchors in the parent's rectangle, pivot, anchored position,
// size delta), a local scale and z rotation, children in drawing order (later
// children draw on top) and components.
//
// Coordinates: canvas units, x to the right, y upward. A node's local origin
// is its pivot; its rectangle spans -pivot*size .. (1-pivot)*size. The scene
// root (the canvas, 1080 x 1920) has its centre at canvas position (0, 0).
//
// Ownership: a parent owns its children; the scene root is owned by the
// Engine. Builders return a detached `std::unique_ptr<Node>`; attaching it
// under the scene runs its components' Awake/OnEnable.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

class Component;
class Engine;

class Node {
 public:
  explicit Node(std::string name = "Node");
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // --- Identity and tree --------------------------------------------------
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  Node* Parent() const { return parent_; }
  // The root of this node's tree (itself when it has no parent).
  Node* Root();
  // Creates a child at the end of the children (drawn on top).
  Node* CreateChild(std::string name);
  // Attaches a detached subtree as the last child and returns it.
  Node* AddChild(std::unique_ptr<Node> child);
  // Moves this node under `parent` (last child). With worldPositionStays the
  // node keeps its canvas position; otherwise its local values stay.
  void SetParent(Node* parent, bool worldPositionStays = false);
  // Detaches this node from its parent and hands over ownership.
  std::unique_ptr<Node> Detach();
  int ChildCount() const { return static_cast<int>(children_.size()); }
  Node* Child(int index) const;
  const std::vector<std::unique_ptr<Node>>& Children() const { return children_; }
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  // Finds a descendant by a path of names separated by '/' ("Body/Close");
  // first match at each level, inactive nodes included. Empty path: this.
  Node* Find(std::string_view path) const;
  // First descendant (depth first, this excluded) with the given name.
  Node* FindDescendant(std::string_view name) const;
  // Names from below the scene root down to this node, joined by '/'.
  std::string Path() const;
  bool IsChildOf(const Node* ancestor) const;

  // --- Active flag --------------------------------------------------------
  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const;
  void SetActive(bool active);
  // Whether this node hangs under a running engine's scene root.
  bool InScene() const;

  // --- Layout -------------------------------------------------------------
  Vec2 AnchorMin() const { return anchorMin_; }
  Vec2 AnchorMax() const { return anchorMax_; }
  Vec2 Pivot() const { return pivot_; }
  Vec2 AnchoredPosition() const { return anchoredPosition_; }
  Vec2 SizeDelta() const { return sizeDelta_; }
  void SetAnchorMin(Vec2 v) { anchorMin_ = v; }
  void SetAnchorMax(Vec2 v) { anchorMax_ = v; }
  void SetAnchors(Vec2 min, Vec2 max) { anchorMin_ = min; anchorMax_ = max; }
  void SetPivot(Vec2 v) { pivot_ = v; }
  void SetAnchoredPosition(Vec2 v) { anchoredPosition_ = v; }
  void SetSizeDelta(Vec2 v) { sizeDelta_ = v; }
  // Lower-left corner relative to the lower-left anchor, upper-right corner
  // relative to the upper-right anchor.
  Vec2 OffsetMin() const;
  Vec2 OffsetMax() const;
  void SetOffsetMin(Vec2 v);
  void SetOffsetMax(Vec2 v);
  // Actual size in local units (anchors span plus size delta).
  Vec2 Size() const;
  void SetSize(Vec2 size);
  // Anchors (0,0)-(1,1) with zero offsets: fill the parent exactly.
  void Stretch();
  // The rectangle in local coordinates (origin at the pivot).
  Rect GetRect() const;

  // Position of the pivot in the parent's local coordinates.
  Vec2 LocalPosition() const;
  void SetLocalPosition(Vec2 p);
  Vec2 LocalScale() const { return localScale_; }
  void SetLocalScale(Vec2 s) { localScale_ = s; }
  void SetLocalScale(float s) { localScale_ = {s, s}; }
  // Counterclockwise z rotation in degrees.
  float LocalRotation() const { return rotation_; }
  void SetLocalRotation(float degrees) { rotation_ = degrees; }
  // Position of the pivot in canvas coordinates.
  Vec2 WorldPosition() const;
  void SetWorldPosition(Vec2 p);
  Matrix2D LocalMatrix() const;
  Matrix2D WorldMatrix() const;
  Vec2 WorldToLocal(Vec2 canvasPoint) const;
  Vec2 LocalToWorld(Vec2 localPoint) const;
  // Whether a canvas point lies in this node's rectangle.
  bool ContainsWorldPoint(Vec2 canvasPoint) const;

  // --- Components ---------------------------------------------------------
  template <typename T, typename... Args>
  T* AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    AttachComponent(std::move(owned));
    return raw;
  }
  template <typename T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !IsDying(c.get())) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !IsDying(c.get())) out.push_back(t);
    return out;
  }
  template <typename T>
  T* GetOrAddComponent() {
    if (T* t = GetComponent<T>()) return t;
    return AddComponent<T>();
  }
  // Depth first from this node; inactive subtrees only when asked.
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (auto& child : children_) {
      if (!includeInactive && !child->activeSelf_) continue;
      if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  template <typename T>
  T* GetComponentInParent() const {
    for (const Node* n = this; n; n = n->parent_)
      if (T* t = n->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // --- Destruction --------------------------------------------------------
  // Destroys this node and its subtree at the end of the current frame.
  void Destroy();
  // Destroys at once: OnDisable, OnDestroy, then the memory. Never call it
  // on a node whose code is still running further up the stack.
  void DestroyImmediate();
  bool IsDestroyPending() const { return destroyPending_; }

  std::weak_ptr<const int> LifeToken() const { return life_; }

 private:
  friend class Component;
  friend class Engine;
  template <typename T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeSelf_) return;
    for (auto* t : GetComponents<T>()) out.push_back(t);
    for (auto& child : children_) child->CollectInChildren<T>(out, includeInactive);
  }
  static bool IsDying(const Component* c);
  void AttachComponent(std::unique_ptr<Component> component);
  void RemoveComponent(Component* component);
  // Lifecycle walks (see Engine): runs Awake/OnEnable or OnDisable over the
  // subtree when it becomes active or inactive in the scene.
  void Activate();
  void Deactivate();
  Rect ParentRect() const;

  std::string name_;
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool destroyPending_ = false;
  bool sceneRoot_ = false;
  Vec2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
  Vec2 anchoredPosition_{0, 0}, sizeDelta_{100, 100};
  Vec2 localScale_{1, 1};
  float rotation_ = 0;
  std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};
