#pragma once
// Waiting for a friend's rematch in the same room (the result screen, and
// the main screen after a friend review): this device says it is ready, a
// "待機中" dialog waits for the friend (closing it withdraws), and the room
// is watched; when it no longer holds both players the "接続切れ" notice
// sends the player to the title. The rematch itself starts from the match
// events once both are ready.

#include <functional>

#include "engine/Component.h"
#include "engine/StepSequence.h"

class FriendRematch {
 public:
  static constexpr const char* WaitingHeader = "待機中";
  static constexpr const char* WaitingBody = "フレンドの準備を待っています。";
  static constexpr const char* LostHeader = "接続切れ";
  static constexpr const char* FriendLeftBody = "フレンドの接続が切れました。\nタイトルへ戻ります。";
  static constexpr const char* SelfLostBody = "接続が切れました。\nタイトルへ戻ります。";

  // The room still holds this device and its friend.
  static bool IsRoomIntact();

  // Ready sent, the room watched every `checkInterval` seconds by a sequence
  // of `host`, the waiting dialog when the friend is there. `goToTitle`
  // changes to the title once the notice of a broken room was closed (after
  // disconnecting and clearing both rematch flags). Returns false (and does
  // nothing) while a wait of this host is still running.
  bool StartWaitingFriend(Component& host, double checkInterval, std::function<void()> goToTitle);
  bool IsWaiting() const { return waiting_; }

  // Leaving the room for good: disconnect (when in a room) and clear both
  // rematch flags.
  static void LeaveRoom();

 private:
  StepSequence CheckRoom(double checkInterval, std::function<void()> goToTitle);
  bool waiting_ = false;
  SequenceHandle check_{};
  Component* host_ = nullptr;
};
