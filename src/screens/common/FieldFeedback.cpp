/*
 * Plays one sound per field event, by a handler on the static FieldEvents::Raised that exists only
 * between OnEnable and OnDisable.
 */
#include "screens/common/FieldFeedback.h"

#include "shell/SoundEffect.h"

void FieldFeedback::OnEnable() {
  if (subscribed_) return;
  // The flag above keeps a second enable from adding another handler, which would double each
  // sound and lose the first token.
  token_ = FieldEvents::Raised += [](FieldEvent e) { Play(e); };
  subscribed_ = true;
}

void FieldFeedback::OnDisable() {
  if (!subscribed_) return;
  FieldEvents::Raised -= token_;
  subscribed_ = false;
}

void FieldFeedback::Play(FieldEvent e) {
  switch (e) {
    case FieldEvent::PickedUp: PlaySoundEffect(Const::SE::OnBeginDrag); break;
    case FieldEvent::Turned: PlaySoundEffect(Const::SE::OnRotate); break;
    case FieldEvent::Dropped: PlaySoundEffect(Const::SE::OnEndDrag); break;
    case FieldEvent::Refused: PlaySoundEffect(Const::SE::OnEndDragFailed); break;
    // The screen's controller announces a clear in its own way.
    case FieldEvent::Cleared: break;
  }
}
