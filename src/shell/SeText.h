#pragma once
// Each player's short phrase in the match countdown, pulsing (zoom) or
// scrolling as an endless band (loop).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Text.h"
#include "engine/Tween.h"

class SeTextController;

// One shown copy of the phrase.
class SeText : public Component {
 public:
  enum class Mode { zoom = 0, loop = 1 };
  Node* rectTransform = nullptr;
  Text* text = nullptr;
  Vec2 startPos, endPos;
  float moveDiff = 0;
  float magRate = 1;
  Mode currentSeMode = Mode::zoom;
  bool isAnimation = false;

  // positions: [startPos.x, endPos.x, x of this copy] (loop only).
  void SetSeText(Mode semode, const std::string& t, Vec2 dimensions, float magnificationRate,
                 const std::vector<float>& positions, float mDiff);
  void Awake() override;
  void Update() override;
  void OnDestroy() override { pulse_.Kill(); }

 private:
  Tween pulse_;
};

class SeTextController : public Component {
 public:
  using SeMode = SeText::Mode;
  Node* rectTransform = nullptr;  // the box; its own node when not set
  // Builds one copy (a node carrying SeText and its Text).
  std::function<std::unique_ptr<Node>()> marqueeText;
  Text* text = nullptr;  // measures the phrase
  SeMode currentSeMode = SeMode::zoom;
  float scrollSpeed = 400;
  float moveDiff = 0;
  float startPos = 0;

  SeMode CurrentSeMode() const { return currentSeMode; }
  // Replaces the shown copies with the phrase in the given style (a step
  // sequence: the copies appear one frame later).
  StepSequence ChangeText(std::string mySEText, SeMode mySEMode);
  // Starts ChangeText on this component.
  void Show(const std::string& mySEText, SeMode mySEMode);

  void Awake() override;
  // A copy builder in the shell's style.
  static std::unique_ptr<Node> DefaultCopy();
};
