/*
 * Runs the matchmaking dialogs from the title to the start of a match. MatchingDialogs sets the
 * game mode and opens a dialog; the dialog connects through RoomManager, and a full room triggers
 * the exchange of puzzles and records before the dialogs close. The random dialog checks time,
 * network and connection every frame and can fall back to a bot, with isClosing letting just one
 * outcome through. The friend dialog passes its room number to a second dialog, whose closing
 * gives the room up unless it has filled. Both matching dialogs subscribe to OnRoomFull in Awake
 * and must unsubscribe in OnDestroy, because the handlers capture this.
 */
#include "screens/matching/MatchingModals.h"

#include <algorithm>
#include <cctype>

#include "engine/Debug.h"
#include "engine/Node.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "match/bot/BotMatchStart.h"
#include "match/core/GameMode.h"
#include "online/MatchEventManager.h"
#include "online/RoomManager.h"
#include "platform/Reachability.h"
#include "services/User.h"
#include "services/Version.h"
#include "shell/ModalManager.h"
#include "shell/ModalMessage.h"
#include "shell/Modals.h"
#include "shell/ScreenBuilder.h"
#include "shell/Theme.h"

namespace MatchingDialogs {
// Called without a check for an empty function, so a replacement must be callable; an empty one
// would throw. The two hooks below may stay unset, as they are tested before use.
std::function<bool()> hasNetwork = [] { return Reachability::IsReachable(); };
std::function<void(const std::string&, const std::string&)> share;
std::function<void()> changeToMainView;
}  // namespace MatchingDialogs

namespace {

const Theme& T() { return Theme::Current(); }

void ShowMessage(const std::string& header, const std::string& body, std::function<void()> onClose = nullptr) {
  // If the dialog can't be opened, the text is dropped and onClose does not run.
  if (auto* m = ModalManager::Open<MessageModal>()) m->SetValue(ModalMessage(header, body), std::move(onClose));
}

// changeToMainView is looked up when the callback runs, not here, so the hook in force at that
// moment is the one used.
void StartBotMatch(BotLevel level) {
  BotMatchStart::StartBotMatch(level, [] {
    if (MatchingDialogs::changeToMainView) MatchingDialogs::changeToMainView();
  });
}

// Room full, on both devices: the master deals the puzzles, both send
// their record.
void StartMatchInRoom() {
  // One side alone deals, or the two devices would each send a package of their own.
  if (RoomManager::IsMasterClient()) MatchEventManager::SendPuzzlePackage();
  MatchEventManager::SendUserInfo();
}

bool IsBlank(const std::string& s) {
  // An empty string counts as blank, since all_of holds when there is nothing to test. The
  // unsigned char parameter matters: isspace is undefined for negative values, which the bytes of
  // UTF-8 text can be where char is signed.
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

// --- RandomMatchingModal ----------------------------------------------------

void RandomMatchingModal::Awake() {
  // Drops the opponent of an earlier match before a new room can fill.
  User::SetCurrentOpponentUser(std::nullopt);
  if (closeButton)
    closeButton->onClick += [this] {
      if (IsClosing()) return;
      // Set before Disconnect, so that Update does not report the dropped connection as an error
      // and OnRoomFull ignores a room that fills at this moment.
      isClosing = true;
      RoomManager::Disconnect();
      Close();
    };
  // Sets the flag for closes that don't come through the button handler too.
  OnStartClose = [this] { isClosing = true; };
  roomFullToken_ = RoomManager::OnRoomFull += [this] { OnRoomFull(); };
}

void RandomMatchingModal::OnDestroy() {
  // The handler holds this; left subscribed, it would be called on a destroyed dialog.
  RoomManager::OnRoomFull -= roomFullToken_;
  BaseModal::OnDestroy();
}

void RandomMatchingModal::Init() {
  BaseModal::Init();
  timeLimit = Random::Range(minTimeLimit, maxTimeLimit);
  // A missing user is treated like one with no matches and takes the bot branch.
  if (User::Self && User::Self->stats.matchCount > 0) {
    // Without any network there is nothing to connect to: the first frame says so.
    if (RoomManager::IsConnected() || !MatchingDialogs::hasNetwork()) return;
    // Keeps Update from showing "Disconnected" while the connection is still being made. If
    // connecting fails the flag is cleared, and the next Update finds no connection and reports
    // it.
    isConnecting = true;
    StartSequence(RoomManager::Connect([this] {
      isConnecting = false;
      JoinOrCreateRoom();
    }, [this] { isConnecting = false; }));
  } else {
    // A first match always meets a very weak bot.
    isConnecting = true;
    // Nothing connects in this branch; isConnecting stays set through the wait so that Update does
    // not complain about the missing connection. At 2.5 s the wait normally ends well before the
    // time limit of at least 10 s, so the fallback in Update does not come first.
    StartSequence(Delay(FirstMatchDelay, [this] {
      isConnecting = false;
      // The dialog may have been cancelled during the wait, and then no bot match must start.
      if (isClosing) return;
      isClosing = true;
      StartBotMatch(BotLevel::veryWeek);
      Close();
    }));
  }
}

void RandomMatchingModal::JoinOrCreateRoom() {
  // Without a user the search uses level 1. The level is read now and copied into the delayed
  // action.
  const int level = User::Self ? User::Self->level : 1;
  StartSequence(Delay(Random::Range(0.5f, 1.5f), [this, level] {
    // Checked after the wait of 0.5 to 1.5 s, in which the player may have cancelled.
    if (!isClosing) RoomManager::JoinRandomRoom(level);
  }));
}

// Both parameters are taken by value because this is a coroutine: its frame keeps the copies
// through the wait, whereas a reference to the caller's temporary lambda would dangle by the time
// action runs.
StepSequence RandomMatchingModal::Delay(double time, std::function<void()> action) {
  co_await WaitSeconds(time);
  if (action) action();
}

void RandomMatchingModal::Update() {
  elapsedTime += Time::deltaTime;
  // Time counts from the first frame of the dialog, connecting included. With a limit of 11.2, the
  // first frame past 11.2 s leaves the room and starts the bot match. The return keeps that frame
  // from going on to the error checks, which would see the connection just dropped.
  if (elapsedTime > timeLimit && !isClosing) {
    RoomManager::Disconnect();
    isClosing = true;
    StartBotMatch(BotMatchStart::ChooseBotLevel());
    Close();
    return;
  }
  // No network at all is the truer message when the relay is gone too.
  if (!isClosing && !MatchingDialogs::hasNetwork()) {
    RoomManager::Disconnect();
    ShowMessage("ERROR", "No internet connection found");
    CloseOnce();
  } else if (!isConnecting && !RoomManager::IsConnected() && !isClosing) {
    // Reached when the device has a network but no connection to the relay, and none is being
    // made. CloseOnce sets the flag that keeps the message from opening again next frame.
    ShowMessage("ERROR", "Disconnected");
    CloseOnce();
  }
}

void RandomMatchingModal::CloseOnce() {
  if (isClosing) return;
  isClosing = true;
  Close();
}

void RandomMatchingModal::OnRoomFull() {
  // A room that fills after a cancel or timeout is ignored; otherwise an online match could start
  // beside the bot match.
  if (isClosing) return;
  StartMatchInRoom();
  CloseOnce();
}

// --- FriendMatchModal -------------------------------------------------------

void FriendMatchModal::Awake() {
  User::SetCurrentOpponentUser(std::nullopt);
  roomFullToken_ = RoomManager::OnRoomFull += [this] { OnRoomFull(); };
}

void FriendMatchModal::Start() {
  if (createRoomButton) createRoomButton->onClick += [this] { CreateRoom(); };
  if (enterRoomButton) enterRoomButton->onClick += [this] { EnterRoom(); };
  if (closeButton)
    closeButton->onClick += [this] {
      if (!IsClosing()) Close();
    };
}

void FriendMatchModal::OnDestroy() {
  RoomManager::OnRoomFull -= roomFullToken_;
  BaseModal::OnDestroy();
}

void FriendMatchModal::CreateRoom() {
  // IsConnecting stops a second tap during the first attempt. A missing network needs no message
  // here, since Update shows one.
  if (RoomManager::IsConnected() || RoomManager::IsConnecting() || !MatchingDialogs::hasNetwork()) return;
  isConnecting = true;
  ModalManager::Open<LoadingModal>();
  // The callback below belongs to another dialog and may run after this one is gone. The weak
  // token lets it find that out before it touches any member.
  std::weak_ptr<const int> life = LifeToken();
  StartSequence(RoomManager::Connect(
      [this, life] {
        auto* created = ModalManager::Open<FriendMatchCreatedRoomModal>();
        std::string number = RoomManager::CreateFriendRoom();
        if (created)
          created->SetValue(number, [this, life] {
            // The token is tested first, so isConnecting is not read on a destroyed dialog. If it
            // is still set, nobody has joined and the room is given up.
            if (life.expired() || !isConnecting) return;
            RoomManager::Disconnect();
            isConnecting = false;
          });
        ModalManager::Close<LoadingModal>();
      },
      [this] {
        isConnecting = false;
        ModalManager::Close<LoadingModal>();
        ShowMessage("ERROR", "Disconnected");
      }));
}

void FriendMatchModal::EnterRoom() {
  if (RoomManager::IsConnected() || RoomManager::IsConnecting() || !MatchingDialogs::hasNetwork()) return;
  const std::string typed = inputField ? inputField->GetText() : std::string();
  // Blank input is refused silently. Text such as " 123" passes and keeps its space.
  if (typed.empty() || IsBlank(typed)) return;
  isConnecting = true;
  ModalManager::Open<LoadingModal>();
  // Joined exactly as typed.
  StartSequence(RoomManager::Connect([typed] { RoomManager::JoinRoom(typed); },
                                     [this] {
                                       isConnecting = false;
                                       ModalManager::Close<LoadingModal>();
                                       ShowMessage("ERROR", "Disconnected");
                                     }));
}

void FriendMatchModal::Update() {
  if (!isNoInternetConnection && !MatchingDialogs::hasNetwork()) {
    // Never reset, so the message opens once per dialog and not every frame. Closing the message
    // closes all dialogs.
    isNoInternetConnection = true;
    ShowMessage("Error", "No Internet Connection", [] { ModalManager::CloseAll(); });
  }
}

void FriendMatchModal::OnRoomFull() {
  // Must come before CloseAll. That also closes the room number dialog, whose callback disconnects
  // while isConnecting is set and would cut off the match that has just begun.
  isConnecting = false;
  StartMatchInRoom();
  ModalManager::CloseAll();
}

// --- FriendMatchCreatedRoomModal --------------------------------------------

std::string FriendMatchCreatedRoomModal::ShareText(const std::string& number, const std::string& storeLink) {
  return std::string("‥・━━━━━━・\n #BRICKFIELD\nフレンドマッチ\n・━━━━━━・‥\n\nルーム番号\n『") + number +
         "』\n\nLet's Play！ #ブリフィ\n" + storeLink;
}

void FriendMatchCreatedRoomModal::Start() {
  if (cancelButton)
    cancelButton->onClick += [this] {
      if (!IsClosing()) Close();
    };
  if (shareButton)
    shareButton->onClick += [this] {
      // Built at the tap, so it carries the number SetValue has stored by then.
      std::string text = ShareText(roomNumber, Version::GetStoreURL());
      if (MatchingDialogs::share) {
        MatchingDialogs::share(ShareSubject, text);
      } else {
        Debug::Log(std::string(ShareSubject) + "\n" + text);
      }
    };
}

void FriendMatchCreatedRoomModal::SetValue(const std::string& number, std::function<void()> onCloseFinish) {
  // Kept beside the label because the share button builds its text from this copy.
  roomNumber = number;
  if (roomNumberLabel) roomNumberLabel->SetText(number);
  AddOnFinishClose(std::move(onCloseFinish));
}

// --- Templates --------------------------------------------------------------

namespace {

// The common shell of all three dialogs: a dimmed backdrop with a centred column on it. A change
// of size or padding here shows in each of them.
Ui::Element Frame(std::vector<Ui::Element> content) {
  const auto& s = T().space;
  return Ui::Stack("", {
      Ui::Image("Background", T().color.dim),
      Ui::Column("Body", std::move(content)).Size(T().size.messageDialog).Place(Ui::Anchor::Center)
          .Background(T().color.paper).Padding({s.dialogEdge, s.dialogEdge, s.dialogTop, s.dialogEdge})
          .Spacing(T().space.buttons),
  });
}

Ui::Element Header(const char* text) {
  return Ui::Label("Header", text).Font(T().font.title).Height(T().size.dialogHeaderHeight);
}

// Takes the dialog's own pointer by reference so that Bind can fill it in. The callers must have
// run Ui::Screen first, as m is null until then.
Ui::Element DialogButton(const char* name, const char* caption, Button*& bound) {
  return Ui::Button(name, caption).Size(T().size.dialogButton).Bind(bound);
}

std::unique_ptr<Node> BuildRandom() {
  RandomMatchingModal* m = nullptr;
  auto root = Ui::Screen("RandomMatchingModal", m);
  Ui::Fill(root.get(), Frame({
      Header("Random Match"),
      Ui::Label("BodyText", "対戦相手を探しています…").Flex(),
      DialogButton("CloseButton", "Cancel", m->closeButton),
  }));
  // Only valid after the tree is built; before that closeButton is still null.
  m->backButton = m->closeButton;
  return root;
}

std::unique_ptr<Node> BuildFriend() {
  FriendMatchModal* m = nullptr;
  auto root = Ui::Screen("FriendMatchModal", m);
  Ui::Fill(root.get(), Frame({
      Header("Friend Match"),
      DialogButton("CreateRoomButton", "Create room", m->createRoomButton),
      Ui::TextField("RoomNumberField", "").Limit(16).Height(T().size.dialogButton.y).Bind(m->inputField),
      DialogButton("EnterRoomButton", "Enter room", m->enterRoomButton),
      DialogButton("CloseButton", "Close", m->closeButton).Background(T().color.muted),
  }));
  m->backButton = m->closeButton;
  return root;
}

std::unique_ptr<Node> BuildCreated() {
  FriendMatchCreatedRoomModal* m = nullptr;
  auto root = Ui::Screen("FriendMatchCreatedRoomModal", m);
  Ui::Fill(root.get(), Frame({
      Header("Room Number"),
      Ui::Label("RoomNumber", "").Font(T().font.title).Flex().Bind(m->roomNumberLabel),
      Ui::Label("Waiting", "フレンドの入室を待っています").Height(T().size.dialogHeaderHeight),
      Ui::Row("Buttons", {
          Ui::Spacer(),
          DialogButton("ShareButton", "Share", m->shareButton),
          DialogButton("CancelButton", "Cancel", m->cancelButton).Background(T().color.muted),
          Ui::Spacer(),
      }).Height(T().size.dialogButton.y).Spacing(T().space.section),
  }));
  m->backButton = m->cancelButton;
  return root;
}

}  // namespace

std::vector<NodeTemplate> MatchingDialogs::Templates() {
  // The names repeat those the builders give their root nodes, so a rename has to touch both.
  return {NodeTemplate("RandomMatchingModal", &BuildRandom), NodeTemplate("FriendMatchModal", &BuildFriend),
          NodeTemplate("FriendMatchCreatedRoomModal", &BuildCreated)};
}

void MatchingDialogs::OpenRandomMatch() {
  // Set before opening, so that whatever the dialog starts already finds the new mode.
  GameMode::ChangeGameMode(GameMode::Mode::RandomMatchMode);
  ModalManager::Open<RandomMatchingModal>();
}

void MatchingDialogs::OpenFriendMatch() {
  GameMode::ChangeGameMode(GameMode::Mode::FriendMatchMode);
  ModalManager::Open<FriendMatchModal>();
}
