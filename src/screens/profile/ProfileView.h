#pragma once
// The profile screen: the nickname and the shout phrase (with its style)
// typed through the bad-word filter and saved in the player record at
// once, the character and board in use with their choice dialogs, and the
// statistics dialog.
//
//   Profile
//     Header/Back, Header/Title
//     Character/Picture, Character/Name, Character/Choose
//     NameRow/Field, NameRow/Rule, NameLabel
//     ShoutRow/Field, ShoutStyle/Zoom, ShoutStyle/Loop, Shout (the phrase shown)
//     BoardRow/Name, BoardRow/Choose
//     Stats

#include <functional>
#include <memory>
#include <string>

#include "shell/BaseView.h"
#include "shell/SeText.h"

class Button;
class Image;
class InputField;
class Node;
class Text;
class Toggle;

class ProfileView : public BaseView {
 public:
  Button* toTitleViewButton = nullptr;
  Button* changeKompanButton = nullptr;
  Button* changeBoardButton = nullptr;
  Button* statsButton = nullptr;
  Button* nameRuleButton = nullptr;
  Text* kompanNameLabel = nullptr;
  Text* boardNameLabel = nullptr;
  Text* nameLabel = nullptr;
  Text* seLabel = nullptr;
  InputField* nameInputField = nullptr;
  InputField* effectInputField = nullptr;
  SeTextController* seTextController = nullptr;
  Toggle* effectLoopToggle = nullptr;
  Toggle* effectZoomToggle = nullptr;
  Image* character = nullptr;
  Image* background = nullptr;

  // Where the back button leads (the title screen, set by the app).
  static std::function<void()> openTitle;
  static std::unique_ptr<Node> Build();
  // The launcher's profile entry: reports the choice, then opens the screen
  // (the title screen reports its own button and only changes the view).
  static void Open();

  void Initialize() override;
  bool OnBack() override;
  void Update() override;
  void OnDestroy() override;
  void UpdateNameLabel();
  // What the edit of each field does when it ends (the field's onEndEdit).
  void OnNameEdited(const std::string& typed);
  void OnPhraseEdited(const std::string& typed);

  // A typed text through the bad-word filter (as it is without a filter).
  static std::string Filter(const std::string& typed);

 private:
  void ShowCharacter();
  std::string shownIcon_;
};
