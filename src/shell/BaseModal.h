#pragma once
// Base of every dialog. Open: after 0.1 s the panel ("Body") fades in and
// grows from closeSize to full size while the backdrop ("Background") fades
// in, 0.2 s, the whole eased in-quad. Close: the reverse over 0.2 s, then the
// dialog is destroyed, leaves the open list, and OnFinishClose runs.

#include <functional>

#include "engine/Button.h"
#include "engine/Component.h"
#include "engine/Graphic.h"
#include "engine/Math.h"
#include "engine/Tween.h"

class BaseModal : public Component {
 public:
  std::function<void()> OnStartOpen;
  std::function<void()> OnFinishOpen;
  std::function<void()> OnStartClose;
  std::function<void()> OnFinishClose;
  // True from the end of the open animation until Close().
  bool IsActive = false;

  static constexpr float duration = 0.2f;
  Vec2 closeSize{0.9f, 0.9f};
  Node* body = nullptr;
  AlphaGroup* bodyCanvasGroup = nullptr;
  AlphaGroup* backgroundCanvasGroup = nullptr;
  Tween currentSequence;

  // Adds a handler after those already on OnFinishClose.
  void AddOnFinishClose(std::function<void()> handler);

  // Pressed by the back action (Escape, a phone's back button); set by the
  // template to the dialog's close or cancel button.
  Button* backButton = nullptr;
  // The back action while this is the newest dialog: presses backButton
  // when it has one. A dialog without one (a waiting spinner) keeps the
  // back action from reaching the screen below. Always true.
  virtual bool OnBack();

  // Prepares the panel and starts the open animation.
  virtual void Init();
  // Starts the close animation; nothing when it has already started.
  virtual void Close();
  // Close() has been called. The dialogs' own buttons ignore taps from then
  // on, so a double tap cannot run the closing handlers twice.
  bool IsClosing() const { return closing_; }

  void OnDestroy() override;

 private:
  void Prepare();
  void FinishRunning();
  bool closing_ = false;
};
