#pragma once
// The character choice and the board choice, opened from the profile
// screen. Each button stores its choice in the player record at once and
// carries the mark of the choice in use; at most one mark is on in a dialog
// (the mark moves from the button that had it).

#include <memory>
#include <string>

#include "engine/Ref.h"
#include "match/CharacterID.h"
#include "playfield/Board.h"
#include "shell/BaseModal.h"

class Button;
class Image;
class Node;
class Text;

class CharacterSelectButton : public Component {
 public:
  CharacterID::ID id = CharacterID::ID::Amber;
  Text* nameLabel = nullptr;
  Button* button = nullptr;
  Image* charaImage = nullptr;
  Node* kompanMark = nullptr;
  static Ref<CharacterSelectButton> currentSelectedButton;

  // Whether the character may be offered (the event character needs the
  // record's flag).
  static bool IsAvailable(CharacterID::ID id);
  void ChangeIconID();
  void SetActiveKompanMark(bool isKompan);
  bool MarkOn() const;
  void Awake() override;
};

class BoardSelectButton : public Component {
 public:
  BoardID id = BoardID::Default;
  Text* nameLabel = nullptr;
  Button* button = nullptr;
  Node* myBoardMark = nullptr;
  static Ref<BoardSelectButton> currentSelectedButton;

  void ChangeBoardID();
  void SetActiveMyBoardMark(bool isMyBoard);
  bool MarkOn() const;
  void Awake() override;
};

// Closed by its close button only.
class CharacterSelectModal : public BaseModal {
 public:
  Button* closeButton = nullptr;
  Node* grid = nullptr;
  void Awake() override;
  static std::unique_ptr<Node> Build();
};

class BoardSelectModal : public BaseModal {
 public:
  Button* closeButton = nullptr;
  void Awake() override;
  static std::unique_ptr<Node> Build();
};

// The player's match statistics (texts from StatsTexts).
class StatsModal : public BaseModal {
 public:
  Button* closeButton = nullptr;
  Button* background = nullptr;
  Text* randomMatchLabel = nullptr;
  Text* winStreakLabel = nullptr;
  Text* triedPuzzleLabel = nullptr;
  Text* answeredPuzzleLabel = nullptr;
  Text* answeredTimeLabel = nullptr;
  Text* stageLabel = nullptr;
  Text* soloModeAnswerLabel = nullptr;
  Text* friendMatchLabel = nullptr;
  void Awake() override;
  // Fills the texts from the player's record (zeros without one).
  void Refresh();
  static std::unique_ptr<Node> Build();
};
