/*
 * Creates a named child under the given parent, adds and colours its component, and returns that
 * component; the node is reached through GetNode. MakeButton is put together from Box and Label.
 */
#include "ui/Widgets.h"

namespace Widgets {

Image* Panel(Node* parent, const std::string& name, Color color) {
  Node* n = parent->CreateChild(name);
  n->Stretch();
  auto* img = n->AddComponent<Image>();
  img->color = color;
  return img;
}

Image* Box(Node* parent, const std::string& name, Vec2 size, Vec2 position, Color color) {
  Node* n = parent->CreateChild(name);
  n->SetSizeDelta(size);
  n->SetAnchoredPosition(position);
  auto* img = n->AddComponent<Image>();
  img->color = color;
  return img;
}

Text* Label(Node* parent, const std::string& name, const std::string& text, float fontSize, Vec2 size,
            Vec2 position, Color color, TextAnchor alignment) {
  Node* n = parent->CreateChild(name);
  n->SetSizeDelta(size);
  n->SetAnchoredPosition(position);
  auto* t = n->AddComponent<Text>(text, fontSize);
  t->color = color;
  t->alignment = alignment;
  // Keeps the text from catching taps meant for a button beneath it.
  t->raycastTarget = false;
  return t;
}

Button* MakeButton(Node* parent, const std::string& name, const std::string& caption, Vec2 size, Vec2 position,
                   Color color, Color textColor, float fontSize) {
  Image* img = Box(parent, name, size, position, color);
  auto* button = img->GetNode()->AddComponent<Button>();
  button->targetGraphic = img;
  Text* label = Label(img->GetNode(), "Label", caption, fontSize, size, {0, 0}, textColor);
  // Replaces the fixed size, so the caption keeps filling a button that is resized later.
  label->GetNode()->Stretch();
  return button;
}

}  // namespace Widgets
