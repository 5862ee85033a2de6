#pragma once
// Animates the change from one view to the next. A full-screen cover above
// the views fades in over the closing view and out over the opening one and
// blocks touches from the start of a close until the next view has opened.
// A transition kind adds its own move or scale of the view, joined to the
// cover fade. Kinds are member functions told apart by a marker argument:
//
//   ViewManager::ChangeView<TitleView>(&ViewTransition::SlideToRight);
//   transition->OpenStart(view, &ViewTransition::SlideToFront);

#include <functional>

#include "engine/Component.h"
#include "engine/Graphic.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Tween.h"
#include "shell/IView.h"

class ViewTransition : public Component {
 public:
  struct Open {};
  struct Close {};
  using OpenKind = void (ViewTransition::*)(Tween& sequence, IView* view, Open);
  using CloseKind = void (ViewTransition::*)(Tween& sequence, IView* view, Close);

  // The cover; its alpha and touch blocking are animated.
  AlphaGroup* fadeImage = nullptr;
  static constexpr float duration = 0.3f;
  Vec2 smallScale{0.8f, 0.8f};
  Vec2 largeScale{1.2f, 1.2f};
  Vec2 hidePositionOffset{60, 0};

  // Reveals a view that has just been built and initialised.
  void OpenStart(IView* view, OpenKind transitionType = &ViewTransition::DiffuseAndContract);
  // Hides `view`; runs its OnFinishClose, then onFinish, at the end.
  void CloseStart(IView* view, CloseKind transitionType, std::function<void()> onFinish);

  // The view opened last (the one the close kinds animate).
  Node* Body() const { return body.Get(); }

  void DiffuseAndContract(Tween& sequence, IView* view, Open);
  void DiffuseAndContract(Tween& sequence, IView* view, Close);
  void NomalsFade(Tween& sequence, IView* view, Open);
  void NomalsFade(Tween& sequence, IView* view, Close);
  void SlideToLeft(Tween& sequence, IView* view, Open);
  void SlideToLeft(Tween& sequence, IView* view, Close);
  void SlideToRight(Tween& sequence, IView* view, Open);
  void SlideToRight(Tween& sequence, IView* view, Close);
  void SlideToFront(Tween& sequence, IView* view, Open);
  void SlideToFront(Tween& sequence, IView* view, Close);
  void SlideToBack(Tween& sequence, IView* view, Open);
  void SlideToBack(Tween& sequence, IView* view, Close);

 private:
  StepSequence OpenRoutine(Ref<Component> viewRef, IView* view, OpenKind kind);
  Ref<Node> body;
};
