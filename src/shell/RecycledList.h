#pragma once
// A long vertical list where only the rows in sight exist: a scroll view
// whose content is as tall as every row together, and a small pool of row
// nodes that move to the visible places and are filled again by showRow
// (the 200 rows of a ranking, the 100 cells of a stage page).
//
//   Ui::Slot("Ranking", [] { return RecycledList::Make("Ranking", 120, MakeRankingRow, ShowRankingRow); })

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"

class Node;
class ScrollView;

class RecycledList : public Component {
 public:
  using RowBuilder = std::function<std::unique_ptr<Node>()>;
  using RowFiller = std::function<void(Node* row, int index)>;

  float rowHeight = 100;
  RowBuilder makeRow;
  RowFiller showRow;
  ScrollView* scrollView = nullptr;
  Node* content = nullptr;

  // A viewport filling its parent, with its content and this component.
  static std::unique_ptr<Node> Make(std::string name, float rowHeight, RowBuilder makeRow, RowFiller showRow);

  int Count() const { return count_; }
  // Sets the number of rows and shows the list from its top.
  void SetCount(int count);
  // Fills the visible rows again (after the data behind them changed).
  void Refresh();
  // Scrolls so that row `index` is the first in sight.
  void ScrollTo(int index);
  // The first row index in sight, and the row nodes that exist now.
  int FirstVisible() const { return first_; }
  std::size_t PoolSize() const { return pool_.size(); }
  // The row node showing `index`, when it is in sight.
  Node* RowFor(int index) const;

  void LateUpdate() override;

 private:
  void Layout(bool force);
  int count_ = 0;
  int first_ = -1;
  std::vector<Node*> pool_;
  std::vector<int> shown_;
};
