/*
 * Turns the scroll position into a first row index and moves a pool of row nodes to the rows from
 * there on. Make wires viewport, content and list together, SetCount sets the content's height and
 * forces a refill, and LateUpdate runs Layout each frame, which repositions rows only when the
 * first index changed. pool_ and shown_ stay parallel: shown_[i] is the row that node i was last
 * filled with.
 */
#include "shell/RecycledList.h"

#include <algorithm>
#include <cmath>

#include "engine/Node.h"
#include "engine/ScrollView.h"

std::unique_ptr<Node> RecycledList::Make(std::string name, float rowHeight, RowBuilder makeRow, RowFiller showRow) {
  auto root = std::make_unique<Node>(std::move(name));
  root->Stretch();
  Node* content = root->CreateChild("Content");
  content->SetAnchors({0, 1}, {1, 1});
  content->SetPivot({0.5f, 1});
  content->SetSizeDelta({0, 0});
  auto* scroll = root->AddComponent<ScrollView>();
  scroll->content = content;
  auto* list = root->AddComponent<RecycledList>();
  list->rowHeight = rowHeight;
  list->makeRow = std::move(makeRow);
  list->showRow = std::move(showRow);
  list->scrollView = scroll;
  list->content = content;
  return root;
}

void RecycledList::SetCount(int count) {
  count_ = std::max(0, count);
  if (content) {
    content->SetSizeDelta({0, rowHeight * static_cast<float>(count_)});
    content->SetAnchoredPosition({0, 0});
  }
  if (scrollView) scrollView->StopMovement();
  Layout(true);
}

void RecycledList::Refresh() { Layout(true); }

void RecycledList::ScrollTo(int index) {
  if (!content || !GetNode()) return;
  float viewH = GetNode()->Size().y;
  // Stops the offset where the last row meets the viewport's bottom: 200 rows of 120 in a viewport
  // of 1000 give a limit of 23000, so index 199 (23880) ends up last in sight, not first.
  float maxOffset = std::max(0.0f, rowHeight * static_cast<float>(count_) - viewH);
  float offset = std::clamp(rowHeight * static_cast<float>(index), 0.0f, maxOffset);
  content->SetAnchoredPosition({0, offset});
  Layout(false);
}

Node* RecycledList::RowFor(int index) const {
  // A hidden node keeps its old index in shown_, so the active check is what rules out rows no
  // longer in sight.
  for (std::size_t i = 0; i < pool_.size(); ++i)
    if (shown_[i] == index && pool_[i]->ActiveSelf()) return pool_[i];
  return nullptr;
}

void RecycledList::LateUpdate() { Layout(false); }

void RecycledList::Layout(bool force) {
  if (!content || !makeRow || !GetNode()) return;
  float viewH = GetNode()->Size().y;
  // Rows the viewport can show at once, plus one for the row half in sight.
  std::size_t needed =
      static_cast<std::size_t>(std::min<float>(static_cast<float>(count_), std::ceil(viewH / rowHeight) + 1));
  // The pool grows but does not shrink. Rows of 120 in a viewport of 1000 need 9 + 1 = 10 nodes.
  while (pool_.size() < needed) {
    Node* row = content->AddChild(makeRow());
    row->SetAnchors({0, 1}, {1, 1});
    row->SetPivot({0.5f, 1});
    pool_.push_back(row);
    shown_.push_back(-1);
  }
  // How far the content has moved up: its top edge above the viewport's.
  float offset = std::max(0.0f, content->AnchoredPosition().y);
  // An offset of 250 with rows of 120 gives first row 2; an empty list gives 0.
  int first = std::clamp(static_cast<int>(std::floor(offset / rowHeight)), 0, std::max(0, count_ - 1));
  if (!force && first == first_) return;
  first_ = first;
  for (std::size_t i = 0; i < pool_.size(); ++i) {
    int index = first + static_cast<int>(i);
    Node* row = pool_[i];
    bool inRange = index < count_ && i < needed;
    row->SetActive(inRange);
    if (!inRange) continue;
    row->SetSizeDelta({0, rowHeight});
    row->SetAnchoredPosition({0, -rowHeight * static_cast<float>(index)});
    if (force || shown_[i] != index) {
      shown_[i] = index;
      if (showRow) showRow(row, index);
    }
  }
}
