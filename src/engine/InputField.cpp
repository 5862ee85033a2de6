/*
 * Turns text events into an edited string, shown together with the unfinished IME composition.
 * Every change to the text passes through SetText, which filters, cuts, redraws and then notifies.
 * Focus and the engine's selection are kept in step both ways: activating selects the node, and
 * losing the selection or being disabled ends the edit.
 */
#include "engine/InputField.h"

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Node.h"

namespace {
std::string CutToCodePoints(const std::string& s, int limit) {
  if (limit <= 0) return s;
  std::size_t i = 0;
  for (int n = 0; n < limit && i < s.size(); ++n) NextCodePoint(s, i);
  return s.substr(0, i);
}
}  // namespace

void InputField::Start() { Refresh(); }

void InputField::SetText(const std::string& text) {
  // Filtering comes first so that dropped characters don't count toward the limit.
  std::string cut = CutToCodePoints(Filter(text), characterLimit);
  if (cut == text_) {
    // Still redraw: OnTextInput may have just cleared a composition that is on screen while the
    // filter dropped the new text.
    Refresh();
    return;
  }
  text_ = cut;
  Refresh();
  onValueChanged.Invoke(text_);
}

std::string InputField::Filter(const std::string& utf8) const {
  if (contentType == ContentType::Standard) {
    std::string out;
    for (char c : utf8)
      if (c != '\n' && c != '\r') out += c;
    return out;
  }
  std::string out;
  for (char c : utf8) {
    bool digit = c >= '0' && c <= '9';
    bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // A minus counts only before any kept character: "-5" stays, "5-3" becomes "53".
    if (digit || (contentType == ContentType::Alphanumeric && alpha) ||
        (contentType == ContentType::IntegerNumber && c == '-' && out.empty()))
      out += c;
  }
  return out;
}

void InputField::Refresh() {
  if (textComponent) textComponent->text = text_ + composition_;
  if (placeholder) placeholder->SetEnabled(text_.empty() && composition_.empty());
}

void InputField::ActivateInputField() {
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  if (Engine* e = Engine::Current(); e && e->Events().CurrentSelected() != GetNode()) {
    e->Events().SetSelected(GetNode());
    return;  // OnSelect continues
  }
  if (focused_) return;
  focused_ = true;
  if (Engine* e = Engine::Current()) {
    Node* n = GetNode();
    Rect r = n->GetRect();
    Vec2 a = n->LocalToWorld(r.Min()), b = n->LocalToWorld(r.Max());
    e->GetBackend().StartTextInput({a.x, a.y, b.x - a.x, b.y - a.y});
  }
  onSelect.Invoke();
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared first, because dropping the selection below may come back through OnDeselect, which
  // then returns at once, so onEndEdit runs once.
  focused_ = false;
  composition_.clear();
  Refresh();
  if (Engine* e = Engine::Current()) {
    e->GetBackend().StopTextInput();
    if (e->Events().CurrentSelected() == GetNode()) e->Events().SetSelected(nullptr);
  }
  onEndEdit.Invoke(text_);
}

void InputField::OnSelect(PointerEventData&) { ActivateInputField(); }
void InputField::OnDeselect() { DeactivateInputField(); }
void InputField::OnDisable() { DeactivateInputField(); }

void InputField::OnTextInput(const std::string& utf8) {
  if (!focused_) return;
  composition_.clear();
  SetText(text_ + utf8);
}

void InputField::OnTextEditing(const std::string& composition) {
  if (!focused_) return;
  composition_ = composition;
  Refresh();
}

void InputField::OnKeyDown(int key) {
  if (!focused_) return;
  if (key == static_cast<int>(Key::Backspace) && composition_.empty() && !text_.empty()) {
    // Steps back over UTF-8 continuation bytes: for "aé" (61 C3 A9) i goes from 2 to 1 and "a"
    // remains.
    std::size_t i = text_.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
    SetText(text_.substr(0, i));
  } else if (key == static_cast<int>(Key::Return) || key == static_cast<int>(Key::Escape)) {
    DeactivateInputField();
  }
}
