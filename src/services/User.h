#pragma once
// The player's record on the user service, and the opponent's. The device
// keeps only the record's id ("{0}-UserIDSaveKey", per environment) and the
// token headers ("{0}-ServiceTokens"); every change is made on the local
// copy, sent whole, and the answer replaces it.

#include <functional>
#include <optional>
#include <string>

#include "engine/Event.h"
#include "services/Rating.h"
#include "services/Stats.h"

class User {
 public:
  // The id's key of earlier builds, shared by every environment; the id now
  // lives under StoredIDKey().
  static constexpr const char* UserIDSaveKey = "UserIDSaveKey";
  static constexpr const char* local_icon_id = "local_icon_id";
  static constexpr const char* DefaultNickname = "ななし";
  static constexpr const char* DefaultSEText = "ゴゴゴゴ";

  std::string id;
  std::string nickname = DefaultNickname;
  std::string icon_id;
  int level = 1;
  int exp = 0;
  ::Rating rating;
  ::Stats stats;
  std::string salt;
  int seMode = 0;
  std::string seText = DefaultSEText;
  int rank = 0;
  int boardID = 0;
  bool isCVMember = false;

  template <typename M>
  void MapFields(M& m) {
    m("id", id);
    m("nickname", nickname);
    m("icon_id", icon_id);
    m("level", level);
    m("exp", exp);
    m("rating", rating);
    m("stats", stats);
    m("salt", salt);
    m("seMode", seMode);
    m("seText", seText);
    m("rank", rank);
    m("boardID", boardID);
    m("isCVMember", isCVMember);
  }

  const std::string& ID() const { return id; }
  const std::string& Nickname() const { return nickname; }
  const std::string& Icon_id() const { return icon_id; }
  int Level() const { return level; }
  int Exp() const { return exp; }
  const ::Rating& Rating() const { return rating; }
  const ::Stats& Stats() const { return stats; }
  int SEMode() const { return seMode; }
  const std::string& SEText() const { return seText; }
  int Rank() const { return rank; }
  int BoardID() const { return boardID; }
  bool IsCVMember() const { return isCVMember; }

  // --- Static state -------------------------------------------------------
  static std::optional<User> Self;
  static std::optional<User> CurrentOpponentUser;
  // Run whenever the service answered with the player's record.
  static Event<const User&> OnUpdatedSelf;
  // Run once after the next successful update, then cleared.
  static std::function<void()> OnUpdatedSelfDisposable;
  // Analytics: a record was created / the player signed in (with the id).
  static Event<const std::string&> OnSignUp;
  static Event<const std::string&> OnLogin;
  // The interrupted-match notice, run when the start-up record arrived.
  static std::function<void()> interruptedMatchNotice;

  // --- Requests -----------------------------------------------------------
  static void Create();
  static void Get(const std::string& id, std::function<void(const User&)> onFinish);
  static void Update(std::function<void()> onFinish = {});
  // Update for a match's result: the record is kept on the device until the
  // service acknowledged it, and sent again at the next start when the
  // service's copy still lacks it (fewer matches counted).
  static void UpdateMatchRecord(std::function<void()> onFinish = {});
  // A match result still waiting for its acknowledgement (none: nullopt).
  static std::optional<User> PendingMatchRecord();

  // --- Record operations --------------------------------------------------
  static void Initialize();
  static void GetSelf(std::function<void(const User&)> onFinish);
  // The start-up continuation: reports the login and closes the loading dialog.
  static void OnFinish(const User& user);
  // The stored id of this environment's record (empty: none yet). An id
  // under the earlier shared key is carried over when this environment's
  // stored tokens were issued for it.
  static std::string StoredID();
  // "{0}-UserIDSaveKey" for the app's environment.
  static std::string StoredIDKey();

  static void UpdateNickname(const std::string& nickname);
  static void UpdateIconID(const std::string& ID);
  static void UpdateBoardID(int id);
  static void UpdateSEMode(int seMode);
  static void UpdateSEText(const std::string& seText);
  static void UpdateSoloModeProgress(const SoloModeProgress& soloModeProgress);
  static void UpdateHasGotCharacter_kestrel();
  static void UpdateExp(int exp);
  static void UpdateLevel();
  // Sets the level directly (debug dialog); ignored in Production.
  static void UpdateLevel(int level);
  static void UpdateRating(int rating);
  // Adds the match's EXP, recomputes the level, moves the rating by the
  // result, then sends the record.
  static void UpdateStatus(int exp, bool isWin);
  static void SetCurrentOpponentUser(std::optional<User> user);
  static void SetCurrentOpponentUser(const std::string& nickname, const std::string& icon_id, int level, int winStreak,
                                     int seMode, const std::string& seText);

  static constexpr const char* GetErrorText = "データを取得できませんでした。\nこれを閉じると再接続します。";
  static constexpr const char* UpdateErrorText = "データを更新できませんでした。\nこれを閉じると再接続します。";

  static void ResetForTests();

 private:
  static void OnCreateFailed();
  // The service's copy of the player's record arrived: a kept match result
  // it lacks goes out again.
  static void ResumePendingMatchRecord();
};

// The envelope of every answer of the user service.
struct ReceiveData {
  User user;
  template <typename M>
  void MapFields(M& m) {
    m("user", user);
  }
};
