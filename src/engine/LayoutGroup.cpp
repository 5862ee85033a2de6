#include "engine/LayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Node.h"

namespace {
std::vector<Node*> ActiveChildren(Node* n) {
  std::vector<Node*> out;
  for (auto& c : n->Children())
    if (c->ActiveSelf() && !c->IsDestroyPending()) out.push_back(c.get());
  return out;
}

// Places a child with its top-left corner at (x, y) measured from the
// parent's top-left corner (y downward), with the given size.
void PlaceTopLeft(Node* child, float x, float y, Vec2 size) {
  child->SetAnchors({0, 1}, {0, 1});
  child->SetSizeDelta(size);
  Vec2 pivot = child->Pivot();
  child->SetAnchoredPosition({x + pivot.x * size.x, -y - (1 - pivot.y) * size.y});
}
}  // namespace

int GridLayout::ColumnCount() const {
  Node* n = GetNode();
  if (constraint == Constraint::FixedColumnCount) return std::max(constraintCount, 1);
  int count = static_cast<int>(ActiveChildren(n).size());
  if (constraint == Constraint::FixedRowCount) {
    int rows = std::max(constraintCount, 1);
    return std::max(1, (count + rows - 1) / rows);
  }
  float width = n->Size().x - padding.left - padding.right;
  return std::max(1, static_cast<int>(std::floor((width + spacing.x + 1e-3f) / (cellSize.x + spacing.x))));
}

void GridLayout::ApplyLayout() {
  Node* n = GetNode();
  auto children = ActiveChildren(n);
  int cols = ColumnCount();
  int rows = children.empty() ? 0 : static_cast<int>((children.size() + cols - 1) / cols);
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

void HorizontalLayout::ApplyLayout() {
  Node* n = GetNode();
  auto children = ActiveChildren(n);
  Vec2 size = n->Size();
  float innerH = size.y - padding.top - padding.bottom;
  float equal = children.empty() ? 0
                                 : (size.x - padding.left - padding.right - spacing * (children.size() - 1)) /
                                       children.size();
  float x = padding.left;
  int row = static_cast<int>(childAlignment) / 3;
  for (Node* c : children) {
    Vec2 s = c->Size();
    if (childForceExpandWidth) s.x = equal;
    if (childControlHeight) s.y = innerH;
    float y = row == 0 ? padding.top : row == 1 ? padding.top + (innerH - s.y) / 2 : size.y - padding.bottom - s.y;
    PlaceTopLeft(c, x, y, s);
    x += s.x + spacing;
  }
  if (fitContent) n->SetSize({x - (children.empty() ? 0 : spacing) + padding.right, size.y});
}
