#pragma once
// The general-purpose dialogs. Their templates (ModalTemplates.h) set the
// fields; each wires its buttons when it wakes.

#include <functional>
#include <memory>
#include <string>

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Ref.h"
#include "engine/Text.h"
#include "shell/BaseModal.h"
#include "shell/ModalMessage.h"

// A title, a text and one close button.
class MessageModal : public BaseModal {
 public:
  Text* headerLabel = nullptr;
  Text* bodyLabel = nullptr;
  Button* closeButton = nullptr;
  std::function<void()> onCloseFinish;

  // Shows the texts; onCloseFinish replaces whatever OnFinishClose held.
  void SetValue(const ModalMessage& message, std::function<void()> onCloseFinish = nullptr);
  void Awake() override;
};

// A question with two buttons; the chosen button's handler runs after the
// dialog has disappeared (after OnFinishClose handlers set before).
class ConfirmModal : public BaseModal {
 public:
  Text* headerLabel = nullptr;
  Text* bodyLabel = nullptr;
  Text* acceptButtonLabel = nullptr;
  Text* denyButtonLabel = nullptr;
  Button* acceptButton = nullptr;
  Button* denyButton = nullptr;
  std::function<void()> onAcceptFinish;
  std::function<void()> onDenyFinish;

  void SetValue(const ModalMessage& message, std::function<void()> onAcceptFinish,
                std::function<void()> onDenyFinish = nullptr);
  void SetButtonLabelWords(const std::string& accept, const std::string& deny);
  void Awake() override;
};

// A waiting indicator; closed by the code that opened it.
class LoadingModal : public BaseModal {
 public:
  Node* spinner = nullptr;
  void Update() override;
};

// Closed by its close button or by a tap on the backdrop.
class ClosableModal : public BaseModal {
 public:
  Button* closeButton = nullptr;
  Button* background = nullptr;
  void Awake() override;
};

class SimpleModal : public ClosableModal {};
class FAQModal : public ClosableModal {};
class LicenseModal : public ClosableModal {};
class PrivacyModal : public ClosableModal {};
class TermsOfServiceModal : public ClosableModal {};

// The tutorial's rules: a picture in the device language (JPImage or
// ENImage, from the resources "Tutorial/Rule/JP" and "Tutorial/Rule/EN")
// with a caption in words under it.
class TutorialRuleModal : public BaseModal {
 public:
  Button* closeButton = nullptr;
  Image* messageImage = nullptr;
  std::shared_ptr<const Sprite> JPImage;
  std::shared_ptr<const Sprite> ENImage;
  Text* captionLabel = nullptr;
  void Awake() override;
};

// A notice shown in the device language (opened by the tutorial). The
// picture is JPImage or ENImage when those sprites exist; the label shows
// the same notice as text.
class FirstMessageModal : public BaseModal {
 public:
  Text* headerLabel = nullptr;
  Button* closeButton = nullptr;
  Image* messageImage = nullptr;
  std::shared_ptr<const Sprite> JPImage;
  std::shared_ptr<const Sprite> ENImage;
  Text* messageLabel = nullptr;
  std::string JPText;
  std::string ENText;
  std::function<void()> onCloseFinish;

  // The user record's waiting dialog, closed first by the close button when
  // it is open (set by the user record).
  static std::function<BaseModal*()> userLoadingModal;

  // onCloseFinish runs when the notice has closed (replaces OnFinishClose).
  void SetValue(std::function<void()> onCloseFinish);
  void Awake() override;
};
