/*
 * Walks a tree of Element values and creates a node for each, with its components, depth first.
 * Add derives the parent's kind from its layout component and calls Build, which creates the node,
 * lets Place size it for that parent and hands it to Make; Make adds the components and calls
 * Build again for the children. Fill enters at Make, so the root keeps the placement it already
 * has. Callbacks stored by Bind and With run last on each node, when its components and children
 * exist.
 */
#include "shell/ScreenBuilder.h"

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Node.h"
#include "engine/Toggle.h"
#include "shell/Localize.h"
#include "shell/Theme.h"

namespace Ui {
namespace {

Vec2 AnchorPoint(Anchor a) {
  switch (a) {
    case Anchor::Top: return {0.5f, 1};
    case Anchor::Bottom: return {0.5f, 0};
    case Anchor::Left: return {0, 0.5f};
    case Anchor::Right: return {1, 0.5f};
    case Anchor::TopLeft: return {0, 1};
    case Anchor::TopRight: return {1, 1};
    case Anchor::BottomLeft: return {0, 0};
    case Anchor::BottomRight: return {1, 0};
    case Anchor::Fill:
    case Anchor::Center: break;
  }
  return {0.5f, 0.5f};
}

::Text* MakeText(Node* n, const Caption& caption, float font, Color color, TextAnchor align) {
  auto* t = n->AddComponent<::Text>(caption.Text(), font);
  t->color = color;
  t->alignment = align;
  // Text takes no touches, so a tap on a button's caption lands on the button's image.
  t->raycastTarget = false;
  // Only a two-language caption gets the component that holds both versions; a literal stays as it
  // is.
  if (caption.localized) {
    auto* l = n->AddComponent<LocalizeText>();
    l->text = t;
    l->text_jp = caption.phrase.jp;
    l->text_en = caption.phrase.en;
  }
  return t;
}

}  // namespace

::Text* Element::TextPart(Node* n) {
  // A label carries its text on its own node, while buttons and toggles keep it on a child that
  // Make names "Label". Renaming that child there would leave a bound Text null.
  if (auto* t = n->GetComponent<::Text>()) return t;
  if (Node* label = n->Find("Label")) return label->GetComponent<::Text>();
  return nullptr;
}

Element Column(std::string name, std::vector<Element> children) {
  Element e(Kind::Column, std::move(name));
  e.children = std::move(children);
  return e;
}

Element Row(std::string name, std::vector<Element> children) {
  Element e(Kind::Row, std::move(name));
  e.children = std::move(children);
  return e;
}

Element Grid(std::string name, std::vector<Element> children) {
  Element e(Kind::Grid, std::move(name));
  e.children = std::move(children);
  return e;
}

Element Stack(std::string name, std::vector<Element> children) {
  Element e(Kind::Stack, std::move(name));
  e.children = std::move(children);
  return e;
}

Element Spacer(float size) {
  Element e(Kind::Stack, "Spacer");
  // Both axes are set, so the same gap works in a row and in a column.
  if (size > 0) return e.Size({size, size});
  return e.Flex();
}

Element Label(std::string name, Caption text) {
  return Element(Kind::Label, std::move(name)).Caption(std::move(text));
}

Element Button(std::string name, Caption caption) {
  return Element(Kind::Button, std::move(name)).Caption(std::move(caption));
}

Element Image(std::string name, Color color) { return Element(Kind::Image, std::move(name)).Background(color); }

Element Toggle(std::string name, Caption caption) {
  return Element(Kind::Toggle, std::move(name)).Caption(std::move(caption));
}

Element TextField(std::string name, std::string initial) {
  return Element(Kind::TextField, std::move(name)).Caption(std::move(initial));
}

Element Slot(std::string name, std::function<std::unique_ptr<Node>()> build) {
  return Element(Kind::Slot, std::move(name)).Content(std::move(build));
}

std::unique_ptr<Node> Root(std::string name) {
  auto root = std::make_unique<Node>(std::move(name));
  root->Stretch();
  return root;
}

namespace {
// Sizes and places a freshly built node for the kind of parent it is in.
void Place(Node* n, Kind parentKind, Vec2 size, float flex, bool placed, bool overlay, Anchor anchor, Vec2 offset) {
  // An overlay stays a child of the row or column, but its LayoutElement takes it out of the line.
  // From here on it is placed as a stack's child would be.
  if (overlay && (parentKind == Kind::Row || parentKind == Kind::Column)) {
    n->AddComponent<LayoutElement>()->ignoreLayout = true;
    parentKind = Kind::Stack;
  }
  if (parentKind == Kind::Row || parentKind == Kind::Column) {
    auto* le = n->AddComponent<LayoutElement>();
    le->flexibleWeight = flex;
    // A size of {0, 80} keeps its height of 80 in a row, since y is the cross axis there; in a
    // column the cross axis is x, so the same element spans the full width.
    le->fillCross = parentKind == Kind::Row ? size.y <= 0 : size.x <= 0;
    n->SetSizeDelta(size);
    return;
  }
  if (!placed && size.x <= 0 && size.y <= 0) anchor = Anchor::Fill;
  // An element without Place() still has the default anchor Fill, so in a stack its size takes
  // effect only once another anchor is named.
  if (anchor == Anchor::Fill) {
    n->Stretch();
    n->SetAnchoredPosition(offset);
    return;
  }
  // The same point serves as anchor and pivot, so the offset is measured from matching corners or
  // edges: TopRight with {-20, -20} leaves a gap of 20 to the top and to the right.
  Vec2 p = AnchorPoint(anchor);
  n->SetAnchors(p, p);
  n->SetPivot(p);
  n->SetSizeDelta(size);
  n->SetAnchoredPosition(offset);
}

}  // namespace

struct Builder {
  static Node* Build(Node* parent, const Element& e, Kind parentKind);
  static void Make(Node* n, const Element& e);
};

// A parent built elsewhere is a row, column or grid when it carries that layout.
Node* Add(Node* parent, const Element& e) {
  // A parent without a layout component counts as a stack, so the element's anchor and offset
  // apply.
  Kind kind = Kind::Stack;
  if (parent->GetComponent<HorizontalLayout>()) kind = Kind::Row;
  if (parent->GetComponent<VerticalLayout>()) kind = Kind::Column;
  if (parent->GetComponent<GridLayout>()) kind = Kind::Grid;
  return Builder::Build(parent, e, kind);
}

// The element's size, flex, anchor and name have no effect here, because Place and Build are
// skipped.
void Fill(Node* root, const Element& e) { Builder::Make(root, e); }

Node* Builder::Build(Node* parent, const Element& e, Kind parentKind) {
  Node* n = nullptr;
  if (e.kind() == Kind::Slot) {
    // The subtree's own root becomes the child, with no wrapper around it. A slot without a
    // builder gets an empty node, and a slot with a name overrides the name the subtree came with.
    n = parent->AddChild(e.slotBuilder_ ? e.slotBuilder_() : std::make_unique<Node>(e.name()));
    if (!e.name().empty()) n->SetName(e.name());
  } else {
    n = parent->CreateChild(e.name());
  }
  Place(n, parentKind, e.size_, e.flex_, e.placed_, e.overlay_, e.anchor_, e.offset_);
  Make(n, e);
  return n;
}

void Builder::Make(Node* n, const Element& e) {
  // Theme values are read while building and copied into the components; they serve wherever the
  // element sets no font size or colour of its own.
  const Theme& theme = Theme::Current();

  switch (e.kind()) {
    case Kind::Column: {
      auto* layout = n->AddComponent<VerticalLayout>();
      layout->spacing = e.spacing_;
      layout->padding = e.padding_;
      // aligned_ tells a chosen alignment from the field's default, because the fallback differs
      // by kind: upper centre for columns, middle left for rows, centre for labels.
      layout->childAlignment = e.aligned_ ? e.align_ : TextAnchor::UpperCenter;
      break;
    }
    case Kind::Row: {
      auto* layout = n->AddComponent<HorizontalLayout>();
      layout->spacing = e.spacing_;
      layout->padding = e.padding_;
      layout->childAlignment = e.aligned_ ? e.align_ : TextAnchor::MiddleLeft;
      break;
    }
    case Kind::Grid: {
      auto* layout = n->AddComponent<GridLayout>();
      layout->cellSize = e.cell_;
      layout->spacing = {e.spacing_, e.spacing_};
      layout->padding = e.padding_;
      layout->centerHorizontally = true;
      // With 0 columns the constraint is left as the layout component has it by default.
      if (e.columns_ > 0) {
        layout->constraint = GridLayout::Constraint::FixedColumnCount;
        layout->constraintCount = e.columns_;
      }
      break;
    }
    case Kind::Label:
      MakeText(n, e.caption_, e.font_ > 0 ? e.font_ : theme.font.body,
               e.hasTextColor_ ? e.textColor_ : theme.color.ink, e.aligned_ ? e.align_ : TextAnchor::MiddleCenter)
          ->wrap = !e.singleLine_;
      break;
    case Kind::Button: {
      // The leading :: is needed: inside this namespace Image, Button and Toggle name the
      // functions that make elements, which hide the engine's classes.
      auto* image = n->AddComponent<::Image>();
      image->color = e.hasColor_ ? e.color_ : theme.color.accent;
      auto* button = n->AddComponent<::Button>();
      button->targetGraphic = image;
      if (e.onTap_) button->onClick += e.onTap_;
      Node* label = n->CreateChild("Label");
      label->Stretch();
      MakeText(label, e.caption_, e.font_ > 0 ? e.font_ : theme.font.button,
               e.hasTextColor_ ? e.textColor_ : theme.color.white, TextAnchor::MiddleCenter);
      break;
    }
    case Kind::Image: {
      auto* image = n->AddComponent<::Image>();
      // Needs no fallback, since the Image function sets a colour through Background.
      image->color = e.color_;
      image->raycastTarget = !e.passTouches_;
      break;
    }
    case Kind::Toggle: {
      auto* image = n->AddComponent<::Image>();
      image->color = e.hasColor_ ? e.color_ : theme.color.white;
      auto* toggle = n->AddComponent<::Toggle>();
      toggle->targetGraphic = image;
      Node* check = n->CreateChild("Checkmark");
      check->Stretch();
      auto* mark = check->AddComponent<::Image>();
      mark->color = theme.color.accent;
      // The mark covers the whole toggle, so it must let touches through to the image below.
      mark->raycastTarget = false;
      toggle->graphic = mark;
      Node* label = n->CreateChild("Label");
      label->Stretch();
      MakeText(label, e.caption_, e.font_ > 0 ? e.font_ : theme.font.body,
               e.hasTextColor_ ? e.textColor_ : theme.color.ink, TextAnchor::MiddleCenter);
      // Runs on switching on as well as off, as the new value is dropped. The callback is copied
      // because the element may be gone by the time of the tap.
      if (e.onTap_) toggle->onValueChanged += [f = e.onTap_](bool) { f(); };
      break;
    }
    case Kind::TextField: {
      auto* image = n->AddComponent<::Image>();
      image->color = e.hasColor_ ? e.color_ : theme.color.white;
      Node* textNode = n->CreateChild("Text");
      textNode->Stretch();
      ::Text* shown = MakeText(textNode, e.caption_, e.font_ > 0 ? e.font_ : theme.font.body,
                               e.hasTextColor_ ? e.textColor_ : theme.color.ink, TextAnchor::MiddleCenter);
      auto* field = n->AddComponent<InputField>();
      field->textComponent = shown;
      field->characterLimit = e.limit_;
      // Set after the text component and the limit are in place. The literal is enough, since
      // TextField makes its caption from a plain string.
      field->SetText(e.caption_.literal);
      break;
    }
    case Kind::Stack:
    case Kind::Slot:
      break;
  }
  if (e.hasColor_ && (e.kind() == Kind::Column || e.kind() == Kind::Row || e.kind() == Kind::Grid || e.kind() == Kind::Stack)) {
    // A panel takes the touches that land on it, so they do not reach what
    // lies behind (a dialog's backdrop), unless it lets them through.
    auto* image = n->AddComponent<::Image>();
    image->color = e.color_;
    image->raycastTarget = !e.passTouches_;
  }
  // The element's own kind goes down as the parent kind, which decides how Place treats each
  // child.
  for (const Element& child : e.children) Build(n, child, e.kind());
  if (!e.active_) n->SetActive(false);
  // Comes after the children and the active flag, so a callback sees the finished subtree and can
  // still change its active state. Children's callbacks run before their parent's.
  for (const auto& extra : e.extras_) extra(n);
}

}  // namespace Ui
