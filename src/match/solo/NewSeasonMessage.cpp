/*
 * Compares a season term with the one kept in the stored settings and shows the notice of a new
 * season. Showing it does not store the term: until UpdateSeason is called, IsNewSeason keeps
 * answering true.
 */
#include "match/solo/NewSeasonMessage.h"

#include "engine/StoredSettings.h"
#include "services/RankingTerm.h"
#include "shell/ModalManager.h"
#include "shell/Modals.h"
#include "shell/Strings.h"

std::string NewSeasonMessage::GetSeason() { return StoredSettings::GetString(seasonKey, ""); }

bool NewSeasonMessage::IsNewSeason(const std::string& term) { return term != GetSeason(); }

void NewSeasonMessage::UpdateSeason(const std::string& term) { StoredSettings::SetString(seasonKey, term); }

std::string NewSeasonMessage::Body() { return Str::NewSeasonBody.Get() + RankingTerm::WeeklyRankingTerm(true); }

void NewSeasonMessage::ShowNewSeasonMessage() {
  auto* m = ModalManager::Open<MessageModal>();
  if (!m) {
    // With no dialog there is no close callback, so the dialogs are closed here instead.
    ModalManager::CloseAll();
    return;
  }
  m->SetValue(ModalMessage(Str::NewSeasonHeader.Get(), Body()), [] { ModalManager::CloseAll(); });
}
