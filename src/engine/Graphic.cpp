/*
 * Flattens the node tree into a list of graphics in drawing order, each with the alpha, clip,
 * touch blocking and layer it inherits. Drawing and raycasting both read this list, so what is
 * seen and what is touched agree on order.
 */
#include "engine/Graphic.h"

#include <algorithm>

#include "engine/Node.h"

namespace {
// Passed down by value, so a node's changes reach its subtree but not its siblings.
struct WalkState {
  float alpha = 1;
  bool blocked = false;
  bool hasClip = false;
  Rect clip;
  int layer = 0;
};

// Takes the box around the four transformed corners, so a rotated node gets a larger one: a 100 x
// 100 square at 45 degrees gives about 141 x 141.
Rect CanvasBounds(const Node* node) {
  Rect r = node->GetRect();
  Matrix2D m = node->WorldMatrix();
  Vec2 p[4] = {m.Apply(r.Min()), m.Apply({r.xMax(), r.y}), m.Apply(r.Max()), m.Apply({r.x, r.yMax()})};
  float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (auto& q : p) {
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

void Walk(const Node* node, WalkState state, std::vector<GraphicEntry>& out) {
  if (!node->ActiveSelf() || node->IsDestroyPending()) return;
  // All state is gathered before any graphic is emitted, so a mask or group also affects graphics
  // on its own node, whatever the component order.
  for (auto& c : node->Components()) {
    if (!c->Enabled() || c->IsDestroyPending()) continue;
    if (auto* g = dynamic_cast<const AlphaGroup*>(c.get())) {
      // Replaces the inherited values instead of combining: 0.5 inside 0.5 stays 0.5, not 0.25.
      if (g->ignoreParentGroups) {
        state.alpha = g->alpha;
        state.blocked = !g->blocksRaycasts;
      } else {
        state.alpha *= g->alpha;
        state.blocked = state.blocked || !g->blocksRaycasts;
      }
    } else if (dynamic_cast<const RectMask*>(c.get())) {
      Rect bounds = CanvasBounds(node);
      state.clip = state.hasClip ? Rect::Intersect(state.clip, bounds) : bounds;
      state.hasClip = true;
    } else if (auto* l = dynamic_cast<const DrawLayer*>(c.get())) {
      if (l->overrideSorting) state.layer = l->sortingOrder;
    }
  }
  for (auto& c : node->Components()) {
    auto* g = dynamic_cast<const Graphic*>(c.get());
    if (!g || !g->Enabled() || g->IsDestroyPending()) continue;
    out.push_back({g, state.alpha, state.blocked, state.hasClip, state.clip, state.layer});
  }
  for (auto& child : node->Children()) Walk(child.get(), state, out);
}
}  // namespace

std::vector<GraphicEntry> CollectGraphics(const Node* root) {
  std::vector<GraphicEntry> out;
  if (root) Walk(root, WalkState{}, out);
  // The sort must be stable: within a layer, tree order decides what covers what.
  std::stable_sort(out.begin(), out.end(), [](const GraphicEntry& a, const GraphicEntry& b) { return a.layer < b.layer; });
  return out;
}

bool GroupsAllowInteraction(const Node* node) {
  for (const Node* n = node; n; n = n->Parent()) {
    for (auto* g : n->GetComponents<AlphaGroup>()) {
      if (!g->Enabled()) continue;
      // Tested before ignoreParentGroups, so a group's own refusal holds even when it shuts out
      // those above.
      if (!g->interactable) return false;
      if (g->ignoreParentGroups) return true;
    }
  }
  return true;
}
