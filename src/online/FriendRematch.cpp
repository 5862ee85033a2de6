#include "online/FriendRematch.h"

#include "engine/Button.h"
#include "online/MatchEventManager.h"
#include "online/RoomManager.h"
#include "shell/ModalManager.h"
#include "shell/ModalMessage.h"
#include "shell/Modals.h"

bool FriendRematch::IsRoomIntact() { return RoomManager::InRoom() && RoomManager::GetPlayerCount() == RoomManager::maxPlayer; }

void FriendRematch::LeaveRoom() {
  // Never makes a relay client just to leave (screens without online play).
  if (RoomManager::ClientIfAny() && (RoomManager::InRoom() || RoomManager::IsConnected())) RoomManager::Disconnect();
  MatchEventManager::InitializeIsReadys();
}

bool FriendRematch::StartWaitingFriend(Component& host, double checkInterval, std::function<void()> goToTitle) {
  if (waiting_ && host_ == &host && host.IsSequenceRunning(check_)) return false;
  waiting_ = true;
  host_ = &host;
  MatchEventManager::SendIsReadyForRematch(true);
  check_ = host.StartSequence(CheckRoom(checkInterval, std::move(goToTitle)));
  if (RoomManager::GetPlayerCount() == RoomManager::maxPlayer) {
    if (auto* m = ModalManager::Open<MessageModal>()) {
      m->SetValue(ModalMessage(WaitingHeader, WaitingBody));
      // Only the player's own close withdraws: the rematch's start closes
      // every dialog too, and must not take the readiness back.
      if (m->closeButton)
        m->closeButton->onClick += [this, &host, life = host.LifeToken()] {
          if (life.expired() || !waiting_) return;
          waiting_ = false;
          MatchEventManager::SendIsReadyForRematch(false);
          host.StopSequence(check_);
        };
    }
  }
  return true;
}

StepSequence FriendRematch::CheckRoom(double checkInterval, std::function<void()> goToTitle) {
  while (IsRoomIntact()) co_await WaitSeconds(checkInterval);
  waiting_ = false;
  const bool stillInRoom = RoomManager::InRoom();
  auto* m = ModalManager::Open<MessageModal>();
  // The notice outlives nothing it calls: the screen that waited may be gone by its close.
  auto leave = [goToTitle, life = host_ ? host_->LifeToken() : std::weak_ptr<const int>()] {
    LeaveRoom();
    if (goToTitle && !life.expired()) goToTitle();
    ModalManager::CloseAll();
  };
  if (!m) {
    leave();
    co_return;
  }
  m->SetValue(ModalMessage(LostHeader, stillInRoom ? FriendLeftBody : SelfLostBody), leave);
}
