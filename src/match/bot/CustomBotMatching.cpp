/*
 * Builds the Kestrel bot and draws whether a try meets it. The stored NewTry flag allows one draw
 * per try: IsKestrelMatch clears it when it draws, and UpdateKestrelTryCount sets it again and
 * raises the stored count. The higher the count, the better the chance, up to certainty. A win
 * runs the bot's hook that has User record the character, and once the player has it
 * IsKestrelMatch answers false.
 */
#include "match/bot/CustomBotMatching.h"

#include <algorithm>

#include "engine/Debug.h"
#include "engine/Random.h"
#include "engine/StoredSettings.h"
#include "match/Progress.h"
#include "services/SaveData.h"
#include "services/SaveKeys.h"
#include "services/User.h"

CustomBotMatching::RareBotPresenter CustomBotMatching::showRareBotModal;

CustomBot::CustomBot(CharacterID::ID id_, BotLevel botLevel_, const std::string& nickname_, int level_, int winStreak_,
                     int seMode_, const std::string& seText_, std::function<void()> onMatchFinished_,
                     std::function<void()> onResultShowed_)
    : Bot(Fixed{}, botLevel_), id(id_) {
  nickname = nickname_;
  iconID = CharacterID::NameOf(id_);
  level = level_;
  winStreak = winStreak_;
  seMode = seMode_;
  seText = seText_;
  onMatchFinished = std::move(onMatchFinished_);
  onResultShowed = std::move(onResultShowed_);
}

bool CustomCharacter::IsAvailable() const {
  return id == CharacterID::ID::Kestrel && User::Self && User::Self->stats.hasGotCharacter_kestrel;
}

const std::vector<CustomCharacter> CustomCharacters::caracters{{CharacterID::ID::Kestrel}};

bool CustomCharacters::IsOffered(const std::string& id) {
  for (const auto& c : caracters)
    if (CharacterID::NameOf(c.id) == id) return c.IsAvailable();
  // Ids that are not in the custom list are offered to everyone.
  return true;
}

std::shared_ptr<CustomBot> CustomBotMatching::KestrelBot() {
  const auto id = CharacterID::ID::Kestrel;
  auto onMatchFinished = [] {
    // Progress is read when the match finishes, not when the bot is built.
    if (Progress::IsWin()) User::UpdateHasGotCharacter_kestrel();
  };
  auto onResultShowed = [] {
    if (Progress::IsWin() && showRareBotModal) showRareBotModal(RareBotHeader, RareBotBody, RareBotButton, {});
  };
  return std::make_shared<CustomBot>(id, BotLevel::week, CharacterID::OfficialName(CharacterID::NameOf(id)), 10, 0, 0,
                                     KestrelSEText, onMatchFinished, onResultShowed);
}

std::vector<std::shared_ptr<CustomBot>> CustomBotMatching::customBots() { return {KestrelBot()}; }

bool CustomBotMatching::IsKestrelMatch() {
  if (CustomCharacter{CharacterID::ID::Kestrel}.IsAvailable()) {
    Debug::Log("available");
    return false;
  }
  if (!SaveData::GetBool(Const::SaveKeys::NewTry, true)) {
    Debug::Log("not new try");
    return false;
  }
  // Returns before NewTry is cleared, so a player below the level does not use up the try.
  if (!User::Self || User::Self->level < minimumLevel) return false;
  SaveData::SetBool(Const::SaveKeys::NewTry, false);
  int count = StoredSettings::GetInt(Const::SaveKeys::KestrelTryCount, 0);
  int remaining = std::max(maxTryCount - count, 0);
  Debug::Log("tryCount" + std::to_string(count));
  Debug::Log("remainingCount" + std::to_string(remaining));
  if (remaining == 0) return true;
  // With 4 remaining the chance is 1 in 4, with 1 it is certain; 0 is handled above because the
  // range would be empty.
  return Random::Range(0, remaining) == 0;
}

void CustomBotMatching::UpdateKestrelTryCount(bool /*isWin*/) {
  if (CustomCharacter{CharacterID::ID::Kestrel}.IsAvailable()) return;
  SaveData::SetBool(Const::SaveKeys::NewTry, true);
  // Wins and losses count alike, and each counted try takes one from remaining.
  StoredSettings::SetInt(Const::SaveKeys::KestrelTryCount,
                         StoredSettings::GetInt(Const::SaveKeys::KestrelTryCount, 0) + 1);
}
