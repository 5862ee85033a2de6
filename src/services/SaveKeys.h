#pragma once
// Every stored-settings key of the game. The environment-named ones carry
// the app's environment so that Develop, Staging and Production builds keep
// separate values on one device.

#include <string>

namespace Const::SaveKeys {

// "{0}-Stats": the local profile (JSON of PlayerStats).
std::string Stats();
// "{0}-IsReviewed": the store review request was made.
std::string IsReviewed();
// "{0}-MatchComplete": only its presence is checked.
std::string MatchComplete();
// "Production-AudioVolume" in every environment: one volume per device.
std::string AudioVolume();
// "{0}-IsVibrate".
std::string IsVibrate();
// "{0}-ServiceTokens": the token headers the user service issued (JSON
// object of "access-token", "client", "uid"), so a restart keeps ownership
// of the record.
std::string ServiceTokens();
// "{0}-UserIDSaveKey": the player record's id. Kept per environment like
// the tokens: each environment's service has its own records, and an id
// without its tokens is refused when it is updated.
std::string UserID();

// "{0}-PendingMatchRecord": the record a match ending sent, kept until the
// service acknowledged it (JSON of User), so that quitting the app while it
// is on its way loses no result.
std::string PendingMatchRecord();

// Fills "{0}" of a key format with the environment's name.
std::string WithEnvironment(const std::string& format);

// The id's key before ids were kept per environment (read once to carry an
// id over, never written).
inline constexpr const char* UserIDSaveKey = "UserIDSaveKey";
inline constexpr const char* LocalIconId = "local_icon_id";
inline constexpr const char* UnExpectedFinishKey = "unExpectedFinishKey";
inline constexpr const char* FirstTimeUnExpectedFinishKey = "firstTimeUnExpectedFinishKey";
inline constexpr const char* IsTutorialFinished = "isTutorialFinished";
inline constexpr const char* KestrelTryCount = "KestrelTryCount";
inline constexpr const char* NewTry = "NewTry";
inline constexpr const char* ChallengeSeasonKey = "ChallengeSeasonKeyE";
inline constexpr const char* InterstitialReserve = "interstitialReserve";
inline constexpr const char* ChallengeTime = "challengeTime";

}  // namespace Const::SaveKeys
