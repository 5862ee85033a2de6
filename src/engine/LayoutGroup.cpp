/*
 * Computes child positions and sizes for the grid, row and column groups. Each ApplyLayout gathers
 * the children that take part, works out their sizes, and places them through PlaceTopLeft in
 * coordinates that run right and down from the parent's top-left corner. Row and column share
 * LineSizes for the main direction and FillsCross for the other. A group may resize its children,
 * so a nested group needs its parent applied first.
 */
#include "engine/LayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Node.h"

namespace {
std::vector<Node*> ActiveChildren(Node* n) {
  std::vector<Node*> out;
  for (auto& c : n->Children()) {
    if (!c->ActiveSelf() || c->IsDestroyPending()) continue;
    if (auto* e = c->GetComponent<LayoutElement>(); e && e->ignoreLayout) continue;
    out.push_back(c.get());
  }
  return out;
}

// Places a child with its top-left corner at (x, y) measured from the
// parent's top-left corner (y downward), with the given size.
void PlaceTopLeft(Node* child, float x, float y, Vec2 size) {
  // With both anchors on the parent's top-left corner, sizeDelta is the actual size, and the child
  // keeps its distance from that corner if fitContent later resizes the parent.
  child->SetAnchors({0, 1}, {0, 1});
  child->SetSizeDelta(size);
  Vec2 pivot = child->Pivot();
  // Converts from the corner to the pivot and flips y: size 100 by 40 with a centred pivot at (10,
  // 20) gives (60, -40).
  child->SetAnchoredPosition({x + pivot.x * size.x, -y - (1 - pivot.y) * size.y});
}
}  // namespace

int GridLayout::ColumnCount() const {
  Node* n = GetNode();
  if (constraint == Constraint::FixedColumnCount) return std::max(constraintCount, 1);
  int count = static_cast<int>(ActiveChildren(n).size());
  if (constraint == Constraint::FixedRowCount) {
    int rows = std::max(constraintCount, 1);
    // Rounds up: 7 children in 3 rows need 3 columns.
    return std::max(1, (count + rows - 1) / rows);
  }
  float width = n->Size().x - padding.left - padding.right;
  // N cells have only N-1 gaps, so one spacing is added to the width: 320 wide with cells of 100
  // and spacing 10 gives 330 / 110 = 3. The small extra keeps an exact fit from rounding down.
  return std::max(1, static_cast<int>(std::floor((width + spacing.x + 1e-3f) / (cellSize.x + spacing.x))));
}

void GridLayout::ApplyLayout() {
  Node* n = GetNode();
  auto children = ActiveChildren(n);
  int cols = ColumnCount();
  int rows = children.empty() ? 0 : static_cast<int>((children.size() + cols - 1) / cols);
  // Only the height changes, so a column count worked out from the width still holds.
  if (fitContent) {
    float h = padding.top + padding.bottom + rows * cellSize.y + std::max(rows - 1, 0) * spacing.y;
    n->SetSize({n->Size().x, h});
  }
  float blockWidth = cols * cellSize.x + (cols - 1) * spacing.x;
  float x0 = padding.left;
  if (centerHorizontally) x0 += std::max(0.0f, (n->Size().x - padding.left - padding.right - blockWidth) / 2);
  for (std::size_t i = 0; i < children.size(); ++i) {
    int col = static_cast<int>(i) % cols, row = static_cast<int>(i) / cols;
    PlaceTopLeft(children[i], x0 + col * (cellSize.x + spacing.x), padding.top + row * (cellSize.y + spacing.y),
                 cellSize);
  }
}

namespace {
// Sizes along the line: fixed children keep theirs, flexible ones share what
// is left by weight.
std::vector<float> LineSizes(const std::vector<Node*>& children, float room, float spacing, bool forceEqual,
                             bool horizontal) {
  std::vector<float> sizes(children.size());
  if (children.empty()) return sizes;
  room -= spacing * static_cast<float>(children.size() - 1);
  // Equal sizes override both own sizes and weights.
  if (forceEqual) {
    std::fill(sizes.begin(), sizes.end(), room / static_cast<float>(children.size()));
    return sizes;
  }
  float fixed = 0, weights = 0;
  for (std::size_t i = 0; i < children.size(); ++i) {
    auto* e = children[i]->GetComponent<LayoutElement>();
    if (e && e->flexibleWeight > 0) {
      weights += e->flexibleWeight;
    } else {
      Vec2 s = children[i]->Size();
      sizes[i] = horizontal ? s.x : s.y;
      fixed += sizes[i];
    }
  }
  // Room 300 with a fixed child of 100 and weights 1 and 3 gives 50 and 150. When fixed children
  // already fill the line, flexible ones get 0.
  float free = std::max(0.0f, room - fixed);
  for (std::size_t i = 0; i < children.size(); ++i)
    if (auto* e = children[i]->GetComponent<LayoutElement>(); e && e->flexibleWeight > 0)
      sizes[i] = free * e->flexibleWeight / weights;
  return sizes;
}

bool FillsCross(Node* child, bool controlAll) {
  if (controlAll) return true;
  auto* e = child->GetComponent<LayoutElement>();
  return e && e->fillCross;
}
}  // namespace

void HorizontalLayout::ApplyLayout() {
  Node* n = GetNode();
  auto children = ActiveChildren(n);
  Vec2 size = n->Size();
  float innerH = size.y - padding.top - padding.bottom;
  auto widths = LineSizes(children, size.x - padding.left - padding.right, spacing, childForceExpandWidth, true);
  float x = padding.left;
  // TextAnchor is taken as three rows of three, so division gives the row here and the remainder
  // gives the column in VerticalLayout.
  int row = static_cast<int>(childAlignment) / 3;
  for (std::size_t i = 0; i < children.size(); ++i) {
    Node* c = children[i];
    Vec2 s{widths[i], c->Size().y};
    if (FillsCross(c, childControlHeight)) s.y = innerH;
    float y = row == 0 ? padding.top : row == 1 ? padding.top + (innerH - s.y) / 2 : size.y - padding.bottom - s.y;
    PlaceTopLeft(c, x, y, s);
    x += s.x + spacing;
  }
  // x has run one spacing past the last child, which is taken off again.
  if (fitContent) n->SetSize({x - (children.empty() ? 0 : spacing) + padding.right, size.y});
}

void VerticalLayout::ApplyLayout() {
  Node* n = GetNode();
  auto children = ActiveChildren(n);
  Vec2 size = n->Size();
  float innerW = size.x - padding.left - padding.right;
  auto heights = LineSizes(children, size.y - padding.top - padding.bottom, spacing, childForceExpandHeight, false);
  float y = padding.top;
  int column = static_cast<int>(childAlignment) % 3;
  for (std::size_t i = 0; i < children.size(); ++i) {
    Node* c = children[i];
    Vec2 s{c->Size().x, heights[i]};
    if (FillsCross(c, childControlWidth)) s.x = innerW;
    float x = column == 0 ? padding.left
              : column == 1 ? padding.left + (innerW - s.x) / 2
                            : size.x - padding.right - s.x;
    PlaceTopLeft(c, x, y, s);
    y += s.y + spacing;
  }
  if (fitContent) n->SetSize({size.x, y - (children.empty() ? 0 : spacing) + padding.bottom});
}
