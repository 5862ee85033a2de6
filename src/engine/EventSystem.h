#pragma once
// Routes pointer input: raycasts the tree topmost first, then delivers down,
// up, click, begin drag, drag, end drag and drop, and keeps the selected
// element that receives keys and text entry.
//
// Order on release: up, click (when released over the same click handler and
// no other element took a drag), drop, end drag.

#include <map>
#include <vector>

#include "engine/Input.h"
#include "engine/PointerEvents.h"
#include "engine/Ref.h"

class Node;
class Graphic;

class EventSystem {
 public:
  // Movement from the press, in canvas units, before a drag begins.
  float dragThreshold = 10;
  // Off: one finger at a time. A pointer that goes down while another is
  // held is ignored until it is lifted (down, moves and up), so two fingers
  // cannot press or drag two things at once.
  bool multiTouchEnabled = true;

  // Raycast targets under `canvasPoint`, topmost first.
  std::vector<Graphic*> RaycastAll(Vec2 canvasPoint) const;
  Node* RaycastTop(Vec2 canvasPoint) const;

  void Process(const InputEvent& event);

  Node* CurrentSelected() const { return selected_.Get(); }
  void SetSelected(Node* node);
  // The nearest node from `node` upward with an enabled component of type T.
  template <typename T>
  static Node* GetEventHandler(Node* node);
  void Reset();

 private:
  void PointerDown(int id, Vec2 p);
  void PointerMove(int id, Vec2 p);
  void PointerUp(int id, Vec2 p);
  std::map<int, PointerEventData> pointers_;
  Ref<Node> selected_;
};

#include "engine/Component.h"
#include "engine/Node.h"

template <typename T>
Node* EventSystem::GetEventHandler(Node* node) {
  for (Node* n = node; n; n = n->Parent()) {
    for (auto& c : n->Components()) {
      if (dynamic_cast<T*>(c.get()) && c->IsActiveAndEnabled()) return n;
    }
  }
  return nullptr;
}
