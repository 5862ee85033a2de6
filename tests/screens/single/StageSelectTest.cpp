// The stage select screen: pages of 100 cells with the locked ones after
// the last playable stage (the edge counts 1, 95, 100, 101), previous and
// next page, medals per stage, the weekly rank and points from the ranking
// service (rank 3 and 12), the retry and the way home after 15 seconds, the
// season notice once per term, and a stage tap that starts the stage.

#include <nlohmann/json.hpp>

#include "SingleFixture.h"
#include "content/art/GeneratedArt.h"
#include "engine/Resources.h"
#include "engine/sdl/OffscreenRenderer.h"
#include "match/SoloPlayDataBase.h"
#include "match/core/GameMode.h"
#include "match/solo/NewSeasonMessage.h"
#include "match/solo/SoloRecords.h"
#include "shell/RecycledList.h"
#include "shell/RuleModal.h"
#include "shell/Strings.h"

using namespace single;

namespace {

// A progress with `playable` stages open: one answer on each stage before
// the last (two on every seventh, for the second medal).
SoloModeProgress ProgressWithPlayable(int playable) {
  SoloModeProgress p;
  p.rankingTerm = "20261221";
  // Stops one short of `playable`, so the last open stage has no answer yet. With 1 nothing is
  // recorded; with 30, stages 1 to 29 are, and 7, 14, 21 and 28 get two answers.
  for (int level = 1; level < playable; ++level) {
    p.RegisterSoloModeStageRecord(level, IntTable(1, 1, 0));
    // The map differs from the first in its only cell, which makes it a second answer and not a
    // repeat.
    if (level % 7 == 0) p.RegisterSoloModeStageRecord(level, IntTable(1, 1, 1));
  }
  return p;
}

// Opens the screen on a prepared progress and plays the ranking service by hand. Opening sends a
// ranking request that stays in the transport until AnswerRanking or a refusal settles it. The
// static hooks only count, so leaving the screen shows up as a number.
struct StageSelectTest : SingleFixture {
  int titles = 0, mains = 0;
  void SetUp() override {
    SingleFixture::SetUp();
    AddView(NodeTemplate("StageSelect", &StageSelectView::Build));
    StageSelectView::openTitle = [this] { ++titles; };
    StageSelectView::openMainView = [this] { ++mains; };
    SoloRecords::ResetForTests();
    User::Self = User{};
    User::Self->id = "me";
    // Marks this term as already announced, so the season notice does not lie over the screen in
    // the other tests.
    NewSeasonMessage::UpdateSeason("20261221");
  }
  void TearDown() override {
    SoloRecords::ResetForTests();
    // The hooks hold a pointer to this fixture, so they must not stay set after it is gone.
    StageSelectView::openTitle = nullptr;
    StageSelectView::openMainView = nullptr;
    SingleFixture::TearDown();
  }
  StageSelectView* OpenWith(int playable) {
    // The progress is set before opening, because the cells are checked as soon as the view is
    // there. It replaces the whole record, so a test that wants other points sets them afterwards.
    User::Self->stats.soloModeProgress = ProgressWithPlayable(playable);
    return Open<StageSelectView>();
  }
  // The weekly ranking with the player at `rank`.
  void AnswerRanking(int rank) {
    ASSERT_FALSE(transport.waiting.empty());
    // The term in the request comes from the player's progress, which ProgressWithPlayable sets to
    // the same value.
    EXPECT_NE(transport.waiting.front().request.url.find("term=20261221"), std::string::npos);
    nlohmann::json users = nlohmann::json::array();
    users.push_back({{"id", "someone"}, {"nickname", "a"}, {"rank", 1}, {"point", 99}});
    // The id is the one SetUp gave the local user; that is how the row can be told from the other
    // player's.
    users.push_back({{"id", "me"}, {"nickname", "me"}, {"rank", rank}, {"point", 10}});
    transport.Answer(200, nlohmann::json{{"users", users}}.dump());
    Seconds(0.5);
  }
  static std::vector<int> Levels(const StageSelectView* v, bool unlocked) {
    std::vector<int> out;
    for (const auto& c : v->StageCellList)
      if (c.unlocked == unlocked) out.push_back(c.level);
    return out;
  }
  // A `from` above `to` gives an empty list, which the cases use for a page without locked cells.
  static std::vector<int> Range(int from, int to) {
    std::vector<int> out;
    for (int i = to; i >= from; --i) out.push_back(i);  // top (highest) first
    return out;
  }
  static bool Shown(Button* b) { return b->GetNode()->ActiveInHierarchy(); }
};

TEST_F(StageSelectTest, PagesAndLockedCellsAtTheEdgeCounts) {
  // Up to eight locked cells follow the last open stage, but never past the end of the page: 1
  // open gives 2 to 9, 95 gives 96 to 100 and not 103, and 100 gives none. With 101 open the
  // second page is shown, starting at 101.
  struct Case {
    int playable;
    int first, lockedFrom, lockedTo;  // lockedTo < lockedFrom: none
    bool pageLabel, previous;
  } cases[] = {
      {1, 1, 2, 9, false, false},
      {95, 1, 96, 100, false, false},
      {100, 1, 101, 100, false, false},
      {101, 101, 102, 109, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.playable);
    StageSelectView* v = OpenWith(c.playable);
    ASSERT_TRUE(v);
    EXPECT_EQ(Levels(v, true), Range(c.first, c.playable));
    EXPECT_EQ(Levels(v, false), Range(c.lockedFrom, c.lockedTo));
    EXPECT_EQ(v->pageLabel->GetNode()->ActiveInHierarchy(), c.pageLabel);
    EXPECT_EQ(Shown(v->toPreviousDivisionButton), c.previous);
    EXPECT_FALSE(Shown(v->toNextDivisionButton));
    EXPECT_EQ(v->stageList->Count(), static_cast<int>(v->StageCellList.size()));
    // Settles this opening's request before the next one; otherwise the next round would find the
    // old request at the front of the queue.
    AnswerRanking(40);
    ModalManager::CloseAll();
    Seconds(0.5);
  }
}

TEST_F(StageSelectTest, TheDevelopmentOverrideOpensItsCountWhateverWasPlayed) {
  SoloRecords::openStageCount = 12;
  // The count of 12 stays set in the second round, so it is the mode alone that decides between 12
  // and the 3 from the record.
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    SoloRecords::openStageCountMode = on;
    StageSelectView* v = OpenWith(3);
    ASSERT_TRUE(v);
    EXPECT_EQ(Levels(v, true), Range(1, on ? 12 : 3));
    AnswerRanking(40);
    ModalManager::CloseAll();
    Seconds(0.5);
  }
}

TEST_F(StageSelectTest, PreviousAndNextPage) {
  StageSelectView* v = OpenWith(101);
  AnswerRanking(40);
  EXPECT_EQ(v->pageLabel->GetText(), "101 - 200");
  Tap2(v->toPreviousDivisionButton);
  EXPECT_EQ(Levels(v, true), Range(1, 100));
  EXPECT_TRUE(Levels(v, false).empty());
  EXPECT_EQ(v->pageLabel->GetText(), "1 - 100");
  EXPECT_FALSE(Shown(v->toPreviousDivisionButton));
  EXPECT_TRUE(Shown(v->toNextDivisionButton));
  Tap2(v->toNextDivisionButton);
  // The second page names its full span of 101 to 200 although one stage on it is open.
  EXPECT_EQ(Levels(v, true), Range(101, 101));
  EXPECT_EQ(v->pageLabel->GetText(), "101 - 200");
  EXPECT_FALSE(Shown(v->toNextDivisionButton));
  EXPECT_TRUE(Shown(v->toPreviousDivisionButton));
}

TEST_F(StageSelectTest, CellsShowMedalsLocksAndTheNewestStagesInSight) {
  // With 30 open and eight locked the list has 38 cells, highest first. Index 38 - 20 = 18 is then
  // stage 20, far enough down to have no row.
  StageSelectView* v = OpenWith(30);
  AnswerRanking(40);
  // The newest playable stage is in sight.
  Node* row30 = nullptr;
  for (int i = 0; i < v->stageList->Count(); ++i)
    if (v->StageCellList[static_cast<std::size_t>(i)].level == 30) row30 = v->stageList->RowFor(i);
  ASSERT_TRUE(row30);
  // ... and the old ones below are out of sight.
  EXPECT_EQ(v->stageList->RowFor(static_cast<int>(v->StageCellList.size()) - 20), nullptr);
  // Finds a cell by its stage number, since the list index runs the other way. Gives null when the
  // stage is not listed or its row is out of sight, so it suits only stages near the newest.
  auto cellOf = [&](int level) -> StageCell* {
    for (int i = 0; i < v->stageList->Count(); ++i)
      if (v->StageCellList[static_cast<std::size_t>(i)].level == level)
        if (Node* row = v->stageList->RowFor(i)) return row->GetComponent<StageCell>();
    return nullptr;
  };
  StageCell* c28 = cellOf(28);  // two answers
  StageCell* c29 = cellOf(29);  // one
  StageCell* c31 = cellOf(31);  // locked
  ASSERT_TRUE(c28 && c29 && c31);
  EXPECT_EQ(c28->StageSelectButtonText->GetText(), "Stage 28");
  EXPECT_TRUE(c28->firstMedal->GetNode()->ActiveSelf());
  EXPECT_TRUE(c28->secondMedal->GetNode()->ActiveSelf());
  EXPECT_TRUE(c29->firstMedal->GetNode()->ActiveSelf());
  EXPECT_FALSE(c29->secondMedal->GetNode()->ActiveSelf());
  EXPECT_TRUE(c31->lockStageImage->ActiveSelf());
  EXPECT_FALSE(c31->StageSelectButton->interactable);

  // A tap on a locked cell must not reach the main view, so the counter stays at 0 until stage 30
  // is tapped.
  Tap2(c31->StageSelectButton);
  EXPECT_EQ(mains, 0);
  Tap2(cellOf(30)->StageSelectButton);
  EXPECT_EQ(mains, 1);
  EXPECT_EQ(SoloPlayDataBase::TriedLevel, 30);
  EXPECT_TRUE(GameMode::IsCurrentGameMode(GameMode::Mode::SoloPlayMode));
  ASSERT_TRUE(PuzzleData::CurrentPuzzleData);
  // The season's puzzle of that stage.
  auto expected = SoloPlayDataBase::GenerateStagePuzzle(30, 20261221);
  // Compares the contents, not the pointers: the expected puzzle is generated anew, and the same
  // stage and season must give the same mines.
  EXPECT_TRUE(*PuzzleData::CurrentPuzzleData->BombDistributionTable == *expected->BombDistributionTable);
}

TEST_F(StageSelectTest, RankMedalRankTextAndPoints) {
  GeneratedArt::Register();
  // Rank 3 is the last with a medal of its own; from 4 on the shared medal carries the rank as
  // text.
  for (int rank : {3, 12}) {
    SCOPED_TRACE(rank);
    StageSelectView* v = OpenWith(5);
    // Set after opening, since OpenWith replaces the progress. The service reports 10 points for
    // the player, so the label's 19 shows that the local record is what counts.
    User::Self->stats.soloModeProgress.point = 19;
    EXPECT_TRUE(ModalManager::IsModalOpened<LoadingModal>());
    AnswerRanking(rank);
    const std::string medal = rank <= 3 ? "Medal/medal_3" : "Medal/medal_4";
    EXPECT_EQ(v->rankImage->sprite, Resources::LoadSprite(medal));
    EXPECT_EQ(v->rankLabel->GetNode()->ActiveSelf(), rank > 3);
    if (rank > 3) {
      EXPECT_EQ(v->rankLabel->GetText(), "12");
    }
    EXPECT_EQ(v->pointLabel->GetText(), "19 pt");
    EXPECT_FALSE(v->rankingTerm->GetText().empty());
    EXPECT_FALSE(ModalManager::IsModalOpened<LoadingModal>());
  }
}

TEST_F(StageSelectTest, FailedFetchRetriesThenGoesHomeAfterFifteenSeconds) {
  StageSelectView* v = OpenWith(3);
  ASSERT_TRUE(v);
  transport.Refuse();
  Seconds(0.5);
  auto* error = Top<MessageModal>();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->bodyLabel->GetText(), Str::RankingErrorBody.Get());
  Tap(error->closeButton);
  Seconds(0.5);
  // Closing the first error sends exactly one new request. The 15 seconds pass while it waits, so
  // its failure leads to the second message, and closing that goes to the title without asking
  // again.
  ASSERT_EQ(transport.waiting.size(), 1u);  // asked again
  Seconds(15);
  transport.Refuse();
  Seconds(0.5);
  error = Top<MessageModal>();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->bodyLabel->GetText(), Str::RankingGiveUpBody.Get());
  Tap(error->closeButton);
  Seconds(0.5);
  EXPECT_EQ(titles, 1);
  EXPECT_TRUE(transport.waiting.empty());
}

TEST_F(StageSelectTest, SeasonNoticeOncePerTerm) {
  // Takes back the mark SetUp made, so this term counts as new.
  StoredSettings::DeleteKey(NewSeasonMessage::seasonKey);
  OpenWith(2);
  AnswerRanking(40);
  auto* notice = Top<MessageModal>();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->headerLabel->GetText(), "Challenge");
  // rfind with position 0 tests for a prefix, which leaves the text after the heading free.
  EXPECT_EQ(notice->bodyLabel->GetText().rfind("New Season has Started!\n\n", 0), 0u);
  // The term is already stored while the notice is still open, so the second opening stays quiet.
  EXPECT_EQ(NewSeasonMessage::GetSeason(), "20261221");
  Tap(notice->closeButton);
  Seconds(0.8);
  EXPECT_FALSE(ModalManager::IsOpened());
  // The same term again: no notice, the waiting dialog goes.
  OpenWith(2);
  AnswerRanking(40);
  Seconds(0.5);
  EXPECT_FALSE(ModalManager::IsOpened());
}

TEST_F(StageSelectTest, BackAndHowToPlay) {
  StageSelectView* v = OpenWith(4);
  AnswerRanking(40);
  CapturedEffects().clear();
  Tap(v->howToplayButton);
  // The challenge's own two pages, not the match rules.
  auto* howTo = Top<SoloModeHowToModal>();
  ASSERT_TRUE(howTo);
  EXPECT_EQ(howTo->pages.size(), SoloHowToPhraseList().size());
  EXPECT_EQ(howTo->pages.size(), 2u);
  EXPECT_EQ(Played(Const::SE::ClickButton), 1);
  // The back action closes the dialog first, then leaves for the title.
  EXPECT_TRUE(ViewManager::Back());
  Seconds(0.5);
  EXPECT_EQ(titles, 0);
  EXPECT_TRUE(ViewManager::Back());
  EXPECT_EQ(titles, 1);
  Tap(v->toTitleViewButton);  // not guarded
  EXPECT_EQ(titles, 2);
}

TEST_F(StageSelectTest, ScreenshotsOfBothPages) {
  GeneratedArt::Register();
  // 130 open stages give a second page with both open and locked cells, and a first page that is
  // all open.
  StageSelectView* v = OpenWith(130);
  User::Self->stats.soloModeProgress.point = 1234;
  AnswerRanking(2);
  Seconds(0.5);
  ASSERT_TRUE(RenderToPng(nullptr, 540, 960, (ShotDir() / "stageselect_page2.png").string()));
  Tap2(v->toPreviousDivisionButton);
  Seconds(0.2);
  ASSERT_TRUE(RenderToPng(nullptr, 540, 960, (ShotDir() / "stageselect_page1.png").string()));
}

}  // namespace
