/*
 * Shows one of four rankings in a recycled list, with the player's own line below it. A tab tap
 * starts a fetch through Get; on success the data is stored in the view and CreateRankingCells
 * rebuilds the list, the own line and the tab colours from it. On failure a message is shown, and
 * closing it either tries again or leaves the screen, depending on how long the screen has been
 * open. Replies can arrive after the screen is gone, so the callbacks check a reference to it
 * before touching any member.
 */
#include "screens/ranking/RankingView.h"

#include <charconv>

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/Text.h"
#include "engine/headless/ScriptState.h"
#include "match/CharacterID.h"
#include "platform/AnalyticsManager.h"
#include "services/NetworkErrorInfo.h"
#include "services/RankingTerm.h"
#include "services/ServiceDialogs.h"
#include "services/User.h"
#include "shell/ModalManager.h"
#include "shell/RecycledList.h"
#include "shell/ScreenBuilder.h"
#include "shell/Strings.h"
#include "shell/Theme.h"
#include "shell/ViewManager.h"

std::function<void()> RankingView::openTitle;
// When set, replaces the steady clock as the source of the elapsed time, which makes the retry
// limit controllable from outside.
std::function<double()> RankingView::secondsSinceOpen;

namespace {
// The screen whose state a script sees.
const void* g_stateOwner = nullptr;
}  // namespace

namespace {

const Theme& T() { return Theme::Current(); }

// The two texts tell the player what closing the message does, so they must stay in step with the
// callbacks in Get: the first announces a reconnect, the second a return to the title.
constexpr const char* kGetRetryText = "データを取得できませんでした。\nこれを閉じると再接続します。";
constexpr const char* kGetGiveUpText = "データを取得できませんでした。\nタイトルへ戻ります。";

}  // namespace

// --- Cells -----------------------------------------------------------------

int RankingCell::MedalFor(const std::string& rank) {
  // The whole string has to be a number from 1 to 3 to earn its own medal. "2" gives 2; "12" is
  // out of range, "200+" leaves a character unread and an empty string does not parse, so these
  // all give 4, the plate on which the place is written.
  int value = 0;
  auto [end, error] = std::from_chars(rank.data(), rank.data() + rank.size(), value);
  if (error == std::errc() && end == rank.data() + rank.size() && value >= 1 && value <= 3) return value;
  return 4;
}

std::string RankingCell::IconFor(const std::string& icon_id) {
  // An unknown id gets the first character of the list, so a sprite path is never formed from it.
  // The list must not be empty, since front() is called without a check.
  return CharacterID::IsKnown(icon_id) ? icon_id : CharacterID::IDList().front();
}

// Used for list rows and for the own line alike. List rows are reused for other places, so each
// part is set again on every call and nothing may be left over from the previous entry.
void RankingCell::SetValue(const std::string& name, const std::string& icon_id, const std::string& status,
                           const std::string& rank) {
  if (nameLabel) nameLabel->SetText(name);
  if (statusLabel) statusLabel->SetText(status);
  if (icon) icon->SetSprite(Resources::LoadSprite("Characters/" + IconFor(icon_id) + "/basic"));
  int medal = MedalFor(rank);
  if (rankImage) rankImage->SetSprite(Resources::LoadSprite("Medal/medal_" + std::to_string(medal)));
  if (rankLabel) {
    // The first three places are told by their medal alone, so the number is hidden and emptied.
    // It must be switched on again for other places, as the same row may have shown a medal
    // before.
    rankLabel->GetNode()->SetActive(medal == 4);
    rankLabel->SetText(medal == 4 ? rank : "");
    // Long places ("200+", four digits) in a smaller type so that they stay on the plate.
    rankLabel->fontSize = rank.size() > 3 ? T().font.tiny : T().font.small;
  }
}

// The self flag only selects the background colour; the parts are the same. The cell component is
// added before the row is filled, because the bindings write into its members.
std::unique_ptr<Node> RankingCell::Build(const std::string& name, bool self) {
  const Theme& t = T();
  auto root = Ui::Root(name);
  auto* cell = root->AddComponent<RankingCell>();
  Ui::Fill(root.get(), Ui::Row(name, {
      Ui::Stack("Rank", {
          Ui::Image("Medal", t.color.white).Size(t.ranking.medal).Place(Ui::Anchor::Center).Bind(cell->rankImage)
              .With([](Node* n) { n->GetComponent<Image>()->preserveAspect = true; }),
          Ui::Label("Number", "").Font(t.font.small).Place(Ui::Anchor::Center).Size(t.ranking.medal)
              .SingleLine().Bind(cell->rankLabel),
      }).Width(t.ranking.rankWidth),
      Ui::Image("Icon", t.color.white).Size(t.ranking.icon).Bind(cell->icon)
          .With([](Node* n) { n->GetComponent<Image>()->preserveAspect = true; }),
      Ui::Label("Name", "").Font(t.font.body).Align(TextAnchor::MiddleLeft).Flex().SingleLine().Bind(cell->nameLabel),
      Ui::Label("Status", "").Font(t.font.body).Align(TextAnchor::MiddleRight).Width(t.ranking.statusWidth)
          .SingleLine().Bind(cell->statusLabel),
  }).Padding({t.space.screenEdge, t.space.screenEdge * 2, 0, 0}).Spacing(t.space.screenEdge)
    .Background(self ? t.ranking.self : t.ranking.row).PassTouches());
  return root;
}

// --- The screen --------------------------------------------------------------

std::unique_ptr<Node> RankingView::Build() {
  const Theme& t = T();
  RankingView* view = nullptr;
  auto root = Ui::Screen("Ranking", view);
  const float edge = t.space.screenEdge;
  // Captures by reference to read the theme during Build, but the tap handler copies view and
  // type, since it runs long after the locals here are gone.
  auto tab = [&](std::string name, const Phrase& caption, Button*& bound, RankingType type) {
    return Ui::Button(std::move(name), caption).Size(t.ranking.tabButton).Font(t.font.small).Bind(bound)
        .OnTap([view, type] { view->ShowRanking(type); });
  };
  // Called by the list whenever a row has to show an index. It reads the data and shownType from
  // the view at that moment, so both must be up to date before the list's count is set.
  auto showRow = [view](Node* row, int index) {
    auto* cell = row->GetComponent<RankingCell>();
    if (!cell) return;
    const RankingReceivedData& d = view->rankingData;
    cell->SetValue(d.GetNicknameAt(index), d.GetIconIDAt(index), d.GetStatusAt(view->shownType, index),
                   d.GetRankAt(index));
    // The stripe follows the index and not the node: even indexes take the plain colour and odd
    // ones the alternate. A reused row may change parity, so the colour is written each time.
    if (auto* background = row->GetComponent<Image>())
      background->color = index % 2 ? T().ranking.rowAlt : T().ranking.row;
  };
  Ui::Fill(root.get(), Ui::Column("Ranking", {
      Ui::Row("Header", {
          Ui::Button("Back", Str::Back).Size(t.size.backButton).Bind(view->toTitleViewButton),
          Ui::Label("Title", Str::Ranking).Font(t.font.title).Flex(),
          Ui::Spacer(t.size.backButton.x),
      }).Height(t.size.headerHeight).Padding({edge, edge, 0, 0}).Background(t.color.secondBackground),
      Ui::Row("Tabs", {
          tab("Level", Str::RankingLevel, view->levelRankingButton, RankingType::Level),
          tab("Rating", Str::RankingRating, view->ratingRankingButton, RankingType::Rating),
          tab("Weekly", Str::RankingWeekly, view->soloModeWeeklyRankingButton, RankingType::SoloModeWeeklyAchievement),
          tab("Total", Str::RankingTotal, view->soloModeCumulativeRankingButton,
              RankingType::SoloModeCumulativeAchievement),
      }).Height(t.ranking.tabButton.y).Padding({edge, edge, 0, 0}).Spacing(t.space.grid),
      Ui::Label("Term", "").Font(t.font.small).Height(t.size.captionHeight).Bind(view->termLabel),
      Ui::Stack("ListArea", {
          Ui::Slot("List", [showRow] {
            return RecycledList::Make("List", T().ranking.rowHeight, [] { return RankingCell::Build("Row", false); },
                                      showRow);
          }).Bind(view->rankingCellList),
          Ui::Label("Maintenance", Str::RankingMaintenance).Font(t.font.body).Active(false)
              .Bind(view->maintenanceLabel),
      }).Flex(),
      Ui::Stack("Self", {
          Ui::Slot("Cell", [] { return RankingCell::Build("SelfCell", true); }).Bind(view->selfOrderCell),
      }).Height(t.ranking.selfHeight),
  }).Spacing(t.space.row).Padding({0, 0, 0, t.space.screenBottom}).Background(t.color.paper));
  // The player's character over the own line, transparent until a ranking is shown.
  view->selfCharacter = view->selfOrderCell ? view->selfOrderCell->icon : nullptr;
  // Only the alpha is cleared, so the image keeps its place and its colour; CreateRankingCells
  // sets the alpha to 1 once there is something to show.
  if (view->selfCharacter) view->selfCharacter->color.a = 0;
  return root;
}

void RankingView::Open() {
  AnalyticsManager::SelectContent(AnalyticsManager_Const::Type_Ranking, AnalyticsManager_Const::ID_Ranking);
  ViewManager::ChangeView<RankingView>();
}

void RankingView::Initialize() {
  if (toTitleViewButton) toTitleViewButton->onClick += [] {
    if (openTitle) openTitle();
    else ViewManager::ChangeToFirstView();
  };
  ShowRankingTermLabel(Term::monthly);
  // The clock has to start before the first request, because a failed request compares the elapsed
  // time with the limit.
  StartTimer();
  // Marks the first tab at once. For later taps the tab colours change only when the data has
  // arrived, so the pushed tab matches the list on screen.
  UpdateAllButtonsImage(RankingType::Rating);
  ShowRanking(RankingType::Rating);
  // What a script sees of the ranking on screen.
  g_stateOwner = this;
  // Evaluated on each query, so it reflects the current members; it captures this and must be
  // removed before the view goes.
  ScriptState::Set("ranking", [this] {
    // Indexed by the numeric value of shownType, so the order must match the declaration of
    // RankingType.
    static const char* names[] = {"Level", "Rating", "Weekly", "Total"};
    // A hidden label may still hold the term of an earlier ranking, so its text is reported only
    // while it is visible.
    const bool shownTerm = termLabel && termLabel->GetNode()->ActiveInHierarchy();
    return nlohmann::json{
        {"shown", hasShown},
        {"type", names[static_cast<int>(shownType)]},
        {"entries", rankingData.UsersCount()},
        {"rows", rankingCellList ? rankingCellList->Count() : 0},
        {"selfRank", selfOrderCell && selfOrderCell->rankLabel ? selfOrderCell->rankLabel->GetText() : ""},
        {"selfStatus", selfOrderCell && selfOrderCell->statusLabel ? selfOrderCell->statusLabel->GetText() : ""},
        {"maintenance", maintenanceLabel && maintenanceLabel->GetNode()->ActiveInHierarchy()},
        {"term", shownTerm ? termLabel->GetText() : ""}};
  });
}

void RankingView::OnDestroy() {
  // A newer copy of this screen may have taken the key over already.
  if (g_stateOwner == this) ScriptState::Remove("ranking");
}

bool RankingView::OnBack() {
  if (toTitleViewButton) toTitleViewButton->Press();
  return true;
}

// The term label is set right after the request is started and does not wait for the reply. Rating
// has a monthly term, the weekly solo ranking a weekly one, and the other two have none.
void RankingView::ShowRanking(RankingType rankingType) {
  Get([this](RankingType type) { CreateRankingCells(type); }, rankingType);
  switch (rankingType) {
    case RankingType::Rating: ShowRankingTermLabel(Term::monthly); break;
    case RankingType::SoloModeWeeklyAchievement: ShowRankingTermLabel(Term::weekly); break;
    default: ShowRankingTermLabel(Term::none); break;
  }
}

void RankingView::StartTimer() { startingTime = std::chrono::steady_clock::now(); }

// A steady clock is used, so changing the device's time does not stretch or shorten the retry
// period.
double RankingView::Elapsed() const {
  if (secondsSinceOpen) return secondsSinceOpen();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - startingTime).count();
}

// Starts one request and opens a loading dialog for it. The ticket is held in a shared pointer
// because both callbacks need it and only one of them will close it.
void RankingView::Get(std::function<void(RankingType)> onFinish, RankingType rankingType) {
  auto ticket = std::make_shared<LoadingTicket>(ServiceDialogs::OpenLoading());
  // The callbacks also capture this, but may use it only after this reference has confirmed that
  // the view still exists.
  Ref<Component> alive(this);
  RankingReceivedData::Fetch(
      rankingType,
      [this, alive, ticket, onFinish, rankingType](const RankingReceivedData& data) {
        // Closed before the check for the view: otherwise leaving the screen during a request
        // would leave the loading dialog open.
        ServiceDialogs::CloseLoading(*ticket);
        if (!alive.Get()) return;  // the screen was left meanwhile
        rankingData = data;
        if (onFinish) onFinish(rankingType);
      },
      [this, alive, ticket, onFinish, rankingType](const NetworkErrorInfo&) {
        ServiceDialogs::CloseLoading(*ticket);
        if (!alive.Get()) return;
        // The limit counts from the opening of the screen, not from this request. Before it a
        // failure offers another try, as often as needed; from then on any failure, also on a tab
        // tapped later, ends with the way back to the title.
        if (Elapsed() < s_limitTime) {
          ServiceDialogs::ShowMessage("Error", kGetRetryText, [this, alive, onFinish, rankingType] {
            // Checked again because the view can disappear while the message is open. The retry
            // repeats the same ranking with the same callback and opens a loading dialog of its
            // own.
            if (alive.Get()) Get(onFinish, rankingType);
          });
        } else {
          // Captures nothing and uses only static members, so unlike the retry it needs no check
          // that the view is alive.
          ServiceDialogs::ShowMessage("Error", kGetGiveUpText, [] {
            ModalManager::CloseAll();
            if (openTitle) openTitle();
            else ViewManager::ChangeToFirstView();
          });
        }
      });
}

// The list never grows beyond MaxRows, however many users were received; with fewer users it has
// one row for each, and with none it is empty.
int RankingView::RowCount() const { return std::min(MaxRows, rankingData.UsersCount()); }

void RankingView::CreateRankingCells(RankingType rankingType) {
  // Set before the list is filled, since the row callback uses it to pick the status of each
  // entry. Until now the old rows still belonged to the previous ranking.
  shownType = rankingType;
  hasShown = true;
  // Emptying the list first means that going from one ranking to another of the same length is not
  // just a call with an unchanged count.
  ClearCells();
  if (rankingCellList) rankingCellList->SetCount(RowCount());
  if (selfOrderCell) {
    // Name and icon come from the local player record and only the place comes from the received
    // data, so the own line is filled even if the player is not among the listed entries.
    selfOrderCell->SetValue(User::Self ? User::Self->nickname : User::DefaultNickname,
                            User::Self ? User::Self->icon_id : "", RankingReceivedData::GetSelfStatus(rankingType),
                            rankingData.GetSelfOrder());
  }
  if (selfCharacter) selfCharacter->color.a = 1;
  UpdateAllButtonsImage(rankingType);
  // Closes every open modal, not only one belonging to this request.
  ModalManager::CloseAll();
  // A successful reply without users is shown as maintenance. The label is set on each reply, so
  // it disappears again once a ranking has entries.
  if (maintenanceLabel) maintenanceLabel->GetNode()->SetActive(rankingData.UsersCount() == 0);
}

void RankingView::ClearCells() {
  if (rankingCellList) rankingCellList->SetCount(0);
}

// Repaints all four tabs from the one type given, so the previously pushed tab is reset without
// having to be remembered.
void RankingView::UpdateAllButtonsImage(RankingType rankingType) {
  UpdateButtonImage(levelRankingButton, rankingType == RankingType::Level);
  UpdateButtonImage(ratingRankingButton, rankingType == RankingType::Rating);
  UpdateButtonImage(soloModeWeeklyRankingButton, rankingType == RankingType::SoloModeWeeklyAchievement);
  UpdateButtonImage(soloModeCumulativeRankingButton, rankingType == RankingType::SoloModeCumulativeAchievement);
}

void RankingView::UpdateButtonImage(Button* button, bool isPushed) {
  if (!button) return;
  // Background and caption change together, white on the pushed colour and ink on the normal one,
  // so the caption stays readable. Either part may be absent.
  if (auto* image = button->GetNode()->GetComponent<Image>())
    image->color = isPushed ? T().ranking.tabPushed : T().ranking.tabNormal;
  if (auto* label = button->GetNode()->GetComponentInChildren<Text>())
    label->color = isPushed ? T().color.white : T().color.ink;
}

void RankingView::ShowRankingTermLabel(Term term) {
  if (!termLabel) return;
  // For a ranking without a term the label is only hidden and keeps its old text; for the other
  // two it is shown and given a newly formatted term.
  termLabel->GetNode()->SetActive(term != Term::none);
  if (term == Term::weekly) termLabel->SetText(RankingTerm::WeeklyRankingTerm(false));
  if (term == Term::monthly) termLabel->SetText(RankingTerm::MonthlyRankingTerm());
}
