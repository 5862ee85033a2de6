#pragma once
// Named events with parameters for the analytics service. All names are
// fixed here; callers pass values only. Once the player's id is known it is
// attached to every event as "user_id".
//
// On the desktop the service is a file: one JSON object per line,
// {"event": name, "parameters": {...}, "utc_ms": time}, appended to
// <data folder>/analytics.jsonl (SetOutputPath changes it).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/AnalyticsEvent.h"

// Where events go.
class AnalyticsSink {
 public:
  virtual ~AnalyticsSink() = default;
  // Checks what the sink needs (folder, file); false when it cannot work.
  virtual bool CheckPrerequisites() { return true; }
  virtual void Send(const std::string& eventName, const std::vector<AnalyticsParameter>& parameters) = 0;
};

class JsonLinesAnalyticsSink : public AnalyticsSink {
 public:
  explicit JsonLinesAnalyticsSink(std::string path) : path_(std::move(path)) {}
  const std::string& Path() const { return path_; }
  bool CheckPrerequisites() override;
  void Send(const std::string& eventName, const std::vector<AnalyticsParameter>& parameters) override;
  // One event as its JSON line (no newline).
  static std::string Line(const std::string& eventName, const std::vector<AnalyticsParameter>& parameters,
                          std::int64_t utcMilliseconds);

 private:
  std::string path_;
  bool reportedFailure_ = false;
};

class AnalyticsManager_Const {
 public:
  static constexpr const char* Type_RandomMatch = "random_match";
  static constexpr const char* ID_RandomMatch = "random_match";
  static constexpr const char* Type_Challenge = "challenge";
  static constexpr const char* ID_Challenge = "challenge";
  static constexpr const char* Type_FriendMatch = "friend_match";
  static constexpr const char* ID_FriendMatch = "friend_match";
  static constexpr const char* Type_Ranking = "ranking";
  static constexpr const char* ID_Ranking = "ranking";
  static constexpr const char* Type_Profile = "profile";
  static constexpr const char* ID_Profile = "profile";
};

class AnalyticsManager {
 public:
  static constexpr const char* Event_SignUp = "sign_up";
  static constexpr const char* Event_Login = "login";
  static constexpr const char* Event_SelectContent = "select_content";
  static constexpr const char* Event_EarnCoin = "earn_virtual_currency";
  static constexpr const char* Event_SpendCoin = "spend_virtual_currency";
  static constexpr const char* Event_Share = "share";
  static constexpr const char* Event_StartStage = "level_start";
  static constexpr const char* Event_EndStage = "level_end";
  static constexpr const char* Event_LevelUp = "level_up";
  static constexpr const char* Event_PostScore = "post_score";
  static constexpr const char* Event_UnlockAchievement = "unlock_achievement";

  static constexpr const char* Param_UserId = "user_id";
  static constexpr const char* Param_ContentType = "content_type";
  static constexpr const char* Param_ItemId = "item_id";
  static constexpr const char* Param_Items = "items";
  static constexpr const char* Param_ItemName = "item_name";
  static constexpr const char* Param_Value = "value";
  static constexpr const char* Param_CoinName = "virtual_currency_name";
  static constexpr const char* Param_LevelName = "level_name";
  static constexpr const char* Param_GameResult = "success";
  static constexpr const char* Param_Level = "level";
  static constexpr const char* Param_Score = "score";
  static constexpr const char* Param_AchievementId = "achievement_id";

  // Empty until sign-up or login.
  static std::string UserId;

  static void Initialize();
  static void SignUp(const std::string& userId);
  static void Login(const std::string& userId);
  static void SelectContent(const std::string& contentType, const std::string& contentId);
  static void EarnCoin(int amount, const std::string& coinName);
  static void SpendCoin(const std::string& itemName, int amount, const std::string& coinName);
  static void Share(const std::string& contentType, const std::string& contentId);
  static void StartStage(const std::string& stageName);
  static void EndStage(const std::string& stageName, const std::string& gameResult);
  static void LevelUp(int level);
  static void PostScore(const std::string& stageName, int score);
  static void UnlockAchievement(const std::string& achievementId);

  // Adds "user_id" when known, then hands the event to the sink.
  static void SendEvent(AnalyticsEvent ev);

  // The file the default sink appends to (default <data folder>/analytics.jsonl).
  static void SetOutputPath(const std::string& path);
  static std::string OutputPath();
  // Replaces the sink (null: the file sink again).
  static void SetSink(std::shared_ptr<AnalyticsSink> sink);
  static void ResetForTests();
};
