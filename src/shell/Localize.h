#pragma once
// Fixed labels and positions in two languages, chosen when the element is
// created from the device language: Japanese for a Japanese system, English
// otherwise. Outside Production the C key flips every one of them (a
// development aid).

#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Text.h"

class LocalizeText : public Component {
 public:
  Text* text = nullptr;
  bool isJapanese = true;
  std::string text_jp;
  std::string text_en;
  bool isFontSizeChange = false;
  int defaultFontSize = 0;
  int overrideFontSize = 0;

  // An empty text for the chosen language leaves the label as it is.
  void UpdateText(bool japanese);
  void Awake() override;
  void Update() override;
};

class LocalizePosition : public Component {
 public:
  bool isJapanese = true;
  Vec2 defaultPosition;
  Vec2 overridePosition;

  void UpdatePosition(bool japanese);
  void Awake() override;
  void Update() override;
};

// Whether the development language toggle was pressed this frame.
bool LanguageToggleRequested();
