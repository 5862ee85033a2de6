/*
 * Shows the solo stages page by page, newest first, and provides the stage clear and answer
 * dialogs. Awake builds the page from the player's records, then Initialize opens a loading dialog
 * and fetches the weekly ranking, whose arrival fills the header. CreateCells turns a page into
 * plain data, and the recycled rows draw themselves from it through ShowCell. Tapping an unlocked
 * row goes through the ad scheduler to start the stage. RegisterStageSelectScreen connects the
 * dialogs to the game manager, so it has to run before a stage is cleared.
 */
#include "screens/stageselect/StageSelectView.h"

#include <algorithm>
#include <string>

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/Text.h"
#include "engine/Time.h"
#include "engine/headless/ScriptState.h"
#include "match/SoloPlayDataBase.h"
#include "match/Timer.h"
#include "platform/AdEvents.h"
#include "playfield/Colors.h"
#include "puzzle/PuzzleData.h"
#include "match/core/GameMode.h"
#include "match/solo/NewSeasonMessage.h"
#include "match/solo/SoloModeGameManager.h"
#include "match/solo/SoloRecords.h"
#include "services/AdScheduler.h"
#include "services/NetworkErrorInfo.h"
#include "services/RankingTerm.h"
#include "services/User.h"
#include "shell/AudioManager.h"
#include "shell/ModalManager.h"
#include "shell/Modals.h"
#include "shell/RecycledList.h"
#include "shell/RuleModal.h"
#include "shell/ScreenBuilder.h"
#include "shell/SoundEffect.h"
#include "shell/Strings.h"
#include "shell/Theme.h"
#include "shell/ViewCatalog.h"
#include "shell/ViewManager.h"

namespace {
// The screen whose state a script sees.
const void* g_stateOwner = nullptr;
}  // namespace

// Last playable level of the page on show, not counting the locked preview rows. CreateCells
// writes it, and the paging methods and SetNormalizedPosition read it. With 250 playable stages
// and pages of 100 it is 250 on opening and 200 after one page back. Being static, it is shared by
// every copy of the screen.
int StageSelectView::s_MaxStageLevelInCurrentPage = 0;
// These three hooks are set from outside and may be empty. Without openTitle the way home falls
// back to the view manager's first view; without the other two the action does nothing.
std::function<void()> StageSelectView::openTitle;
std::function<void()> StageSelectView::openMainView;
std::function<void()> StageSelectView::shareChallenge;

namespace {

const Theme& T() { return Theme::Current(); }
const Theme::StageSelect& S() { return Theme::Current().stageSelect; }

void GoToTitle() {
  if (StageSelectView::openTitle) {
    StageSelectView::openTitle();
  } else {
    ViewManager::ChangeToFirstView();
  }
}

// One medal's place: kept when the medal is hidden, so the cells line up.
Ui::Element MedalSlot(const char* name, Image*& bound) {
  return Ui::Stack(name, {
      Ui::Image("Medal", T().color.white).PassTouches().Bind(bound),
  }).Size(S().medal).PassTouches();
}

std::unique_ptr<Node> MakeCellRow() {
  auto root = Ui::Root("Row");
  // The component is added before the layout is described, because the Bind calls below write
  // straight into its members.
  auto* cell = root->AddComponent<StageCell>();
  // The same width is used twice, as an empty spacer left of the button and as the badge area
  // right of it, which keeps the button in the middle of the row. Medals 40 wide with a gap of 10
  // reserve 90 on each side.
  const float badges = 2 * S().medal.x + T().space.buttons;
  Ui::Fill(root.get(), Ui::Row("Row", {
      Ui::Spacer(),
      Ui::Spacer(badges),
      Ui::Button("Button", "").Size(S().cellButton).Font(T().font.button).Background(S().cellBack)
          .TextColor(T().color.ink).Bind(cell->StageSelectButton).Bind(cell->StageSelectButtonText),
      Ui::Stack("Badges", {
          Ui::Row("Medals", {
              MedalSlot("FirstMedal", cell->firstMedal),
              MedalSlot("SecondMedal", cell->secondMedal),
          }).Spacing(T().space.buttons).PassTouches(),
          Ui::Label("Lock", Str::Locked).Font(T().font.tiny).TextColor(T().color.ink).Bind(cell->lockStageImage),
      }).Width(badges).PassTouches(),
      Ui::Spacer(),
  }).Spacing(T().space.buttons).PassTouches());
  // The sprites can be set only now that the layout has bound both images. They come from the same
  // picture set as the ranking header, where medal_3 and medal_1 stand for third and first place.
  cell->firstMedal->sprite = Resources::LoadSprite("Medal/medal_3");
  cell->secondMedal->sprite = Resources::LoadSprite("Medal/medal_1");
  return root;
}

}  // namespace

// --- StageCell ---------------------------------------------------------------

void StageCell::SetStageLevel(int level) {
  StageLevel = level;
  if (StageSelectButtonText) StageSelectButtonText->SetText(Str::StageCaption.Get() + std::to_string(level));
}

void StageCell::SetActiveFirstMedal(bool isActive) {
  if (firstMedal) firstMedal->GetNode()->SetActive(isActive);
}

void StageCell::SetActiveSecondMedal(bool isActive) {
  if (secondMedal) secondMedal->GetNode()->SetActive(isActive);
}

// Sets both states completely, since a recycled row may have shown a locked stage a moment ago and
// an unlocked one now.
void StageCell::UnLock(bool isUnlocked) {
  if (lockStageImage) lockStageImage->SetActive(!isUnlocked);
  if (StageSelectButton) {
    StageSelectButton->interactable = isUnlocked;
    if (auto* image = StageSelectButton->GetNode()->GetComponent<Image>())
      image->color = isUnlocked ? S().cellBack : S().lockedCell;
  }
  if (StageSelectButtonText) StageSelectButtonText->color = T().color.ink;
}

// Rows are reused for other stages, so this runs many times on one cell. The click handler is
// added once and looks up action_ at the moment of the tap; adding a handler per call would make
// one tap run the actions of earlier stages too. Without a button wired_ stays false, so a later
// call can still connect it.
void StageCell::SetButtonEvent(std::function<void()> action) {
  action_ = std::move(action);
  if (wired_ || !StageSelectButton) return;
  wired_ = true;
  StageSelectButton->onClick += [this] {
    if (action_) action_();
  };
}

// --- StageSelectView ---------------------------------------------------------

int StageSelectView::FirstOfPage(int n) { return n % maxCellCount != 0 ? n - (n % maxCellCount) + 1 : n - 99; }

// Ui::Screen sets view first, since the layout binds its controls directly to the view's members.
// The two page buttons sit in slots of fixed size, so the page label does not move when Awake or a
// page change hides one of them.
std::unique_ptr<Node> StageSelectView::Build() {
  const Theme& theme = T();
  StageSelectView* view = nullptr;
  auto root = Ui::Screen("StageSelect", view);
  const float edge = theme.space.screenEdge;
  auto tool = [&](const char* name, const Phrase& caption, Vec2 size, Button*& bound) {
    return Ui::Button(name, caption).Size(size).Font(theme.font.small).Background(theme.color.toolButton)
        .TextColor(theme.color.toolButtonText).Bind(bound);
  };
  Ui::Fill(root.get(), Ui::Column("StageSelect", {
      Ui::Row("Header", {
          tool("Back", Str::Back, theme.size.backButton, view->toTitleViewButton),
          Ui::Label("Title", Str::StageSelectTitle).Font(theme.font.title).TextColor(theme.color.ink).Flex(),
          tool("HowToPlay", Str::Rules, theme.size.backButton, view->howToplayButton),
      }).Height(theme.size.headerHeight).Padding({edge, edge, 0, 0}).Spacing(edge).Background(theme.color.secondBackground),
      Ui::Row("RankRow", {
          Ui::Stack("Rank", {
              Ui::Image("RankImage", theme.color.white).Size(S().rankMedal).Place(Ui::Anchor::Center).PassTouches()
                  .Bind(view->rankImage),
              Ui::Label("RankLabel", "").Font(theme.font.body).TextColor(theme.color.ink).Bind(view->rankLabel),
          }).Width(S().rankMedal.x),
          Ui::Label("Term", "").Font(theme.font.small).TextColor(theme.color.ink).Flex().Bind(view->rankingTerm),
          Ui::Label("Points", "").Font(theme.font.title).TextColor(theme.color.ink).Width(theme.size.headerTitleWidth)
              .Align(TextAnchor::MiddleRight).Bind(view->pointLabel),
      }).Height(S().rankRowHeight).Padding({edge * 2, edge * 2, 0, 0}).Spacing(edge),
      Ui::Row("PageRow", {
          Ui::Stack("PreviousSlot", {tool("Previous", Str::PreviousPage, S().pageButton, view->toPreviousDivisionButton)})
              .Size(S().pageButton),
          Ui::Label("Page", "").Font(theme.font.body).TextColor(theme.color.ink).Flex().Bind(view->pageLabel),
          Ui::Stack("NextSlot", {tool("Next", Str::NextPage, S().pageButton, view->toNextDivisionButton)})
              .Size(S().pageButton),
      }).Height(S().pageRowHeight).Padding({edge, edge, 0, 0}).Spacing(edge),
      Ui::Slot("Stages", [view] {
        // The list gets two functions: MakeCellRow builds an empty row, and ShowCell fills it for
        // an index. The row count comes later, from CreateCells.
        return RecycledList::Make("Stages", S().cellHeight, &MakeCellRow,
                                  [view](Node* row, int index) { view->ShowCell(row, index); });
      }).Flex().Bind(view->stageList),
      Ui::Spacer(theme.ads.bannerRoom),  // the bottom banner's place
  }).Spacing(theme.space.row).Background(theme.color.paper)
    .PassTouches());
  return root;
}

int StageSelectView::PlayableCount() const {
  return SoloRecords::PlayableStageCount();
}

void StageSelectView::Awake() {
  // The cells are there as soon as the view is built.
  const int last = PlayableCount();
  // The screen opens on the page holding the newest playable stage. There is nothing after it, so
  // the next button starts hidden, and the previous button and page label appear only when the
  // stages fill more than one page.
  CreateCells(last);
  if (pageLabel) pageLabel->GetNode()->SetActive(last > maxCellCount);
  UpdatePageLabel(FirstOfPage(last));
  if (toNextDivisionButton) toNextDivisionButton->GetNode()->SetActive(false);
  if (toPreviousDivisionButton) toPreviousDivisionButton->GetNode()->SetActive(last > maxCellCount);
}

void StageSelectView::Initialize() {
  // Start of the period in which a failed ranking request may be retried. Retries do not reset it,
  // so they cannot go on without end.
  openedAt_ = Time::realtimeSinceStartup;
  // Back here from a stage that was left, not cleared: its time is not counted.
  AdScheduler::OnStageLeft();
  AdEvents::Raise(AdEvents::ShowBottomBanner);
  g_stateOwner = this;
  ScriptState::Set("stageSelect", [this] {
    nlohmann::json unlocked = nlohmann::json::array(), locked = nlohmann::json::array();
    // Both lists keep the order of the rows on screen, highest level first.
    for (const auto& c : StageCellList) (c.unlocked ? unlocked : locked).push_back(c.level);
    auto shown = [](Button* b) { return b && b->GetNode()->ActiveInHierarchy(); };
    return nlohmann::json{{"unlocked", unlocked}, {"locked", locked},
                          {"page", pageLabel && pageLabel->GetNode()->ActiveInHierarchy() ? pageLabel->GetText() : ""},
                          {"previous", shown(toPreviousDivisionButton)}, {"next", shown(toNextDivisionButton)},
                          {"rank", rankLabel ? rankLabel->GetText() : ""}, {"points", pointLabel ? pointLabel->GetText() : ""}};
  });
  // Stays open until OnFinishLoading closes it, so it has to be opened before Get starts the
  // request. The handlers below are added with +=, so a second Initialize on the same view would
  // make each tap act twice.
  ModalManager::Open<LoadingModal>();
  AudioManager::PlayBGM("Tutorial");
  if (toTitleViewButton) toTitleViewButton->onClick += [] { GoToTitle(); };
  if (howToplayButton)
    howToplayButton->onClick += [] {
      PlaySoundEffect(Const::SE::ClickButton);
      ModalManager::Open<SoloModeHowToModal>();
    };
  if (toNextDivisionButton)
    toNextDivisionButton->onClick += [this] {
      if (PushTimer::TryPush()) ToNextPage();
    };
  if (toPreviousDivisionButton)
    toPreviousDivisionButton->onClick += [this] {
      if (PushTimer::TryPush()) ToPreviousPage();
    };
  Get([this] { OnFinishLoading(); });
}

void StageSelectView::OnDestroy() {
  // A newer copy of this screen may have taken the key over already.
  if (g_stateOwner == this) ScriptState::Remove("stageSelect");
}

bool StageSelectView::OnBack() {
  GoToTitle();
  return true;
}

// Fetches the ranking and calls onFinish on success. The answer can arrive after the screen is
// gone, so each callback tests the life token before it touches the view. On failure the dialog's
// action depends on the screen's age: before s_limitTime it calls Get again with the same
// onFinish, and after that it closes the dialogs and goes to the title.
void StageSelectView::Get(std::function<void()> onFinish) {
  std::weak_ptr<const int> life = LifeToken();
  RankingReceivedData::Fetch(
      RankingType::SoloModeWeeklyAchievement,
      [this, life, onFinish](const RankingReceivedData& data) {
        if (life.expired()) return;
        rankingData = data;
        if (onFinish) onFinish();
      },
      [this, life, onFinish](const NetworkErrorInfo&) {
        if (life.expired()) return;
        // A retry while the screen is young; after that, the way home.
        if (Time::realtimeSinceStartup - openedAt_ < s_limitTime) {
          auto* m = ModalManager::Open<MessageModal>();
          if (!m) return;
          m->SetValue(ModalMessage("Error", Str::RankingErrorBody.Get()), [this, life, onFinish] {
            // Tested again, because the view may have gone while the error dialog was waiting for
            // the player.
            if (!life.expired()) Get(onFinish);
          });
        } else {
          auto* m = ModalManager::Open<MessageModal>();
          if (!m) return;
          m->SetValue(ModalMessage("Error", Str::RankingGiveUpBody.Get()), [] {
            ModalManager::CloseAll();
            GoToTitle();
          });
        }
      });
}

void StageSelectView::OnFinishLoading() {
  if (!rankingData) return;
  if (rankingTerm) rankingTerm->SetText(RankingTerm::WeeklyRankingTerm(false));
  // The order is compared as text. Ranks 1 to 3 have a medal of their own and hide the label;
  // another rank, such as \"27\", gets medal_4 with the number written over it.
  const std::string r = rankingData->GetSelfOrder();
  const bool podium = r == "1" || r == "2" || r == "3";
  if (rankImage) rankImage->sprite = Resources::LoadSprite("Medal/medal_" + (podium ? r : std::string("4")));
  if (rankLabel) {
    rankLabel->GetNode()->SetActive(!podium);
    rankLabel->SetText(podium ? "" : r);
  }
  if (pointLabel) pointLabel->SetText(std::to_string(SoloRecords::Progress().point) + " pt");
  if (User::Self) {
    const std::string term = User::Self->stats.soloModeProgress.rankingTerm;
    // In a new season the method returns early, so the CloseAll at the end does not run after the
    // season message has been shown.
    if (NewSeasonMessage::IsNewSeason(term)) {
      NewSeasonMessage::UpdateSeason(term);
      NewSeasonMessage::ShowNewSeasonMessage();
      return;
    }
  }
  ModalManager::CloseAll();
}

// Builds the page that ends at the playable level last, which must be at least 1. Playable levels
// run from the page's first level to last, followed by up to lockedStageCount locked ones as a
// preview. The preview stops where the next page would begin: with pages of 100, last = 98 adds at
// most 99 and 100, and last = 100 adds none.
void StageSelectView::CreateCells(int last) {
  s_MaxStageLevelInCurrentPage = last;
  std::vector<CellData> ascending;
  for (int i = FirstOfPage(last); i <= last; ++i)
    ascending.push_back({i, true, SoloRecords::HasFirstMedal(i), SoloRecords::HasSecondMedal(i)});
  for (int i = last + 1, n = 0; n < lockedStageCount && i % maxCellCount != 1; ++i, ++n)
    ascending.push_back({i, false, false, false});
  // Reversed so that index 0, the top row, is the highest level. SetNormalizedPosition relies on
  // this order.
  StageCellList.assign(ascending.rbegin(), ascending.rend());
  if (stageList) stageList->SetCount(static_cast<int>(StageCellList.size()));
  // Scrolling is left to a sequence, because the list's height is not final until the next frame.
  StartSequence(SetNormalizedPosition());
}

void StageSelectView::ClearAllCells() {
  StageCellList.clear();
  if (stageList) stageList->SetCount(0);
}

// Fills a recycled row for one index. Everything that differs between stages is set again, since
// the row still carries the stage it showed before.
void StageSelectView::ShowCell(Node* row, int index) {
  auto* cell = row->GetComponent<StageCell>();
  if (!cell || index < 0 || index >= static_cast<int>(StageCellList.size())) return;
  const CellData& data = StageCellList[static_cast<std::size_t>(index)];
  cell->SetStageLevel(data.level);
  cell->SetActiveFirstMedal(data.firstMedal);
  cell->SetActiveSecondMedal(data.secondMedal);
  cell->UnLock(data.unlocked);
  // The click action gets copies of the level and the lock state. A reference into StageCellList
  // would dangle once a page change replaces the list.
  const int level = data.level;
  cell->SetButtonEvent([this, level, unlocked = data.unlocked] {
    // The lock is tested first, so a tap on a locked stage does not reach the push timer.
    if (unlocked && PushTimer::TryPush()) StartStage(level);
  });
}

// Scrolls so that the newest playable stage is the second row from the bottom of the view, with
// the locked preview above it. H is the height of all rows and V the visible height. A column that
// fits is left where it is.
StepSequence StageSelectView::SetNormalizedPosition() {
  // One frame, so that the list has its final height.
  co_await NextFrame();
  if (!stageList || !stageList->GetNode() || !stageList->content) co_return;
  const float H = stageList->rowHeight * static_cast<float>(StageCellList.size());
  const float V = stageList->GetNode()->Size().y;
  if (H <= V) co_return;  // the column fits
  // The number of playable rows on this page. A full page gives remainder 0, which stands for
  // maxCellCount: with pages of 100, level 250 gives 50 and level 200 gives 100.
  int a = s_MaxStageLevelInCurrentPage % maxCellCount;
  if (a == 0) a = maxCellCount;
  // m is the number of rows, so H / m is one row's height and p skips the a - 2 rows below. With
  // 50 playable and 10 locked rows of height 100 and V = 1000, H is 6000 and p is 4800. The offset
  // from the top is then 5000 - 4800 = 200, which shows rows 49 to 58 counted from the bottom. The
  // cap H - V keeps the view from passing the top.
  const float m = static_cast<float>(std::min(a + lockedStageCount, maxCellCount));
  // p from the bottom of the column; the list measures from its top.
  const float p = std::min(H * static_cast<float>(std::max(a - 2, 0)) / m, H - V);
  stageList->content->SetAnchoredPosition({0, (H - V) - p});
  stageList->Refresh();
}

void StageSelectView::UpdatePageLabel(int f) {
  // The span of 99 is written out here, in FirstOfPage and in ToPreviousPage, so the page size
  // cannot be changed through maxCellCount alone. The label names the whole range even when the
  // page is only partly playable: 250 stages show \"201 - 300\".
  if (pageLabel) pageLabel->SetText(std::to_string(f) + " - " + std::to_string(f + 99));
}

void StageSelectView::ToNextPage() {
  ClearAllCells();
  const int count = PlayableCount();
  // The next button is shown only on pages ending at a multiple of maxCellCount, so adding one
  // page lands on the next multiple or is cut to the playable count. With 250 stages and pages of
  // 100, the steps are 100, 200, 250, and at 250 the next button disappears.
  const int last = std::min(s_MaxStageLevelInCurrentPage + maxCellCount, count);
  CreateCells(last);
  if (toNextDivisionButton) toNextDivisionButton->GetNode()->SetActive(count != last);
  if (toPreviousDivisionButton) toPreviousDivisionButton->GetNode()->SetActive(true);
  if (pageLabel) pageLabel->GetNode()->SetActive(true);
  UpdatePageLabel(FirstOfPage(last));
}

void StageSelectView::ToPreviousPage() {
  ClearAllCells();
  const int c = s_MaxStageLevelInCurrentPage;
  // Finds the last level of the page before. With pages of 100, c = 250 gives 2 * 100 = 200. A c
  // that already ends a page must step back one more, so 200 gives (2 - 1) * 100 = 100. An earlier
  // page is always full, hence the fixed 99 in the label below.
  const int last = ((c / maxCellCount) - (c % maxCellCount == 0 ? 1 : 0)) * maxCellCount;
  if (last < 1) return;
  CreateCells(last);
  if (toNextDivisionButton) toNextDivisionButton->GetNode()->SetActive(true);
  if (toPreviousDivisionButton) toPreviousDivisionButton->GetNode()->SetActive(last > maxCellCount);
  UpdatePageLabel(last - 99);
}

void StageSelectView::StartStage(int level) {
  // A reserved interstitial comes first; the stage's play time starts with the stage.
  AdScheduler::OnStageTapped([level] {
    const bool started = SoloRecords::StartStage(level, [] {
      if (openMainView) openMainView();
    });
    if (!started) AdScheduler::StopChallengeTimer();  // no stage, no stage time
  });
}

// --- The stage clear dialog --------------------------------------------------

void SoloModeStageClearModal::Awake() {
  // Takes the address of the callback member, not its value, because OpenStageClearModal assigns
  // the callbacks after the dialog has been opened. The callback is copied before Close, so it can
  // still run if closing destroys the dialog. The IsClosing test stops a second tap from running
  // it again.
  auto wire = [this](Button* b, std::function<void()>* action) {
    if (!b) return;
    b->onClick += [this, action] {
      if (IsClosing()) return;
      std::function<void()> run = *action;
      Close();
      if (run) run();
    };
  };
  wire(continueButton, &onContinue);
  wire(backToStagesButton, &onBack);
  wire(centerBackButton, &onCenterBack);
  if (shareButton)
    shareButton->onClick += [this] {
      // Unlike the other buttons, sharing leaves the dialog open.
      if (PushTimer::TryPush() && onShare) onShare();
    };
}

void SoloModeStageClearModal::SetValue(bool isNewAnswer, bool isFirstAnswer, bool isSecondAnswer, int foundCount) {
  if (isNewAnswer && isFirstAnswer) PlaySoundEffect(Const::SE::GetFirstMedal);
  if (isNewAnswer && isSecondAnswer) PlaySoundEffect(Const::SE::GetSecondMedal);
  StageClearResult r{isNewAnswer, isFirstAnswer, isSecondAnswer, foundCount};
  if (bodyLabel) bodyLabel->SetText(SoloRecords::ClearBody(r).Get());
  // Only a newly found second answer ends the stage, leaving a centred back button and the share
  // button. Finding the second answer again has isNewAnswer false and offers continue and back as
  // usual. Exactly one of the two back buttons is visible, and backButton follows it.
  const bool finished = isNewAnswer && isSecondAnswer;
  if (continueButton) continueButton->GetNode()->SetActive(!finished);
  if (backToStagesButton) backToStagesButton->GetNode()->SetActive(!finished);
  if (centerBackButton) centerBackButton->GetNode()->SetActive(finished);
  if (shareButton) shareButton->GetNode()->SetActive(finished);
  backButton = finished ? centerBackButton : backToStagesButton;
}

namespace {
// Declared ahead because StageSelectModalTemplates takes its address before the definition further
// down.
std::unique_ptr<Node> BuildStageClearModal();
}  // namespace

// Which of the recorded answers to draw. It is static so that OpenAnswerModal can set it before
// the dialog exists; Awake draws at once, so a later change would not show.
int SoloModeAnswerModal::currentAnswerIndex = 0;

void SoloModeAnswerModal::Awake() {
  if (closeButton)
    closeButton->onClick += [this] {
      if (!IsClosing()) Close();
    };
  Draw();
}

// Draws the chosen answer onto a fixed square net of cells. Everything is hidden first, so a
// missing record or puzzle leaves an empty field, and rows below the puzzle stay hidden.
void SoloModeAnswerModal::Draw() {
  shownCells = 0;
  for (Image* c : cells)
    if (c) c->GetNode()->SetActive(false);
  for (Image* o : outlines)
    if (o) o->GetNode()->SetActive(false);
  const SoloModeStageRecord* record = SoloRecords::Progress().RecordOf(SoloPlayDataBase::TriedLevel);
  const auto& puzzle = PuzzleData::CurrentPuzzleData;
  if (!record || !puzzle || !puzzle->PanelTypeTable || !puzzle->BombDistributionTable) return;
  const IntTable map = record->GetAnswerMap(currentAnswerIndex);
  const int rows = std::min(puzzle->RowCount, NetColCount), cols = std::min(puzzle->ColCount, NetColCount);
  // Centres the puzzle across the net. With a net 8 wide and 5 puzzle columns, left is 1 and the
  // puzzle takes net columns 1 to 5; an odd remainder goes to the right. Rows are not centred and
  // start at the top.
  const int left = (NetColCount - cols) / 2;
  auto isPlayable = [&](int r, int c) { return r >= 0 && r < rows && c >= 0 && c < cols && (*puzzle->PanelTypeTable)(r, c); };
  // The answer map is addressed column first, while the puzzle tables are addressed row first. The
  // result is -1 both outside the field and on a playable cell without a piece, so two
  // neighbouring empty cells get no line between them.
  auto pieceAt = [&](int r, int c) { return isPlayable(r, c) && map.Contains(c, r) ? map(c, r) : -1; };
  // A side is drawn where the piece ends: the field's border or another piece.
  auto ends = [&](int r, int c, int dr, int dc) { return !isPlayable(r + dr, c + dc) || pieceAt(r + dr, c + dc) != pieceAt(r, c); };
  for (int r = 0; r < rows; ++r) {
    for (int net = 0; net < NetColCount; ++net) {
      // Cells and numbers share this row by row index, which uses the net's column and not the
      // puzzle's.
      const auto k = static_cast<std::size_t>(r * NetColCount + net);
      if (k >= cells.size() || !cells[k]) continue;
      Image* cell = cells[k];
      cell->GetNode()->SetActive(true);
      const int c = net - left;
      const bool playable = c >= 0 && c < cols && (*puzzle->PanelTypeTable)(r, c);
      if (!playable) {
        cell->color = T().color.clear;
        numbers[k]->SetText("");
        continue;
      }
      ++shownCells;
      const int piece = pieceAt(r, c);
      cell->color = piece >= 0 ? Colors::GetPieceColor(piece) : T().color.muted;
      // Where two pieces meet beside a cell that continues above (below),
      // the corner mark closes the gap between the two sides' strips.
      const bool shown[OutlineParts] = {
          ends(r, c, -1, 0), ends(r, c, 1, 0), ends(r, c, 0, -1), ends(r, c, 0, 1),
          r > 0 && c < cols - 1 && isPlayable(r - 1, c) && pieceAt(r, c + 1) != piece,
          r > 0 && c > 0 && isPlayable(r - 1, c) && pieceAt(r, c - 1) != piece,
          r < rows - 1 && c < cols - 1 && isPlayable(r + 1, c) && pieceAt(r, c + 1) != piece,
          r < rows - 1 && c > 0 && isPlayable(r + 1, c) && pieceAt(r, c - 1) != piece,
      };
      // The order of shown has to match the parts array in BuildAnswerModal: four sides, then four
      // corners. With 8 marks per cell, cell 10 owns outlines 80 to 87.
      for (int part = 0; part < OutlineParts; ++part) {
        const auto o = k * OutlineParts + static_cast<std::size_t>(part);
        if (o < outlines.size() && outlines[o]) outlines[o]->GetNode()->SetActive(shown[part]);
      }
      const int value = (*puzzle->BombDistributionTable)(r, c);
      numbers[k]->SetText(value <= 0 ? "●" : std::to_string(value));
    }
  }
}

namespace {

std::unique_ptr<Node> BuildAnswerModal() {
  const Theme& theme = T();
  SoloModeAnswerModal* m = nullptr;
  auto root = Ui::Screen("SoloModeAnswerModal", m);
  const auto& s = theme.space;
  const float cell = S().answerCell;
  std::vector<Ui::Element> cells;
  const int n = SoloModeAnswerModal::NetColCount;
  // The three lists get their final size before the layout is built, because Bind is given
  // references to their elements. Resizing them afterwards would leave those references dangling.
  m->cells.assign(static_cast<std::size_t>(n * n), nullptr);
  m->numbers.assign(static_cast<std::size_t>(n * n), nullptr);
  m->outlines.assign(static_cast<std::size_t>(n * n * SoloModeAnswerModal::OutlineParts), nullptr);
  const float edge = S().answerEdge;
  // The outline's parts in SoloModeAnswerModal::Outline order.
  const std::pair<Ui::Anchor, Vec2> parts[] = {
      {Ui::Anchor::Top, {cell, edge}},       {Ui::Anchor::Bottom, {cell, edge}},
      {Ui::Anchor::Left, {edge, cell}},      {Ui::Anchor::Right, {edge, cell}},
      {Ui::Anchor::TopRight, {edge, edge}},  {Ui::Anchor::TopLeft, {edge, edge}},
      {Ui::Anchor::BottomRight, {edge, edge}}, {Ui::Anchor::BottomLeft, {edge, edge}},
  };
  for (int i = 0; i < n * n; ++i) {
    std::vector<Ui::Element> layers{
        Ui::Image("Piece", theme.color.clear).PassTouches().Bind(m->cells[static_cast<std::size_t>(i)]),
        Ui::Label("Number", "").Font(theme.font.body).TextColor(theme.color.ink)
            .Bind(m->numbers[static_cast<std::size_t>(i)]),
    };
    for (int p = 0; p < SoloModeAnswerModal::OutlineParts; ++p)
      layers.push_back(Ui::Image("Outline" + std::to_string(p), theme.color.ink).Size(parts[p].second)
                           .Place(parts[p].first).PassTouches().Active(false)
                           .Bind(m->outlines[static_cast<std::size_t>(i * SoloModeAnswerModal::OutlineParts + p)]));
    cells.push_back(Ui::Stack("Cell" + std::to_string(i), std::move(layers)).PassTouches());
  }
  Ui::Fill(root.get(), Ui::Stack("", {
      Ui::Image("Background", theme.color.dim),
      Ui::Column("Body", {
          Ui::Grid("Field", std::move(cells)).Cells({cell, cell}, n).Height(cell * n).Bind(m->Field),
          Ui::Button("CloseButton", Str::Close).Size(theme.size.dialogButton).Bind(m->closeButton),
      }).Size({cell * n + 2 * s.dialogEdge, cell * n + theme.size.dialogButton.y + 2 * s.dialogTop + s.buttons})
        .Place(Ui::Anchor::Center).Background(theme.color.paper)
        .Padding({s.dialogEdge, s.dialogEdge, s.dialogTop, s.dialogEdge}).Spacing(s.buttons)
        .Align(TextAnchor::MiddleCenter),
  }));
  // Set after Ui::Fill, when closeButton has been bound. The stage clear dialog instead picks its
  // back button in SetValue, as that depends on the result.
  m->backButton = m->closeButton;
  return root;
}

}  // namespace

std::vector<NodeTemplate> StageSelectModalTemplates() {
  return {NodeTemplate("SoloModeStageClearModal", &BuildStageClearModal),
          NodeTemplate("SoloModeAnswerModal", &BuildAnswerModal)};
}

namespace {

std::unique_ptr<Node> BuildStageClearModal() {
  const Theme& theme = T();
  SoloModeStageClearModal* m = nullptr;
  auto root = Ui::Screen("SoloModeStageClearModal", m);
  const auto& s = theme.space;
  auto button = [&](const char* name, const Phrase& caption, Button*& bound) {
    return Ui::Button(name, caption).Size(theme.size.dialogButton).Bind(bound);
  };
  Ui::Fill(root.get(), Ui::Stack("", {
      Ui::Image("Background", theme.color.dim),
      Ui::Column("Body", {
          Ui::Label("Header", Str::StageClear).Font(theme.font.title).Height(theme.size.dialogHeaderHeight),
          Ui::Label("BodyText", "").Font(theme.font.body).Flex().Bind(m->bodyLabel),
          Ui::Row("Buttons", {
              Ui::Spacer(),
              button("BackButton", Str::BackToStages, m->backToStagesButton).Background(theme.color.muted),
              button("ContinueButton", Str::ContinueStage, m->continueButton),
              button("CenterBackButton", Str::BackToStages, m->centerBackButton),
              button("ShareButton", Str::Share, m->shareButton),
              Ui::Spacer(),
          }).Height(theme.size.dialogButton.y).Spacing(s.section),
      }).Size(theme.size.messageDialog).Place(Ui::Anchor::Center).Background(theme.color.paper)
        .Padding({s.dialogEdge, s.dialogEdge, s.dialogTop, s.dialogEdge}).Spacing(s.buttons),
  }));
  return root;
}

void OpenAnswerModal(int index) {
  // Must come before Open, since the dialog reads the index while it wakes up.
  SoloModeAnswerModal::currentAnswerIndex = index;
  ModalManager::Open<SoloModeAnswerModal>();
}

void OpenStageClearModal(const StageClearResult& result, SoloModeGameManager& controller);

// A cleared stage counts its play time; a new answer after enough of it
// brings the challenge interstitial before the clear dialog.
void OnStageCleared(const StageClearResult& result, SoloModeGameManager& controller) {
  // The interstitial can delay the dialog until after the stage has been left. The raw pointer to
  // the controller is therefore used only while its life token is valid; otherwise no dialog
  // opens.
  std::weak_ptr<const int> life = controller.LifeToken();
  SoloModeGameManager* solo = &controller;
  AdScheduler::OnStageCleared(result.isNewAnswer, [result, solo, life] {
    if (!life.expired()) OpenStageClearModal(result, *solo);
  });
}

void OpenStageClearModal(const StageClearResult& result, SoloModeGameManager& controller) {
  auto* m = ModalManager::Open<SoloModeStageClearModal>();
  if (!m) return;
  m->SetValue(result.isNewAnswer, result.isFirstAnswer, result.isSecondAnswer, result.foundCount);
  std::weak_ptr<const int> life = controller.LifeToken();
  SoloModeGameManager* solo = &controller;
  // The dialog may outlive the game manager too, so the callbacks that use it carry the life
  // token.
  m->onContinue = [solo, life] {
    if (!life.expired()) solo->ContinueStage();
  };
  m->onBack = [] { ViewManager::ChangeView<StageSelectView>(); };
  m->onCenterBack = [solo, life] {
    // The replay is reported before the view changes, while the controller is still there. If it
    // has already gone, the report is skipped but the player still returns to the stage list.
    if (!life.expired()) solo->ReportReplay();
    ViewManager::ChangeView<StageSelectView>();
  };
  m->onShare = [] {
    if (StageSelectView::shareChallenge) StageSelectView::shareChallenge();
  };
}

}  // namespace

void RegisterStageSelectScreen() {
  ViewCatalog::AddScreen<StageSelectView>("Stage select", &StageSelectView::Build);
  for (NodeTemplate t : StageSelectModalTemplates()) ViewCatalog::AddDialog(std::move(t));
  SoloModeGameManager::openStageClearModal = &OnStageCleared;
  SoloModeGameManager::openAnswerModal = &OpenAnswerModal;
}
