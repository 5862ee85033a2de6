#pragma once
// The settings dialog: the player's user ID and the app version, the
// tutorial replay, the information pages, the contact mail and the maker's
// social account (addresses from the configuration, opened with the
// system's handler), and in Develop builds the debug dialog.

#include <functional>
#include <memory>
#include <string>

#include "shell/BaseModal.h"

class Button;
class InputField;
class Node;
class Text;
class Toggle;

class ConfigModal : public BaseModal {
 public:
  Button* closeButton = nullptr;
  Button* background = nullptr;
  Button* tutorialButton = nullptr;
  Button* termsOfServiceButton = nullptr;
  Button* privacyButton = nullptr;
  Button* licenseButton = nullptr;
  Button* faqButton = nullptr;
  Button* contactButton = nullptr;
  Button* twitterButton = nullptr;
  Button* debugButton = nullptr;
  Text* idLabel = nullptr;
  Text* versionLabel = nullptr;

  // Starts the tutorial even when it was played before (set by the app:
  // Tutorial.PlayTutorial(false)).
  static std::function<void()> playTutorial;
  // The app's product name in the contact mail's subject.
  static constexpr const char* ProductName = "BRICK FIELD";

  static std::unique_ptr<Node> Build();
  // The title screen's settings button.
  static ConfigModal* Open();
  void Awake() override;

  // The contact mail: "mailto:" + address + escaped subject and body.
  static std::string ContactMailURL();
  // Escapes everything but unreserved characters (for mail links).
  static std::string Escape(const std::string& text);
};

// Development builds only (opened in Develop): the stage count override of
// the stage select screen and the player's experience and level.
class DebugModal : public BaseModal {
 public:
  // The stage select's override, kept with the solo records it overrides.
  static bool& openStageCountMode;
  static int& openStageCount;

  Button* closeButton = nullptr;
  Toggle* stageModeToggle = nullptr;
  Text* stageModeLabel = nullptr;
  InputField* stageCountField = nullptr;
  InputField* expField = nullptr;
  InputField* levelField = nullptr;

  static std::unique_ptr<Node> Build();
  void Awake() override;
  // A whole number, or nothing.
  static bool ReadWholeNumber(const std::string& text, int& out);
  static void ResetForTests();
};
