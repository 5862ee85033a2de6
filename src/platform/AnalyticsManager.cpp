/*
 * Turns game calls into named events and hands them to a replaceable sink, by default a file of
 * JSON lines. Each typed method fills an AnalyticsEvent and passes it to SendEvent, which adds the
 * user id and flattens the parameters for the sink. The user id, output path and sink are
 * process-wide, and the sink is created on first use.
 */
#include "platform/AnalyticsManager.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/DataFolder.h"
#include "engine/Time.h"
#include "platform/Dev.h"

std::string AnalyticsManager::UserId;

namespace {
std::string g_outputPath;
std::shared_ptr<AnalyticsSink> g_sink;

// The file sink takes the output path as it is at this moment; a later path reaches it only
// because SetOutputPath drops the sink.
AnalyticsSink& Sink() {
  if (!g_sink) g_sink = std::make_shared<JsonLinesAnalyticsSink>(AnalyticsManager::OutputPath());
  return *g_sink;
}

// Read as unsigned char because std::isspace is undefined for negative values, which UTF-8 bytes
// can give as plain char. An empty string counts as blank.
bool IsBlank(const std::string& s) {
  for (unsigned char c : s)
    if (!std::isspace(c)) return false;
  return true;
}
}  // namespace

// --- File sink ---------------------------------------------------------------

bool JsonLinesAnalyticsSink::CheckPrerequisites() {
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(path_).parent_path();
  // A bare file name has no parent, so there is nothing to create. A folder that already exists
  // leaves ec clear.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  if (ec) {
    Dev::LogError("Analytics: cannot create " + parent.string() + ": " + ec.message());
    return false;
  }
  return true;
}

std::string JsonLinesAnalyticsSink::Line(const std::string& eventName,
                                         const std::vector<AnalyticsParameter>& parameters,
                                         std::int64_t utcMilliseconds) {
  nlohmann::json params = nlohmann::json::object();
  // The visit keeps each value's JSON type: an integer 5 is written as 5, a real 5 as 5.0 and a
  // string in quotes.
  for (const auto& p : parameters) std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
  nlohmann::json line = {{"event", eventName}, {"parameters", params}, {"utc_ms", utcMilliseconds}};
  // Replace invalid UTF-8 rather than fail: a bad name must not lose the event.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void JsonLinesAnalyticsSink::Send(const std::string& eventName, const std::vector<AnalyticsParameter>& parameters) {
  // Opened and closed for each event, so the line has left the stream's buffer when Send returns.
  // Binary mode keeps the newline a single byte on Windows too.
  std::ofstream out(path_, std::ios::app | std::ios::binary);
  if (!out) {
    // Logged once per sink, so a path that stays unwritable does not fill the log with one error
    // per event.
    if (!reportedFailure_) Dev::LogError("Analytics: cannot append to " + path_);
    reportedFailure_ = true;
    return;
  }
  out << Line(eventName, parameters, Time::UtcNowMilliseconds()) << '\n';
}

// --- Manager -----------------------------------------------------------------

void AnalyticsManager::Initialize() {
  // For the file sink this check also creates the folder, which Send does not do, so it belongs
  // before the first event. A failure is only logged; later events still go to the sink.
  if (!Sink().CheckPrerequisites()) Dev::LogError("Analytics: the service is not available");
}

void AnalyticsManager::SendEvent(AnalyticsEvent ev) {
  // An id made only of whitespace is not attached. A known id replaces any user_id the caller put
  // in the event.
  if (!UserId.empty() && !IsBlank(UserId)) ev.customParameters[Param_UserId] = UserId;
  Sink().Send(ev.eventName, ev.CustomParameters());
}

void AnalyticsManager::SignUp(const std::string& userId) {
  // Stored before sending, so the sign-up event itself already carries the new id.
  UserId = userId;
  SendEvent(AnalyticsEvent(Event_SignUp));
}

void AnalyticsManager::Login(const std::string& userId) {
  UserId = userId;
  SendEvent(AnalyticsEvent(Event_Login));
}

void AnalyticsManager::SelectContent(const std::string& contentType, const std::string& contentId) {
  AnalyticsEvent ev(Event_SelectContent);
  ev.customParameters[Param_ContentType] = contentType;
  ev.customParameters[Param_ItemId] = contentId;
  SendEvent(std::move(ev));
}

void AnalyticsManager::EarnCoin(int amount, const std::string& coinName) {
  AnalyticsEvent ev(Event_EarnCoin);
  ev.customParameters[Param_Value] = amount;
  ev.customParameters[Param_CoinName] = coinName;
  SendEvent(std::move(ev));
}

void AnalyticsManager::SpendCoin(const std::string& itemName, int amount, const std::string& coinName) {
  AnalyticsEvent ev(Event_SpendCoin);
  ev.customParameters[Param_ItemName] = itemName;
  ev.customParameters[Param_Value] = amount;
  ev.customParameters[Param_Items] = coinName;
  SendEvent(std::move(ev));
}

void AnalyticsManager::Share(const std::string& contentType, const std::string& contentId) {
  AnalyticsEvent ev(Event_Share);
  ev.customParameters[Param_ContentType] = contentType;
  ev.customParameters[Param_ItemId] = contentId;
  SendEvent(std::move(ev));
}

void AnalyticsManager::StartStage(const std::string& stageName) {
  AnalyticsEvent ev(Event_StartStage);
  ev.customParameters[Param_LevelName] = stageName;
  SendEvent(std::move(ev));
}

void AnalyticsManager::EndStage(const std::string& stageName, const std::string& gameResult) {
  AnalyticsEvent ev(Event_EndStage);
  ev.customParameters[Param_LevelName] = stageName;
  ev.customParameters[Param_GameResult] = gameResult;
  SendEvent(std::move(ev));
}

void AnalyticsManager::LevelUp(int level) {
  AnalyticsEvent ev(Event_LevelUp);
  ev.customParameters[Param_Level] = level;
  SendEvent(std::move(ev));
}

void AnalyticsManager::PostScore(const std::string& stageName, int score) {
  AnalyticsEvent ev(Event_PostScore);
  ev.customParameters[Param_Level] = stageName;
  ev.customParameters[Param_Score] = score;
  SendEvent(std::move(ev));
}

void AnalyticsManager::UnlockAchievement(const std::string& achievementId) {
  AnalyticsEvent ev(Event_UnlockAchievement);
  ev.customParameters[Param_AchievementId] = achievementId;
  SendEvent(std::move(ev));
}

void AnalyticsManager::SetOutputPath(const std::string& path) {
  g_outputPath = path;
  // The next use builds a file sink on the new path; a sink installed through SetSink is dropped
  // as well.
  g_sink.reset();
}

std::string AnalyticsManager::OutputPath() {
  return g_outputPath.empty() ? DataFolder::Path() + "/analytics.jsonl" : g_outputPath;
}

void AnalyticsManager::SetSink(std::shared_ptr<AnalyticsSink> sink) { g_sink = std::move(sink); }

void AnalyticsManager::ResetForTests() {
  UserId.clear();
  g_outputPath.clear();
  g_sink.reset();
}
