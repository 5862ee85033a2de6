/*
 * Gives the dialogs their behaviour. On waking, a dialog hooks handlers onto the buttons its
 * template bound, and a tap closes it unless it is already closing. Callers hand over texts and
 * callbacks through SetValue, and the callbacks wait in the finish-close handlers until the dialog
 * has gone. Missing buttons or labels are skipped.
 */
#include "shell/Modals.h"

#include "engine/DeviceInfo.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "shell/SoundEffect.h"

std::function<BaseModal*()> FirstMessageModal::userLoadingModal;

namespace {
// A button handler that closes `modal` once, and only while it is open.
void OnTapClose(Button* button, BaseModal* modal, std::function<void()> before = nullptr) {
  if (!button) return;
  button->onClick += [modal, before = std::move(before)] {
    // A second tap during the close must not run `before` or Close again.
    if (modal->IsClosing()) return;
    if (before) before();
    modal->Close();
  };
}
}  // namespace

// --- MessageModal -------------------------------------------------------------

void MessageModal::SetValue(const ModalMessage& message, std::function<void()> onClose) {
  if (headerLabel) headerLabel->text = message.Header;
  if (bodyLabel) bodyLabel->text = message.Body;
  // Copied before the move below; in the other order the field would receive a moved-from
  // function.
  onCloseFinish = onClose;
  OnFinishClose = std::move(onClose);
}

void MessageModal::Awake() { OnTapClose(closeButton, this); }

// --- ConfirmModal -------------------------------------------------------------

void ConfirmModal::SetValue(const ModalMessage& message, std::function<void()> onAccept,
                            std::function<void()> onDeny) {
  if (headerLabel) headerLabel->text = message.Header;
  if (bodyLabel) bodyLabel->text = message.Body;
  // Only stored for now. The tap handlers read these fields when a button is pressed, so SetValue
  // may follow Awake.
  onAcceptFinish = std::move(onAccept);
  onDenyFinish = std::move(onDeny);
}

void ConfirmModal::SetButtonLabelWords(const std::string& accept, const std::string& deny) {
  if (acceptButtonLabel) acceptButtonLabel->text = accept;
  if (denyButtonLabel) denyButtonLabel->text = deny;
}

void ConfirmModal::Awake() {
  if (acceptButton) {
    acceptButton->onClick += [this] {
      if (IsClosing()) return;
      // Added at the tap and before Close, so that just the chosen answer's handler runs when the
      // dialog has gone.
      AddOnFinishClose(onAcceptFinish);
      Close();
    };
  }
  if (denyButton) {
    denyButton->onClick += [this] {
      if (IsClosing()) return;
      AddOnFinishClose(onDenyFinish);
      Close();
    };
  }
}

// --- LoadingModal -------------------------------------------------------------

void LoadingModal::Update() {
  // Real time: the indicator keeps turning while game time is stopped.
  if (spinner) spinner->SetLocalRotation(spinner->LocalRotation() - 360.0f * Time::unscaledDeltaTime);
}

// --- Closable pages -----------------------------------------------------------

void ClosableModal::Awake() {
  OnTapClose(closeButton, this);
  // Shares the closing check with the close button, so whichever is tapped first wins.
  OnTapClose(background, this);
}

// --- TutorialRuleModal ----------------------------------------------------------

void TutorialRuleModal::Awake() {
  if (messageImage) {
    messageImage->sprite = DeviceInfo::IsJapanese() ? JPImage : ENImage;
    if (!messageImage->sprite) messageImage->color.a = 0;  // no picture: the caption carries it
  }
  OnTapClose(closeButton, this);
  // Played on waking, so a template's detached prototype makes no sound.
  PlaySoundEffect(Const::SE::AlertModal);
}

// --- FirstMessageModal ----------------------------------------------------------

void FirstMessageModal::SetValue(std::function<void()> onClose) {
  onCloseFinish = onClose;
  OnFinishClose = std::move(onClose);
}

void FirstMessageModal::Awake() {
  bool japanese = DeviceInfo::IsJapanese();
  if (messageImage) {
    messageImage->sprite = japanese ? JPImage : ENImage;
    if (!messageImage->sprite) messageImage->color.a = 0;  // no picture: the label carries it
  }
  // The language is read once, on waking; a later change does not reach this label.
  if (messageLabel) messageLabel->text = japanese ? JPText : ENText;
  OnTapClose(closeButton, this, [] {
    // The waiting dialog is closed before the notice. With no hook set, a null result or an
    // inactive dialog, this step is skipped and the notice still closes.
    if (!userLoadingModal) return;
    if (BaseModal* loading = userLoadingModal(); loading && loading->IsActive) loading->Close();
  });
  PlaySoundEffect(Const::SE::AlertModal);
}
