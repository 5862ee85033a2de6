#pragma once
// Two parts a hosting screen lays over the playfield, described with the
// screen builder and driven from outside:
//
//   GuideOverlay   the tutorial's overlay: an opening panel, one explanation
//                  panel at a time, a pointing arrow (moving toward a place
//                  over and over, or bobbing), and a "TAP!" label beside it.
//   TabRow         a row of tabs, each with a caption and a mark under it,
//                  one of them pushed (the review's puzzle tabs).
//
//   Ui::Slot("Guide", [&] { return GuideOverlay::Make(); }).Overlay().Bind(view->guide)

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Tween.h"

class Button;
class Node;
class Text;

class GuideOverlay : public Component {
 public:
  Node* openingPanel = nullptr;
  Text* openingText = nullptr;
  Node* panel = nullptr;
  Text* panelText = nullptr;
  Node* arrow = nullptr;
  Node* tapLabel = nullptr;

  // A node filling its parent, touches passing through everything.
  static std::unique_ptr<Node> Make();

  void ShowOpening(bool on, const std::string& text = {});
  // The explanation panel with `text` (hidden when empty).
  void ShowPanel(const std::string& text);
  // The arrow moves from `from` to `to` (canvas units from the centre) over
  // `seconds`, over and over.
  void ArrowToward(Vec2 from, Vec2 to, float seconds);
  // The arrow at `at`, bobbing down by `by` over `seconds`; the tap label at
  // `at` + `labelOffset`.
  void ArrowBob(Vec2 at, float by, float seconds, Vec2 labelOffset);
  void ShowArrow(bool on);
  bool ArrowShown() const;

 private:
  Tween arrowTween_;
};

class TabRow : public Component {
 public:
  struct Tab {
    std::string caption;
    std::string mark;
  };
  // Five puzzles and the sudden death.
  static constexpr int MaxTabs = 6;
  Node* row = nullptr;
  std::vector<Node*> tabs;
  std::vector<Button*> buttons;
  std::vector<Text*> marks;
  // A tab was tapped.
  std::function<void(int index)> onSelect;

  static std::unique_ptr<Node> Make();
  // Shows one button per tab (at most MaxTabs); `pushed` shows the pushed picture.
  void SetTabs(const std::vector<Tab>& list, int pushed);
  int Shown() const { return shown_; }
  void SetPushed(int pushed);
  int Pushed() const { return pushed_; }

 private:
  int pushed_ = -1;
  int shown_ = 0;
};
