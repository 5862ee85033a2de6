#pragma once
// Screens and dialogs described as a tree of values and built into nodes.
//
//   auto root = Ui::Root("Practice");
//   auto* view = root->AddComponent<PracticeView>();
//   Ui::Add(root.get(), Ui::Column("Controls", {
//       Ui::Row("Header", {
//           Ui::Button("Back", Str::Back).Size(theme.size.backButton).OnTap(&PracticeView::GoBack),
//           Ui::Label("Title", Str::Practice).Font(theme.font.title).Flex(),
//       }).Height(theme.size.headerHeight).Background(theme.color.paper).Bind(view->header),
//       Ui::Spacer(),
//   }));
//
// Columns and rows are laid out by the engine (VerticalLayout,
// HorizontalLayout): a child keeps its size along the line unless it is
// Flex(), and fills the line across unless it has a size across. Children
// of a Stack lie on top of each other, each placed by Place() (anchor and
// offset) or filling the stack. Bind() stores the built part in a member of
// the view, so a view never looks its own parts up by name.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/LayoutGroup.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "shell/Strings.h"

class Button;
class Image;
class InputField;
class Node;
class Toggle;

namespace Ui {

enum class Kind { Column, Row, Grid, Stack, Label, Button, Image, Toggle, TextField, Slot };

// Where a child of a stack sits: its anchor point on the parent and on
// itself (the pivot), moved by an offset.
enum class Anchor { Fill, Center, Top, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight };

// A label's text: fixed in two languages, or the same in both.
struct Caption {
  Caption() = default;
  Caption(const Phrase& p) : phrase(p), localized(true) {}  // NOLINT: a phrase is a caption
  Caption(std::string t) : literal(std::move(t)) {}          // NOLINT
  Caption(const char* t) : literal(t) {}                      // NOLINT
  Phrase phrase;
  std::string literal;
  bool localized = false;
  std::string Text() const { return localized ? phrase.Get() : literal; }
};

class Element {
 public:
  Element(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) {}

  // Size in canvas units; 0 on an axis leaves it to the parent's layout.
  Element& Size(Vec2 size) { size_ = size; return *this; }
  Element& Width(float w) { size_.x = w; return *this; }
  Element& Height(float h) { size_.y = h; return *this; }
  // Takes a share of the free room along the parent row or column.
  Element& Flex(float weight = 1) { flex_ = weight; return *this; }
  // Placement inside a stack (or any plain parent).
  Element& Place(Anchor anchor, Vec2 offset = {}) { anchor_ = anchor; offset_ = offset; placed_ = true; return *this; }
  // Lies over its parent row or column, filling it, outside the layout.
  Element& Overlay() { overlay_ = true; return *this; }
  Element& Padding(::Padding p) { padding_ = p; return *this; }
  Element& Padding(float all) { padding_ = {all, all, all, all}; return *this; }
  Element& Spacing(float s) { spacing_ = s; return *this; }
  // For grids: the cell size and the number of columns (0: as many as fit).
  Element& Cells(Vec2 cell, int columns = 0) { cell_ = cell; columns_ = columns; return *this; }
  // Text alignment for labels; child placement across the line for rows and columns.
  Element& Align(TextAnchor a) { align_ = a; aligned_ = true; return *this; }
  Element& Font(float size) { font_ = size; return *this; }
  Element& TextColor(Color c) { textColor_ = c; hasTextColor_ = true; return *this; }
  // The element's own image colour (buttons, images) or a background image
  // on a container.
  Element& Background(Color c) { color_ = c; hasColor_ = true; return *this; }
  Element& OnTap(std::function<void()> f) { onTap_ = std::move(f); return *this; }
  Element& Active(bool on) { active_ = on; return *this; }
  // Lets touches through an image or a container's background (labels
  // always do).
  Element& PassTouches(bool on = true) { passTouches_ = on; return *this; }
  // A label that never wraps (it may run past its box).
  Element& SingleLine() { singleLine_ = true; return *this; }
  // For text fields: the longest text in code points.
  Element& Limit(int codePoints) { limit_ = codePoints; return *this; }
  // A label's, button's or toggle's caption; a text field's first text.
  Element& Caption(Ui::Caption c) { caption_ = std::move(c); return *this; }
  // What a slot holds.
  Element& Content(std::function<std::unique_ptr<Node>()> build) { slotBuilder_ = std::move(build); return *this; }
  // Anything the description does not cover, run on the built node.
  Element& With(std::function<void(Node*)> f) { extras_.push_back(std::move(f)); return *this; }

  // Stores the built part: the node, or the component of that type on it
  // (Text, Button, Image, InputField, Toggle, ...).
  template <typename T>
  Element& Bind(T*& slot) {
    extras_.push_back([&slot](Node* n) { slot = Part<T>(n); });
    return *this;
  }

  Kind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  std::vector<Element> children;

 private:
  friend struct Builder;
  template <typename T>
  static T* Part(Node* n);
  static ::Text* TextPart(Node* n);

  Kind kind_;
  std::string name_;
  Ui::Caption caption_;
  Vec2 size_{0, 0};
  float flex_ = 0;
  Anchor anchor_ = Anchor::Fill;
  Vec2 offset_{0, 0};
  bool placed_ = false;
  bool overlay_ = false;
  ::Padding padding_;
  float spacing_ = 0;
  Vec2 cell_{100, 100};
  int columns_ = 0;
  TextAnchor align_ = TextAnchor::MiddleCenter;
  bool aligned_ = false;
  float font_ = 0;
  Color textColor_;
  bool hasTextColor_ = false;
  Color color_;
  bool hasColor_ = false;
  std::function<void()> onTap_;
  bool active_ = true;
  bool passTouches_ = false;
  bool singleLine_ = false;
  int limit_ = 0;
  std::function<std::unique_ptr<Node>()> slotBuilder_;
  std::vector<std::function<void(Node*)>> extras_;
};

// Containers.
Element Column(std::string name, std::vector<Element> children);
Element Row(std::string name, std::vector<Element> children);
Element Stack(std::string name, std::vector<Element> children);
// Cells of one size, filling rows left to right, the block centred.
Element Grid(std::string name, std::vector<Element> children);
// Free room along a row or column (Flex) or a fixed gap.
Element Spacer(float size = 0);
// Parts.
Element Label(std::string name, Caption text);
Element Button(std::string name, Caption caption);
Element Image(std::string name, Color color);
Element Toggle(std::string name, Caption caption);
Element TextField(std::string name, std::string initial);
// A place for a subtree built elsewhere (the playfield, a list, art).
Element Slot(std::string name, std::function<std::unique_ptr<Node>()> build);

// A detached root filling its parent, for a view or dialog template.
std::unique_ptr<Node> Root(std::string name);
// Builds `element` as a child of `parent` and returns its node; in a parent
// with a row, column or grid layout it is sized as that parent's child.
Node* Add(Node* parent, const Element& element);
// Makes `root` itself the element (its layout, background and children),
// for a root that already carries its view or dialog component.
void Fill(Node* root, const Element& element);
// A detached root filling its parent that carries a new T (set into
// `component`), for a view or dialog template:
//   PracticeView* view = nullptr;
//   auto root = Ui::Screen("Practice", view);
// (A plain pointer rather than a structured binding, so that the builder's
// lambdas may capture it in every compiler the game is built with.)
template <typename T>
std::unique_ptr<Node> Screen(std::string name, T*& component) {
  auto root = Root(std::move(name));
  component = root->template AddComponent<T>();
  return root;
}

template <typename T>
T* Element::Part(Node* n) {
  if constexpr (std::is_same_v<T, Node>) {
    return n;
  } else if constexpr (std::is_same_v<T, ::Text>) {
    return TextPart(n);
  } else {
    return n->GetComponent<T>();
  }
}

}  // namespace Ui
