/*
 * Switches labels and node positions between Japanese and English. Awake has to run first: it
 * keeps the laid-out font size or position as the Japanese one, then applies the device language.
 * Update flips each component's own flag on a toggle press.
 */
#include "shell/Localize.h"

#include "engine/DeviceInfo.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "platform/AppManager.h"

bool LanguageToggleRequested() {
  return AppManager::DevelopmentAidsShown() && Input::GetKeyDown(Key::C);
}

void LocalizeText::Awake() {
  if (!text) text = GetComponent<Text>();
  if (!text) return;
  defaultFontSize = static_cast<int>(text->fontSize);
  isJapanese = DeviceInfo::IsJapanese();
  UpdateText(isJapanese);
}

void LocalizeText::UpdateText(bool japanese) {
  if (!text) return;
  // With text_jp empty, Japanese falls through to text_en; only showing text_jp restores the
  // default size.
  if (japanese && !text_jp.empty()) {
    text->text = text_jp;
    text->fontSize = static_cast<float>(defaultFontSize);
  } else if (!text_en.empty()) {
    text->text = text_en;
    if (isFontSizeChange) text->fontSize = static_cast<float>(overrideFontSize);
  }
}

void LocalizeText::Update() {
  if (!LanguageToggleRequested()) return;
  isJapanese = !isJapanese;
  UpdateText(isJapanese);
}

void LocalizePosition::Awake() {
  defaultPosition = GetNode()->LocalPosition();
  isJapanese = DeviceInfo::IsJapanese();
  UpdatePosition(isJapanese);
}

void LocalizePosition::UpdatePosition(bool japanese) {
  GetNode()->SetLocalPosition(japanese ? defaultPosition : overridePosition);
}

void LocalizePosition::Update() {
  if (!LanguageToggleRequested()) return;
  isJapanese = !isJapanese;
  UpdatePosition(isJapanese);
}
