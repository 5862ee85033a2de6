#pragma once
// The notice that the event character has joined the player's characters,
// shown after a won match against the event bot.

#include <functional>
#include <memory>
#include <string>

#include "engine/Button.h"
#include "engine/Text.h"
#include "shell/BaseModal.h"

class RareBotModal : public BaseModal {
 public:
  Button* startButton = nullptr;
  Text* headerLabel = nullptr;
  Text* bodyLabel = nullptr;
  Text* buttonLabel = nullptr;

  // The three texts and what runs once the dialog has closed.
  void SetValue(const std::string& header, const std::string& body, const std::string& button,
                std::function<void()> unityAction);
  void Awake() override;

  static std::unique_ptr<Node> Build();
};
