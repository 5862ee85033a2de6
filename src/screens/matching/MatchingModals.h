#pragma once
// The dialogs from the title into an online match.
//
//   RandomMatchingModal          looks for a player of the same level band for
//                                10 to 13 s, then hands over to a bot match (a
//                                first-ever match: a very weak bot after 2.5 s)
//   FriendMatchModal             makes a friend room or joins one by number
//   FriendMatchCreatedRoomModal  the room number, share and cancel
//
// When the room is full the master sends the puzzles and both send their
// record; the match screen opens from the match events.

#include <functional>
#include <string>
#include <vector>

#include "engine/Button.h"
#include "engine/InputField.h"
#include "engine/Text.h"
#include "shell/BaseModal.h"
#include "shell/NodeTemplate.h"

class RandomMatchingModal : public BaseModal {
 public:
  static constexpr float minTimeLimit = 10.0f;
  static constexpr float maxTimeLimit = 13.0f;
  static constexpr double FirstMatchDelay = 2.5;

  Button* closeButton = nullptr;
  bool isConnecting = false;
  bool isClosing = false;
  float elapsedTime = 0;
  float timeLimit = minTimeLimit;

  void Awake() override;
  void Init() override;
  void Update() override;
  void OnDestroy() override;

  void JoinOrCreateRoom();
  StepSequence Delay(double time, std::function<void()> action);

 private:
  void OnRoomFull();
  void CloseOnce();
  std::size_t roomFullToken_ = 0;
};

class FriendMatchModal : public BaseModal {
 public:
  Button* createRoomButton = nullptr;
  Button* enterRoomButton = nullptr;
  Button* closeButton = nullptr;
  InputField* inputField = nullptr;
  bool isConnecting = false;
  bool isNoInternetConnection = false;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void CreateRoom();
  void EnterRoom();

 private:
  void OnRoomFull();
  std::size_t roomFullToken_ = 0;
};

class FriendMatchCreatedRoomModal : public BaseModal {
 public:
  static constexpr const char* ShareSubject = "Invitation for BRICK FIELD";

  Text* roomNumberLabel = nullptr;
  Button* shareButton = nullptr;
  Button* cancelButton = nullptr;
  std::string roomNumber;

  void Start() override;
  void SetValue(const std::string& roomNumber, std::function<void()> onCloseFinish);
  // The invitation: the three parts around the number, then the store link.
  static std::string ShareText(const std::string& roomNumber, const std::string& storeLink);
};

namespace MatchingDialogs {
// Whether the device has any network connection (the platform's
// reachability unless replaced).
extern std::function<bool()> hasNetwork;
// Opens the platform's share sheet; unset, the text goes to the log.
extern std::function<void(const std::string& subject, const std::string& text)> share;
// Where the match view and the bot match open (set by the app).
extern std::function<void()> changeToMainView;

std::vector<NodeTemplate> Templates();
// What the title's random and friend match buttons do: the mode, then the dialog.
void OpenRandomMatch();
void OpenFriendMatch();
}  // namespace MatchingDialogs
