/*
 * Turns input events into handler calls on nodes. A press raycasts the tree and records which
 * nodes take the press, the click and the drag; later moves and the release work from that record,
 * kept per pointer id until the release. Keys and text go to the selected node instead, which a
 * press chooses. Handlers may destroy nodes or components, so targets are held as Refs and read
 * again after calls.
 */
#include "engine/EventSystem.h"

#include "engine/Debug.h"

#include "engine/Engine.h"
#include "engine/Graphic.h"

namespace {
// Calls `f` on every enabled component of `node` implementing I.
template <typename I, typename F>
bool Execute(Node* node, F&& f) {
  if (!node) return false;
  // Collects the matches first, since a handler may change the node's component list. Each one is
  // checked again just before its turn, so a component destroyed or disabled by an earlier handler
  // is skipped.
  std::vector<Ref<Component>> comps;
  for (auto& c : node->Components())
    if (dynamic_cast<I*>(c.get())) comps.emplace_back(c.get());
  bool any = false;
  for (auto& r : comps) {
    Component* c = r.Get();
    if (!c || !c->IsActiveAndEnabled()) continue;
    Debug::Guard("input handler", [&] { f(*dynamic_cast<I*>(c)); });
    any = true;
  }
  return any;
}

template <typename I, typename F>
Node* ExecuteHierarchy(Node* start, F&& f) {
  // Only the nearest node with an enabled handler gets the event; it does not travel further up.
  Node* target = EventSystem::GetEventHandler<I>(start);
  if (target) Execute<I>(target, f);
  return target;
}

// Filters on the node and on all its ancestors must accept the point; one refusal is enough.
bool FiltersAllow(const Node* node, Vec2 p) {
  for (const Node* n = node; n; n = n->Parent())
    for (auto& c : n->Components())
      if (auto* f = dynamic_cast<const IRaycastFilter*>(c.get()); f && c->Enabled() && !f->IsRaycastLocationValid(p))
        return false;
  return true;
}
}  // namespace

std::vector<Graphic*> EventSystem::RaycastAll(Vec2 p) const {
  std::vector<Graphic*> hits;
  Engine* engine = Engine::Current();
  if (!engine) return hits;
  auto entries = CollectGraphics(engine->Root());
  // Entries come in back to front, so reading them in reverse gives the topmost first.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const Graphic* g = it->graphic;
    if (!g->raycastTarget || it->raycastBlocked || !g->IsActiveAndEnabled()) continue;
    if (it->hasClip && !it->clip.Contains(p)) continue;
    const Node* node = g->GetNode();
    if (!node->ContainsWorldPoint(p) || !FiltersAllow(node, p)) continue;
    hits.push_back(const_cast<Graphic*>(g));
  }
  return hits;
}

Node* EventSystem::RaycastTop(Vec2 p) const {
  auto hits = RaycastAll(p);
  return hits.empty() ? nullptr : hits.front()->GetNode();
}

void EventSystem::Process(const InputEvent& e) {
  const bool pointer = e.type == InputEvent::Type::PointerDown || e.type == InputEvent::Type::PointerMove ||
                       e.type == InputEvent::Type::PointerUp;
  // With one finger held, events of a second are dropped. If the first lifts, the second still has
  // no record, so its moves and release do nothing until it presses again.
  if (pointer && !multiTouchEnabled && !pointers_.empty() && !pointers_.count(e.pointerId)) return;
  switch (e.type) {
    case InputEvent::Type::PointerDown: PointerDown(e.pointerId, e.position); break;
    case InputEvent::Type::PointerMove: PointerMove(e.pointerId, e.position); break;
    case InputEvent::Type::PointerUp: PointerUp(e.pointerId, e.position); break;
    case InputEvent::Type::KeyDown:
      Execute<ITextEntryHandler>(selected_.Get(), [&](ITextEntryHandler& h) { h.OnKeyDown(static_cast<int>(e.key)); });
      break;
    case InputEvent::Type::TextInput:
      Execute<ITextEntryHandler>(selected_.Get(), [&](ITextEntryHandler& h) { h.OnTextInput(e.text); });
      break;
    case InputEvent::Type::TextEditing:
      Execute<ITextEntryHandler>(selected_.Get(), [&](ITextEntryHandler& h) { h.OnTextEditing(e.text); });
      break;
    default: break;
  }
}

void EventSystem::SetSelected(Node* node) {
  Node* old = selected_.Get();
  if (old == node) return;
  // Stored before OnDeselect, so that handler already sees the new selection. It may also select
  // something else, hence the check before OnSelect.
  selected_ = Ref<Node>(node);
  if (old) Execute<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
  if (node && selected_.Get() == node) {
    PointerEventData data;
    Execute<ISelectHandler>(node, [&](ISelectHandler& h) { h.OnSelect(data); });
  }
}

void EventSystem::PointerDown(int id, Vec2 p) {
  // A second down without an up first ends the old press at its last position, so its handlers
  // still get their release.
  if (pointers_.count(id)) PointerUp(id, pointers_[id].position);
  PointerEventData& d = pointers_[id];
  d = PointerEventData{};
  d.pointerId = id;
  d.position = d.pressPosition = p;
  Node* hit = RaycastTop(p);
  d.hitNode = Ref<Node>(hit);
  d.eligibleForClick = true;

  // Pressing where nothing selectable is found gives null here and clears the selection.
  Node* selectable = GetEventHandler<ISelectHandler>(hit);
  if (selectable != selected_.Get()) SetSelected(selectable);

  Node* press = ExecuteHierarchy<IPointerDownHandler>(hit, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
  Node* click = GetEventHandler<IPointerClickHandler>(hit);
  // A node that only handles clicks still counts as pressed, so a drag taken by another node can
  // cancel its click.
  if (!press) press = click;
  d.pointerPress = Ref<Node>(press);
  d.pointerClick = Ref<Node>(click);
  d.pointerDrag = Ref<Node>(GetEventHandler<IDragHandler>(hit));
}

void EventSystem::PointerMove(int id, Vec2 p) {
  auto it = pointers_.find(id);
  // Pointers that are not down have no record, so hovering does nothing.
  if (it == pointers_.end()) return;
  PointerEventData& d = it->second;
  d.delta = p - d.position;
  d.position = p;
  d.hitNode = Ref<Node>(RaycastTop(p));
  Node* drag = d.pointerDrag.Get();
  if (!drag) return;
  // Measured from the press, not from the last move: with a threshold of 10, two moves of 6 in one
  // direction start a drag on the second. That same move then also sends OnDrag.
  if (!d.dragging && (p - d.pressPosition).Length() >= dragThreshold) {
    d.dragging = true;
    Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
  }
  if (!d.dragging) return;
  Node* press = d.pointerPress.Get();
  // When a different node takes the drag, the pressed one gets its release now and loses the
  // click. Emptying pointerPress keeps PointerUp from releasing it twice. If one node does both,
  // it can still be clicked after a drag.
  if (press && press != d.pointerDrag.Get()) {
    Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    d.eligibleForClick = false;
    d.pointerPress = Ref<Node>();
  }
  if (Node* dragNow = d.pointerDrag.Get())
    Execute<IDragHandler>(dragNow, [&](IDragHandler& h) { h.OnDrag(d); });
}

void EventSystem::PointerUp(int id, Vec2 p) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  // Sends the last stretch as a move, so a drag reaches the release point before it ends.
  if (!(it->second.position == p)) PointerMove(id, p);
  // Works on a copy and removes the record first, so handlers run with the pointer already up.
  PointerEventData d = it->second;
  pointers_.erase(id);
  d.delta = {0, 0};
  Node* hit = RaycastTop(p);
  d.hitNode = Ref<Node>(hit);
  if (Node* press = d.pointerPress.Get())
    Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
  Node* clickNow = GetEventHandler<IPointerClickHandler>(hit);
  Node* click = d.pointerClick.Get();
  // Press and release must find the same click node, and no drag by another node may have
  // cancelled it.
  if (click && click == clickNow && d.eligibleForClick)
    Execute<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
  if (d.dragging) {
    // Raycasts again because the up and click handlers may have changed the tree.
    ExecuteHierarchy<IDropHandler>(RaycastTop(p), [&](IDropHandler& h) { h.OnDrop(d); });
    if (Node* drag = d.pointerDrag.Get())
      Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(d); });
  }
}

// Forgets presses and selection without calling any up, end drag or deselect handler.
void EventSystem::Reset() {
  pointers_.clear();
  selected_ = Ref<Node>();
}
