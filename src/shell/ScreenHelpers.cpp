/*
 * Drives small moving or reacting parts of the screens, each acting on nodes it is given or on its
 * own node. TapEffect and ScrollingBackground work from the frame update. BackgroundSpeedControl
 * forwards a speed to one background through a static pointer set in Awake, so Apply does nothing
 * before that. The input highlight and the animation relay act only when an event calls them.
 */
#include "shell/ScreenHelpers.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Time.h"

// --- TapEffect ------------------------------------------------------------------

void TapEffect::Awake() {
  if (!canvasRect && Engine::Current()) canvasRect = Engine::Current()->Root();
  if (!particleRect) particleRect = particleSystem;
  if (particleSystem) particleSystem->SetLocalScale(0);
}

void TapEffect::Update() {
  if (!Input::GetMouseButtonDown(0)) return;
  if (canvasRect && particleRect) {
    Vec2 local = canvasRect->WorldToLocal(Input::mousePosition());
    // A canvas scaled to zero can turn the conversion into infinity or NaN; the ripple then keeps
    // its last position.
    if (std::isfinite(local.x) && std::isfinite(local.y)) particleRect->SetAnchoredPosition(local);
  }
  Play();
}

void TapEffect::Play() {
  if (!particleSystem) return;
  // A quick second tap would otherwise leave two sequences changing the same scale and alpha.
  ripple_.Kill();
  particleSystem->SetLocalScale(0.3f);
  auto* group = particleSystem->GetOrAddComponent<AlphaGroup>();
  group->alpha = 0.6f;
  group->blocksRaycasts = false;
  ripple_ = Tweens::Sequence();
  ripple_.Append(Tweens::Scale(particleSystem, 1.2f, 0.35f));
  ripple_.Join(Tweens::Fade(group, 0, 0.35f));
  ripple_.SetUpdate(true);
}

// --- Touch filter -----------------------------------------------------------------

bool IgnoreUiRaycastWhenInactive::IsRaycastLocationValid(Vec2) const {
  return GetNode() && GetNode()->ActiveInHierarchy();
}

// --- Background -------------------------------------------------------------------

void ScrollingBackground::Update() {
  const float tile = GetNode()->Size().x;
  // fmod by zero gives NaN, which would stay in offset_ for good.
  if (tile <= 0) return;
  // Jumping back a whole tile is invisible because the copies are alike: with a tile of 1000,
  // offset 998 plus 5 becomes 3.
  offset_ = std::fmod(offset_ + speed * patternWidth * Time::deltaTime, tile);
  float i = 0;
  for (auto& child : GetNode()->Children()) {
    child->SetAnchorMin({0, 0});
    child->SetAnchorMax({0, 1});
    child->SetPivot({0, 0.5f});
    child->SetSizeDelta({tile, 0});
    child->SetAnchoredPosition({-offset_ + i * tile, 0});
    i += 1;
  }
}

BackgroundSpeedControl* BackgroundSpeedControl::I = nullptr;

void BackgroundSpeedControl::Awake() { I = this; }
void BackgroundSpeedControl::OnDestroy() {
  // A newer instance may already have registered itself; its pointer must survive this one's end.
  if (I == this) I = nullptr;
}

void BackgroundSpeedControl::UpdateSpeed(float speed) {
  if (material) material->speed = speed;
}

void BackgroundSpeedControl::Apply(float speed) {
  if (I) I->UpdateSpeed(speed);
}

// --- Input field highlight -----------------------------------------------------------

void InputFieldSkin::Awake() {
  if (shadow) shadow->SetActive(false);
  if (auto* field = GetComponent<InputField>()) {
    field->onEndEdit += [this](const std::string&) {
      if (shadow) shadow->SetActive(false);
    };
    field->onSelect += [this] {
      PointerEventData none;
      OnSelect(none);
    };
  }
}

void InputFieldSkin::OnSelect(PointerEventData&) {
  if (shadow) shadow->SetActive(true);
}

// --- Animation end ---------------------------------------------------------------------

void AnimationEventHandler::EventCall() {
  if (onFinish) onFinish();
}
