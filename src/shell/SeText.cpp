/*
 * Shows a phrase either as one pulsing copy or as a row of copies that moves left and wraps round.
 * The controller measures the phrase with its own label, waits a frame, builds the copies and
 * hands each one its size, scale and x positions through SetSeText. From then on each copy drives
 * itself in Update without knowing its neighbours; the band holds together because all its copies
 * get the same two ends and the same step.
 */
#include "shell/SeText.h"

#include <algorithm>
#include <cmath>

#include "engine/Node.h"
#include "engine/Time.h"

void SeText::Awake() {
  if (!rectTransform) rectTransform = GetNode();
  if (!text) text = GetComponent<Text>();
}

// Needs rectTransform to be set already, by Awake or from outside, since it is used without a null
// check; a missing text is tolerated.
void SeText::SetSeText(Mode semode, const std::string& t, Vec2 dimensions, float magnificationRate,
                       const std::vector<float>& positions, float mDiff) {
  if (text) text->text = t;
  rectTransform->SetSizeDelta(dimensions);
  currentSeMode = semode;
  magRate = magnificationRate;
  // A loop call with fewer than three positions still switches the mode but keeps the earlier
  // ends, step and place.
  if (semode == Mode::loop && positions.size() >= 3) {
    moveDiff = mDiff;
    rectTransform->SetLocalPosition({positions[2], 0});
    endPos.x = positions[1];
    startPos.x = positions[0];
  }
}

void SeText::Update() {
  if (currentSeMode == Mode::zoom) {
    // Update runs while the pulse plays, so the flag keeps a second sequence from starting on top
    // of it; OnComplete clears it and the next Update begins a new pulse.
    if (isAnimation) return;
    isAnimation = true;
    pulse_ = Tweens::Sequence();
    // With magRate 0.75 the scale goes to 1.25 and then to 0.675, one second each way.
    pulse_.Append(Tweens::Scale(rectTransform, magRate + 0.5f, 1.0f).SetEase(Ease::InOutElastic));
    pulse_.Append(Tweens::Scale(rectTransform, magRate * 0.9f, 1.0f).SetEase(Ease::InOutElastic));
    pulse_.OnComplete([this] { isAnimation = false; });
    pulse_.SetLink(GetNode());
    return;
  }
  Vec2 p = rectTransform->LocalPosition();
  // The wrap comes before the step, so with ends -650 and 850 and a step of 8, a copy found at
  // -652 lands on 842 in this frame.
  if (p.x < endPos.x) p = startPos;
  p.x -= moveDiff;
  rectTransform->SetLocalPosition(p);
}

void SeTextController::Awake() {
  if (!rectTransform) rectTransform = GetNode();
  if (!marqueeText) marqueeText = &SeTextController::DefaultCopy;
}

void SeTextController::Show(const std::string& mySEText, SeMode mySEMode) {
  StartSequence(ChangeText(mySEText, mySEMode));
}

// The phrase is taken by value because the sequence goes on after the co_await, when a reference
// to the caller's string could be dangling.
StepSequence SeTextController::ChangeText(std::string mySEText, SeMode mySEMode) {
  // Copies from the last call go (the measuring label stays).
  for (auto& child : rectTransform->Children())
    if (child->GetComponent<SeText>()) child->Destroy();
  Vec2 size;
  if (text) {
    // The label is switched on only for measuring and goes off again at the end, so it doesn't
    // show beside the copies.
    text->GetNode()->SetActive(true);
    text->text = mySEText;
    text->wrap = false;
    size = text->PreferredSize();
  }
  currentSeMode = mySEMode;
  co_await NextFrame();

  // A width of at least 1 keeps the divisions by w below valid for an empty phrase.
  float w = std::max(size.x, 1.0f), h = size.y;
  float boxWidth = rectTransform->Size().x;
  if (mySEMode == SeMode::loop) {
    // Speed per second times the frame time gives the step per frame: 400 * 0.02 = 8.
    moveDiff = scrollSpeed * Time::deltaTime;
    // For a box of 1000 and a phrase of 300, n is 3 + 2 = 5, the left end -650 and the right end
    // -650 + 1500 = 850. At -650 a centred copy has just left the box, and at 850 it is still
    // beyond the right edge, so the jump is out of sight.
    int n = static_cast<int>(std::floor(boxWidth / w)) + 2;
    float endX = -(boxWidth + w) / 2;
    startPos = endX + w * n;
    // In the same example the copies start at 1200, 900, 600, 300 and 0, one phrase width apart,
    // which closes the band without gaps.
    for (int k = n - 1; k >= 0; --k) {
      Node* copy = rectTransform->AddChild(marqueeText());
      if (auto* se = copy->GetComponent<SeText>())
        se->SetSeText(SeMode::loop, mySEText, {w, h}, 0, {startPos, endX, w * k}, moveDiff);
    }
  } else {
    Node* copy = rectTransform->AddChild(marqueeText());
    // A phrase wider than the box gets a rate below 1, such as 600 / 800 = 0.75; a narrower one
    // stays at 1 and isn't enlarged.
    if (auto* se = copy->GetComponent<SeText>())
      se->SetSeText(SeMode::zoom, mySEText, {w, h}, std::min(boxWidth / w, 1.0f), {}, 0);
  }
  if (text) text->GetNode()->SetActive(false);
}

std::unique_ptr<Node> SeTextController::DefaultCopy() {
  auto n = std::make_unique<Node>("SeText");
  // The Text is added before SeText, so that it is already on the node when SeText::Awake looks
  // for it. Wrapping is off, as in the measurement, so the copy keeps to the measured single line.
  auto* t = n->AddComponent<Text>("", 64);
  t->wrap = false;
  t->raycastTarget = false;
  n->AddComponent<SeText>();
  return n;
}
