#pragma once
// A one-line text entry. A tap selects it (text entry and the IME start);
// typed text is appended up to characterLimit code points (0: no limit);
// Backspace removes the last code point; Return, or a tap elsewhere, ends
// the edit and runs onEndEdit with the text. The shown text goes to
// textComponent, or placeholder's node is shown while the text is empty.

#include <string>

#include "engine/Button.h"
#include "engine/Text.h"

class InputField : public Selectable, public ISelectHandler, public IDeselectHandler, public ITextEntryHandler {
 public:
  enum class ContentType { Standard, IntegerNumber, Alphanumeric };
  Text* textComponent = nullptr;
  Graphic* placeholder = nullptr;
  int characterLimit = 0;
  ContentType contentType = ContentType::Standard;
  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;
  Event<> onSelect;

  const std::string& GetText() const { return text_; }
  // Sets the text (cut to the limit) and runs onValueChanged if it changed.
  void SetText(const std::string& text);
  bool IsFocused() const { return focused_; }
  // Starts editing as a tap would.
  void ActivateInputField();
  void DeactivateInputField();

  void OnSelect(PointerEventData& e) override;
  void OnDeselect() override;
  void OnTextInput(const std::string& utf8) override;
  void OnTextEditing(const std::string& composition) override;
  void OnKeyDown(int key) override;
  void Start() override;
  void OnDisable() override;

 private:
  std::string Filter(const std::string& utf8) const;
  void Refresh();
  std::string text_;
  std::string composition_;
  bool focused_ = false;
};
