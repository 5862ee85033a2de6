/*
 * Builds the playing screen that the matches, the solo mode, the tutorial and the reviews share,
 * and connects their controllers to it. Build makes the whole node tree, then one controller per
 * mode, and hands the controllers closures that lead back into the view. Initialize reads the
 * current game mode and picks the buttons, header and colours for it. During play the controllers
 * call LayOutPuzzle for a new puzzle and send animation cues, which Present turns into changes on
 * the screen. A match ends either through the shared finish closure or through Surrender, and both
 * clear the record of a running match.
 */
#include "screens/main/MainView.h"

#include <map>

#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/Time.h"
#include "match/MatchModes.h"
#include "match/Progress.h"
#include "match/Timer.h"
#include "match/bot/BotMatchGameManager.h"
#include "match/core/GameMode.h"
#include "online/OnlineMatchGameManager.h"
#include "online/PauseDetector.h"
#include "online/RoomManager.h"
#include "online/UnExpectedRecorder.h"
#include "platform/AdEvents.h"
#include "playfield/Board.h"
#include "playfield/BoardID.h"
#include "playfield/Colors.h"
#include "playfield/PlayfieldBuilder.h"
#include "playfield/StageManager.h"
#include "puzzle/UsedBlocks.h"
#include "screens/common/FieldFeedback.h"
#include "screens/main/MatchWidgets.h"
#include "match/review/ReviewModeGameManager.h"
#include "match/solo/SoloModeGameManager.h"
#include "match/tutorial/Tutorial.h"
#include "match/tutorial/TutorialPresenter.h"
#include "shell/GuideParts.h"
#include "services/AdScheduler.h"
#include "services/User.h"
#include "shell/AudioManager.h"
#include "shell/ModalManager.h"
#include "shell/Modals.h"
#include "shell/RuleModal.h"
#include "shell/ScreenHelpers.h"
#include "shell/ScreenBuilder.h"
#include "shell/SoundEffect.h"
#include "shell/Strings.h"
#include "shell/Theme.h"
#include "shell/ViewManager.h"

using Mode = GameMode::Mode;

// Hooks shared by all instances of the view, and they may be empty. Without openStageSelect the
// view leaves to the title, and without openTitle it goes to the view manager's first view. At a
// match's end onMatchFinished is tried first, then openTitle; with neither set, the view stays
// open.
std::function<void(const MatchEnding::Outcome&)> MainView::onMatchFinished;
std::function<void()> MainView::openTitle;
std::function<void()> MainView::openStageSelect;

namespace {

const Theme& T() { return Theme::Current(); }

bool IsMatchMode() { return MatchModes::IsMatchMode(GameMode::CurrentGameMode); }
bool IsReviewMode() {
  return GameMode::IsCurrentGameMode(Mode::RandomReviewMode) || GameMode::IsCurrentGameMode(Mode::FriendReviewMode);
}

// The board of the player's record; the default board without one.
const Board& PlayerBoard() { return User::Self ? Board::Get(User::Self->boardID) : Board::defaultBoard; }
// Callers here pass the default board's matching colour as the fallback.
Color BoardColor(const std::string& code, const std::string& fallback) {
  return Colors::ChangeColorCodeToColor(code, fallback);
}

// Sound effects by the names the in-match sequences use.
const std::map<std::string, Const::SE>& EffectsByName() {
  // Built at the first call and kept. Present looks up a cue's text here, so a sound that a
  // sequence names must be listed, or the cue plays nothing.
  static const std::map<std::string, Const::SE> effects = {
      {"CountDown", Const::SE::CountDown}, {"StartBattle", Const::SE::StartBattle},
      {"SolvedPuzzle", Const::SE::SolvedPuzzle}, {"Clear", Const::SE::Clear},
      {"NotClear", Const::SE::NotClear}, {"CutIn", Const::SE::CutIn},
  };
  return effects;
}

// Makes five marks, centred by a spacer at either end, and collects their images in `bound`. The
// callback holds `bound` by reference, so the vector has to outlive the building of the tree;
// Build passes vectors that belong to a component on the root.
Ui::Element ScoreMarks(const char* name, std::vector<Image*>& bound) {
  std::vector<Ui::Element> marks{Ui::Spacer()};
  for (int i = 0; i < 5; ++i)
    marks.push_back(Ui::Image("Mark" + std::to_string(i + 1), T().color.white).Size(T().main.scoreMark).PassTouches()
                        .With([&bound](Node* n) { bound.push_back(n->GetComponent<Image>()); }));
  marks.push_back(Ui::Spacer());
  return Ui::Row(name, std::move(marks)).Height(T().main.scoreMark.y).Spacing(T().space.row * 2);
}

// One side of the match header: name above level.
Ui::Element PlayerBlock(const char* name, Text*& nameLabel, Text*& levelLabel, TextAnchor align) {
  // The label parameters are references to the view's pointers, so that Bind can fill the members
  // themselves.
  return Ui::Column(name, {
      Ui::Label("Name", User::DefaultNickname).Font(T().font.small).Align(align).Height(T().main.nameHeight)
          .Bind(nameLabel),
      Ui::Label("Level", "").Font(T().font.tiny).Align(align).Height(T().main.levelHeight).SingleLine()
          .Bind(levelLabel),
  }).Flex().Padding({T().space.screenEdge, T().space.screenEdge, 0, 0});
}

// A full-screen panel of a sequence: its board background and shader. A
// panel that blocks touches keeps the pieces below from being moved.
Ui::Element Panel(const char* name, Image*& background, Image*& shader, bool blocksTouches,
                  std::vector<Ui::Element> content) {
  // The two pictures come first so that the content lies over them. The shader lets touches
  // through in either case; `blocksTouches` decides for the background alone, and with it for the
  // panel.
  std::vector<Ui::Element> children{
      Ui::Image("Background", T().color.paper).Overlay().PassTouches(!blocksTouches).Bind(background),
      Ui::Image("Shader", T().color.clear).Overlay().PassTouches().Bind(shader),
  };
  for (auto& c : content) children.push_back(std::move(c));
  return Ui::Column(name, std::move(children)).Overlay().Active(false).Spacing(T().space.section);
}

// Adds the component that fills one row of the status panel's progress table. The cell width is
// the one the table is measured with: it is five such cells wide, so the two must change together.
ProgressArea* AreaOf(Node* n, ProgressCell::Player player) {
  auto* area = n->AddComponent<ProgressArea>();
  area->player = player;
  area->cellWidth = T().main.progressCell;
  return area;
}

}  // namespace

// Level 12 with a streak of 3 gives "3 Winning Streak   Level:12"; with a streak of 0 or less it
// is just "Level:12".
std::string MainView::LevelText(int level, int winningStreak) {
  if (winningStreak <= 0) return "Level:" + std::to_string(level);
  return std::to_string(winningStreak) + " Winning Streak   Level:" + std::to_string(level);
}

// The order matters: Ui::Screen sets `view`, filling the tree binds its members, and the
// controllers come last because some of their wiring uses the bound medals, guide and tabs at
// once. The hooks are closures, so a controller needs to know nothing about the view's type.
std::unique_ptr<Node> MainView::Build() {
  const Theme& theme = T();
  MainView* view = nullptr;
  auto root = Ui::Screen("Main", view);
  view->animationManager = root->AddComponent<AnimationManager>();
  root->AddComponent<FieldFeedback>();

  // Positions for the playfield, taken from the theme. The slot below captures this struct by
  // value, so it must be complete before the tree is described.
  PlayfieldLayout field;
  field.fieldCenter = theme.main.fieldCenter;
  field.stockCenter = theme.main.stockCenter;
  field.stockSize = theme.main.stockSize;
  field.opponentStockCenter = theme.main.opponentStockCenter;
  field.debugButtonCenter = theme.main.answerButtonCenter;
  field.debugButtonSize = theme.size.toolButton;

  std::vector<Image*>* myScores = nullptr;
  std::vector<Image*>* oppScores = nullptr;
  // Created ahead of the tree because ScoreMarks needs its two vectors to put the marks in. The
  // component stays on the root, so the addresses remain good after Build returns.
  auto* scores = root->AddComponent<ProgressInHeader>();
  myScores = &scores->myLiveScores;
  oppScores = &scores->oppLiveScores;

  // Makes a button of the tool size and binds it to the given member; used by the button row and
  // by the status panel, whose buttons have members of their own.
  auto tool = [&](const char* name, const Phrase& caption, Button*& bound) {
    return Ui::Button(name, caption).Size(theme.size.toolButton).Font(theme.font.small).Bind(bound);
  };
  const float edge = theme.space.screenEdge;

  // Elements without Overlay share the column's height from top to bottom; those with Overlay lie
  // over the screen instead. Later overlays lie above earlier ones, so the playfield, the guide,
  // the cut-in and the panels have to keep their order.
  Ui::Fill(root.get(), Ui::Column("Main", {
      // The board's pattern, two copies side by side sliding at the speed the
      // mode's controller sets.
      Ui::Stack("BackgroundSkin", {
          Ui::Image("Tile", theme.color.white).PassTouches().Bind(view->background_skin),
          Ui::Image("NextTile", theme.color.white).PassTouches().Bind(view->background_skin_next),
      }).Overlay().PassTouches().Active(false).With([](Node* n) {
        // Clips the two sliding tiles to the stack's own area, so the copy that is waiting beside
        // it does not show.
        n->AddComponent<RectMask>();
        // The right side of an assignment is evaluated first, so the ScrollingBackground is added
        // before the BackgroundSpeedControl that steers it.
        n->AddComponent<BackgroundSpeedControl>()->material = n->AddComponent<ScrollingBackground>();
      }),
      Ui::Image("BackgroundShader", theme.color.clear).Overlay().PassTouches().Bind(view->background_shader),
      Ui::Stack("Header", {
          Ui::Row("RandomMatchHeader", {
              PlayerBlock("Me", view->myNameLabelInHeader, view->myLevelLabel, TextAnchor::MiddleLeft),
              Ui::Column("Score", {
                  Ui::Spacer(), ScoreMarks("MyScores", *myScores), ScoreMarks("OpponentScores", *oppScores), Ui::Spacer(),
              }).Width(theme.main.scoreWidth).Spacing(theme.space.row * 2),
              PlayerBlock("Opponent", view->opponentNameLabelInHeader, view->opponentLevelLabel, TextAnchor::MiddleRight),
          }).Background(theme.color.paper).PassTouches().Bind(view->randomMatchHeader).Bind(view->randomMatchHeaderImage),
          Ui::Row("SoloHeader", {
              Ui::Label("StageLevel", "").Font(theme.font.title).Flex().Bind(view->stageLevelLabel),
              Ui::Image("FirstMedal", theme.color.white).Size(theme.main.medal).Bind(view->firstMedal),
              Ui::Image("SecondMedal", theme.color.white).Size(theme.main.medal).Bind(view->secondMedal),
          }).Padding({edge, edge, 0, 0}).Spacing(edge).Background(theme.color.paper).PassTouches().Active(false)
            .Bind(view->solomodeHeader).Bind(view->solomodeHeaderImage),
          // The review: one tab per puzzle, both players' results on the chosen one.
          Ui::Column("ReviewHeader", {
              Ui::Slot("Tabs", [] { return TabRow::Make(); }).Height(theme.main.reviewTabsHeight).Bind(view->tabs),
              Ui::Row("Results", {
                  Ui::Label("Mine", "").Font(theme.font.small).Flex().Bind(view->myReviewResult),
                  Ui::Label("Opponent", "").Font(theme.font.small).Flex().Bind(view->opponentReviewResult),
              }).Flex(),
          }).Padding({edge, edge, edge, 0}).Background(theme.color.paper).PassTouches().Active(false)
            .Bind(view->reviewModeHeader).Bind(view->reviewModeHeaderImage),
      }).Height(theme.size.headerHeight).Bind(view->header),
      // The remaining time over a faint track, so an almost empty gauge still reads.
      Ui::Stack("Timer", {
          Ui::Image("Track", theme.main.gaugeTrack).PassTouches(),
          Ui::Image("TimerGauge", theme.color.accent).PassTouches().With([](Node* n) {
            auto* gauge = n->GetComponent<Image>();
            // A horizontally filled image can show the remaining share of the time without
            // changing its size; TimerGameObject receives it as its gauge.
            gauge->type = ImageType::Filled;
            gauge->fillMethod = FillMethod::Horizontal;
            n->AddComponent<TimerGameObject>()->gauge = gauge;
          }).Bind(view->progressImage),
      }).Height(theme.main.gaugeHeight),
      Ui::Spacer(),
      Ui::Row("ButtonRow", {
          tool("RetireButton", Str::Surrender, view->retireButton),
          tool("ToStageSelectButton", Str::ToStages, view->toStageSelectButton),
          tool("HowToPlayButton", Str::HowToPlayShort, view->randomMatchHowToPlayButton),
          tool("SoloHowToPlayButton", Str::HowToPlayShort, view->soloModeHowToPlayButton),
          tool("ToTitleButton", Str::Leave, view->toTitleViewButton),
          tool("ReviewAnswerButton", Str::ShowAnswer, view->reviewAnswerButton),
      }).Height(theme.size.toolRowHeight).Padding({2 * edge, edge, 0, 0}).Spacing(edge),
      // Over the whole screen and above the rows, so the answer button is hit first.
      Ui::Slot("Playfield", [field] { return BuildPlayfield(field); }).Overlay().Bind(view->stageManager),
      // The tutorial's panels and pointing arrow, above the field.
      Ui::Slot("Guide", [] { return GuideOverlay::Make(); }).Overlay().Bind(view->guide),
      Ui::Stack("HurryUp", {
          Ui::Image("Cutin", theme.color.clear).PassTouches().Bind(view->background_cutin),
          Ui::Label("Label", HurryUpRules::HurryUpLabel).Font(theme.font.banner * 0.6f)
              .TextColor(theme.color.bannerText),
      }).Overlay().Size(theme.main.cutInSize).Place(Ui::Anchor::Center, theme.main.cutInCenter)
        .Background(theme.color.banner).PassTouches().Active(false).With([](Node* n) {
          // The cut-in node starts switched off, so HurryUpText sits on its parent and keeps the
          // node as the thing to show. This callback needs the node to be attached and its
          // children built, since it uses Parent() and looks up the label by name.
          auto* hurry = n->Parent()->AddComponent<HurryUpText>();
          hurry->cutInImages = n;
          n->AddComponent<CutInPlayer>();
          hurry->label = n->Find("Label")->GetComponent<Text>();
        }),
      // The pieces are laid out under the opening countdown: it keeps them still.
      Panel("OpeningPanel", view->background_countDown, view->background_countDown_shader, true, {
          Ui::Spacer(),
          Ui::Label("MyShout", "").Font(theme.font.title).Height(theme.main.shoutHeight).Bind(view->myShoutLabel),
          Ui::Label("Versus", "VS").Font(theme.font.title).TextColor(theme.color.muted).Height(theme.main.nameHeight),
          Ui::Label("CountDown", "").Font(theme.font.banner * 2).Height(theme.main.countDownHeight)
              .Bind(view->openingText),
          Ui::Label("OpponentShout", "").Font(theme.font.title).Height(theme.main.shoutHeight)
              .Bind(view->opponentShoutLabel),
          Ui::Spacer(),
      }).Bind(view->openingPanel),
      Ui::Stack("ClearMessage", {
          Ui::Label("Text", Str::ClearMessage).Font(theme.font.banner).TextColor(theme.color.bannerText),
      }).Overlay().Size(theme.practice.bannerSize).Place(Ui::Anchor::Center, theme.main.fieldCenter)
        .Background(theme.color.banner).PassTouches().Active(false).Bind(view->clearMessage),
      // The stock is empty while the status shows, and the next puzzle's pieces
      // are touchable the moment its clock starts.
      Panel("StatusPanel", view->background_LiveScore, view->background_LiveScore_shader, false, {
          Ui::Spacer(),
          Ui::Row("Characters", {
              Ui::Column("Me", {
                  Ui::Image("Character", theme.color.white).Size(theme.main.character).Bind(view->myCharacter),
                  Ui::Label("Name", "").Font(theme.font.small).Height(theme.main.nameHeight).Bind(view->statusMyName),
              }).Flex(),
              Ui::Column("Opponent", {
                  Ui::Image("Character", theme.color.white).Size(theme.main.character).Bind(view->opponentCharacter),
                  Ui::Label("Name", "").Font(theme.font.small).Height(theme.main.nameHeight)
                      .Bind(view->statusOpponentName),
              }).Flex(),
          }).Height(theme.main.character.y + theme.main.nameHeight),
          Ui::Column("ProgressTable", {
              Ui::Row("You", {}).Height(theme.main.progressRow).With([](Node* n) { AreaOf(n, ProgressCell::Player::You); }),
              Ui::Row("Number", {}).Height(theme.main.progressRow)
                  .With([](Node* n) { AreaOf(n, ProgressCell::Player::Number); }),
              Ui::Row("Opp", {}).Height(theme.main.progressRow).With([](Node* n) { AreaOf(n, ProgressCell::Player::Opp); }),
          }).Size({theme.main.progressCell * 5, theme.main.progressRow * 3}),
          Ui::Label("Message", AnimationManager::WaitingMessage).Height(theme.size.captionHeight).Bind(view->messageLabel),
          Ui::Label("StatusCountdown", "").Font(theme.font.banner).Height(theme.main.countDownHeight)
              .Bind(view->statusCountdownLabel),
          Ui::Row("Buttons", {
              Ui::Spacer(),
              tool("RetireButton", Str::Surrender, view->retireButtonInLiveScore),
              tool("HowToPlayButton", Str::HowToPlayShort, view->howToPlayButtonInLiveScore),
              Ui::Spacer(),
          }).Height(theme.size.toolRowHeight).Spacing(edge),
          Ui::Spacer(),
          // Over the whole status panel: the announcement is all there is to read.
          Ui::Stack("SuddenDeathPanel", {
              Ui::Label("Picture", Str::SuddenDeath).Font(theme.font.display).TextColor(theme.color.bannerText)
                  .Size(theme.practice.bannerSize).Place(Ui::Anchor::Center).Active(false)
                  .Bind(view->suddenDeathPicture),
          }).Overlay().Background(theme.color.banner).PassTouches().Active(false).Bind(view->suddenDeathPanel),
      }).Bind(view->statusPanel),
  }).Spacing(theme.space.row).Padding({0, 0, 0, theme.space.screenBottom}).Background(theme.color.paper)
    .PassTouches().Bind(view->background_plane));

  // One node per mode's controller: the one not in charge switches its own node off.
  view->botMatch = root->CreateChild("BotMatch")->AddComponent<BotMatchGameManager>();
  // Both online controllers are created whatever the mode is, so code that acts on "the"
  // controller has to ask IsInCharge() first.
  view->randomMatch = root->CreateChild("RandomMatch")->AddComponent<RandomMatchGameManager>();
  view->friendMatch = root->CreateChild("FriendMatch")->AddComponent<FriendMatchGameManager>();
  // On the root rather than on a mode's node, so it is not switched off together with a controller
  // that is not in charge.
  view->pauseDetector = root->AddComponent<PauseDetector>();
  // The closures given to the controllers hold `view` without a life check: the controllers sit on
  // nodes below the view's own root.
  view->animationManager->present = [view](const AnimationCue& cue) { view->Present(cue); };
  view->botMatch->animationManager = view->animationManager;
  view->botMatch->layOutPuzzle = [view] { view->LayOutPuzzle(); };
  // The regular end of a match, shared by the bot and both online controllers. The question about
  // surrender is closed first, so it cannot be answered for a match that is already decided, and
  // the running-match record is cleared before another view opens.
  auto finished = [view](const MatchEnding::Outcome& outcome) {
    view->CloseSurrenderDialog();
    UnExpectedRecorder::RecordMatchFinish();
    if (onMatchFinished) {
      // With this hook set, choosing the next view is left to it; openTitle is not called as well.
      onMatchFinished(outcome);
    } else if (openTitle) {
      openTitle();
    }
  };
  view->botMatch->onMatchFinished = finished;
  auto toTitle = [view] { view->LeaveToTitle(); };
  // The casts give the list one element type, the common base class, so that both controllers can
  // be wired in one loop.
  for (OnlineMatchGameManager* online : {static_cast<OnlineMatchGameManager*>(view->randomMatch),
                                         static_cast<OnlineMatchGameManager*>(view->friendMatch)}) {
    online->animationManager = view->animationManager;
    online->layOutPuzzle = [view] { view->LayOutPuzzle(); };
    online->onMatchFinished = finished;
    online->goToTitle = toTitle;
  }
  // The bot controller gets no way to the title of its own here; the pause detector receives both
  // the controller and the closure for leaving.
  view->pauseDetector->botMatch = view->botMatch;
  view->pauseDetector->goToTitle = toTitle;

  // The single-player modes.
  auto layOut = [view] { view->LayOutPuzzle(); };
  view->solo = root->CreateChild("SoloMode")->AddComponent<SoloModeGameManager>();
  view->solo->animationManager = view->animationManager;
  view->solo->layOutPuzzle = layOut;
  // Puts the pieces back where they began without laying the puzzle out again, unlike the closure
  // above.
  view->solo->resetPieces = [view] { view->stageManager->MoveAllBlocksToInitialPosition(); };
  // Lets the controller update the stage number and the medals without knowing the header's
  // labels.
  view->solo->showHeader = [view](int level, bool first, bool second) { view->UpdateSoloModeHeader(level, first, second); };
  // The medals are plain images in the tree and become buttons here: index 0 opens the first
  // answer, index 1 the second. `index = index` copies the value into the closure, as the name
  // itself lasts for one round of the loop.
  for (auto [medal, index] : {std::pair{view->firstMedal, 0}, std::pair{view->secondMedal, 1}})
    medal->GetNode()->AddComponent<Button>()->onClick += [index = index] { SoloModeGameManager::OpenAnswer(index); };

  Node* tutorial = root->CreateChild("Tutorial");
  view->tutorialAnimation = tutorial->AddComponent<TutorialAnimationManager>();
  // Passes the guide overlay by value, so it must be bound by now. The first closure lets the
  // tutorial show or hide the how-to-play button, which Initialize switches off outside the solo
  // mode.
  view->tutorialAnimation->present = MakeTutorialPresenter(
      view->guide, {theme.main.fieldCenter, theme.main.stockCenter},
      [view](bool on) {
        if (view->soloModeHowToPlayButton) view->soloModeHowToPlayButton->GetNode()->SetActive(on);
      },
      toTitle);
  view->tutorial = tutorial->AddComponent<TutorialGameManager>();
  view->tutorial->animationManager = view->animationManager;
  // The tutorial works with two animation managers: the shared one, whose cues end in Present, and
  // its own, whose cues go to the tutorial presenter.
  view->tutorial->tutorialAnimation = view->tutorialAnimation;
  view->tutorial->layOutPuzzle = layOut;

  view->review = root->CreateChild("Review")->AddComponent<ReviewModeGameManager>();
  view->review->animationManager = view->animationManager;
  view->review->layOutPuzzle = layOut;
  view->review->moveBlocksToAnswerPosition = [view] { view->stageManager->MoveBlocksToAnswerPosition(); };
  // Dereferences the tab row and the review controller right away, so both must exist at this
  // point.
  PresentReviewTabs(*view->tabs, *view->review);
  // Fills the two result labels of the review header; both texts are replaced together, so they
  // belong to the same puzzle.
  view->review->showResults = [view](const std::string& mine, const std::string& opponent) {
    view->myReviewResult->SetText(mine);
    view->opponentReviewResult->SetText(opponent);
  };
  return root;
}

// Sets up the current puzzle for whichever controller asks: the field, then the player's pieces,
// then the opponent's in a match only. Without a stage manager it does nothing.
void MainView::LayOutPuzzle() {
  if (!stageManager) return;
  stageManager->CreateField();
  stageManager->CreateBlocks();
  if (IsMatchMode()) stageManager->CreateOpponentBlocks();
}

// Expects the game mode to be set before the view opens. Buttons and headers are chosen once,
// here, while several click handlers read the mode again when pressed. The handlers are added to
// the events, so running this twice on one view would make a press act twice.
void MainView::Initialize() {
  AdEvents::Raise(AdEvents::RemoveBottomBanner);
  AudioManager::PlayBGM(MatchModes::BackgroundMusic(GameMode::CurrentGameMode));
  // These flags decide the button row. The solo mode shows the stage select, how-to-play and leave
  // buttons; a match shows surrender and how-to-play; a review shows leave and the answer button.
  // In the tutorial just the leave button is on at first.
  const bool match = IsMatchMode();
  const bool solo = GameMode::IsCurrentGameMode(Mode::SoloPlayMode);
  // Which buttons the mode offers.
  if (retireButton) retireButton->GetNode()->SetActive(match);
  if (randomMatchHowToPlayButton) randomMatchHowToPlayButton->GetNode()->SetActive(match);
  if (toStageSelectButton) toStageSelectButton->GetNode()->SetActive(solo);
  if (soloModeHowToPlayButton) soloModeHowToPlayButton->GetNode()->SetActive(solo);
  if (toTitleViewButton) toTitleViewButton->GetNode()->SetActive(!match);
  if (reviewAnswerButton) {
    reviewAnswerButton->GetNode()->SetActive(IsReviewMode());
    // Subscribed in every mode, but the button can be pressed in a review only, since its node is
    // off elsewhere.
    reviewAnswerButton->onClick += [this] {
      if (review) review->ShowAnswer();
    };
  }
  // The opponent's pieces belong to a match only.
  if (stageManager && stageManager->opponentBlockStockArea) stageManager->opponentBlockStockArea->SetActive(match);

  if (toTitleViewButton)
    toTitleViewButton->onClick += [this] {
      // After a friend match the way out is a different question: whether to play again. That
      // dialog has its own road to the title.
      if (GameMode::IsCurrentGameMode(Mode::FriendReviewMode)) {
        AskFriendRematch();
        return;
      }
      auto* m = ModalManager::Open<ConfirmModal>();
      if (!m) return;
      // Just the accepting answer has a callback; cancelling leaves the game as it was.
      m->SetValue(ModalMessage("退室", "退室しますか？"), [this] {
        // Leaving the challenge stops its play-time account.
        if (GameMode::IsCurrentGameMode(Mode::SoloPlayMode)) AdScheduler::StopChallengeTimer();
        LeaveToTitle();
      });
      m->SetButtonLabelWords("退室します", "キャンセル");
    };
  for (Button* b : {retireButton, retireButtonInLiveScore})
    if (b) b->onClick += [this] { AskSurrender(); };
  // The rules of what is being played: the challenge's own pages in the
  // solo mode, the tutorial's picture in the tutorial, else the rules.
  for (Button* b : {soloModeHowToPlayButton, randomMatchHowToPlayButton, howToPlayButtonInLiveScore})
    if (b) b->onClick += [] {
      if (GameMode::IsCurrentGameMode(Mode::SoloPlayMode)) {
        ModalManager::Open<SoloModeHowToModal>();
      } else if (GameMode::IsCurrentGameMode(Mode::TutorialMode)) {
        ModalManager::Open<TutorialRuleModal>();
      } else {
        ModalManager::Open<RuleModal>();
      }
    };
  if (toStageSelectButton)
    toStageSelectButton->onClick += [this] {
      // `this->solo` is the controller; plain `solo` would name the local flag above. The
      // retirement is reported before the view is left.
      if (this->solo) this->solo->ReportRetire();
      if (openStageSelect) {
        openStageSelect();
      } else {
        LeaveToTitle();
      }
    };

  // A match reserves the interstitial that the next match start shows.
  if (match) AdScheduler::OnMatchScreenOpened();
  // Runs as a sequence over several frames, because the opponent's data may arrive later. The rest
  // of this method does not wait for it.
  if (match) StartSequence(UpdateUserInfo());
  // Cleared at the regular end; still set at the next start, it tells of an interrupted match.
  if (GameMode::IsOnlineMatchMode() || GameMode::IsCurrentGameMode(Mode::BotMatchMode))
    UnExpectedRecorder::RecordMatchStart();
  // Must come before SetHeaderColor, which colours the header image chosen here.
  ChangeHeader();
  SetBackgroundColor();
  SetHeaderColor();
  SetProgressColor();
}

// The back key does what the visible button would do. In a match it asks about surrender;
// elsewhere it presses the leave button, so the handler added in Initialize also covers the friend
// review. It returns true in either case.
bool MainView::OnBack() {
  if (IsMatchMode()) {
    AskSurrender();
  } else if (toTitleViewButton) {
    toTitleViewButton->Press();
  }
  return true;
}

// The single way to the title for the closures, dialogs and buttons of this view.
void MainView::LeaveToTitle() {
  if (openTitle) {
    openTitle();
    return;
  }
  ViewManager::ChangeToFirstView();
}

// Asks whether to play the friend again after a review. The dialog can outlast this view, so both
// answers carry a life token and test it before they touch the view.
void MainView::AskFriendRematch() {
  auto* m = ModalManager::Open<ConfirmModal>();
  if (!m) return;
  m->SetValue(
      ModalMessage("フレンドマッチ", "フレンドともう一度遊びますか？"),
      [this, life = LifeToken()] {
        if (life.expired()) return;
        // The room's properties of the finished match are removed before the wait for the friend
        // begins. The closure passed to the wait leads back to the title.
        RoomManager::RemoveAllCustomProperties();
        rematch_.StartWaitingFriend(*this, CheckRoomSeconds, [this] { LeaveToTitle(); });
      },
      [this, life = LifeToken()] {
        // Leaving the room does not need the view, so it happens even when the view is gone; only
        // the change to the title depends on it.
        FriendRematch::LeaveRoom();
        if (!life.expired()) LeaveToTitle();
      });
  m->SetButtonLabelWords("もう一度遊ぶ", "タイトルへ戻る");
}

// True once nothing may change the result any more: a winner is decided, the sudden death is
// finished, or the controller in charge has finished or been retired. Controllers that are not in
// charge are skipped, so their flags do not count. With no controller in charge the answer is
// false.
bool MainView::IsMatchOver() const {
  if (Progress::IsWinnerDecided() || Progress::IsSuddenDeathFinished()) return true;
  // The bot controller, when in charge, settles the answer alone; the online ones are then not
  // asked.
  if (botMatch && botMatch->IsInCharge()) return botMatch->isFinishGameCalled || botMatch->isRetire;
  for (const OnlineMatchGameManager* online : {static_cast<const OnlineMatchGameManager*>(randomMatch),
                                               static_cast<const OnlineMatchGameManager*>(friendMatch)})
    if (online && online->IsInCharge()) return online->isFinishGameCalled || online->isRetire;
  return false;
}

// Opens the question at most once at a time and not after the match is decided. Cancelling has no
// callback here, so a new question can open only when `surrenderDialog_` reads empty again.
void MainView::AskSurrender() {
  if (IsMatchOver() || surrenderDialog_) return;
  auto* m = ModalManager::Open<ConfirmModal>();
  if (!m) return;
  // The match goes on behind the dialog and the view may close meanwhile, hence the life token;
  // Surrender then checks the state of the match once more.
  m->SetValue(ModalMessage("Surrender", "降参しますか？\n（経験値はもらえません）"), [this, life = LifeToken()] {
    if (!life.expired()) Surrender();
  });
  m->SetButtonLabelWords("Surrender", "Cancel");
  surrenderDialog_ = m;
}

// Called from the finish closure. Does nothing but reset the reference when no question is open.
void MainView::CloseSurrenderDialog() {
  if (ConfirmModal* m = surrenderDialog_.Get()) {
    // Closed by the match, not by the player: neither answer runs.
    m->onAcceptFinish = nullptr;
    // Both callbacks are removed before Close, so that closing cannot count as an answer.
    m->onDenyFinish = nullptr;
    m->Close();
  }
  surrenderDialog_ = nullptr;
}

// Carries out an accepted surrender: retire the controller in charge, leave the network, record
// the result, then change the view. The steps need the mode and the controllers, so the change of
// view has to stay last.
void MainView::Surrender() {
  // The dialog has been answered, so the reference is dropped first; a later CloseSurrenderDialog
  // then finds nothing to close.
  surrenderDialog_ = nullptr;
  // The match was decided while the question was open: its result stands.
  if (IsMatchOver()) return;
  // Marks the controller in charge only. IsMatchOver reads isRetire from that same controller,
  // which is what keeps a second surrender out.
  if (botMatch && botMatch->IsInCharge()) botMatch->SetIsRetire(true);
  for (OnlineMatchGameManager* online : {static_cast<OnlineMatchGameManager*>(randomMatch),
                                         static_cast<OnlineMatchGameManager*>(friendMatch)})
    if (online && online->IsInCharge()) online->SetIsRetire(true);
  // Online matches only; a match against the bot has no connection to end.
  if (GameMode::IsOnlineMatchMode()) RoomManager::Disconnect();
  // Recorded before the view goes.
  if (GameMode::IsCurrentGameMode(Mode::FriendMatchMode)) {
    // Friend matches have their own retirement, while random and bot matches share one.
    MatchEnding::RetireFriendMatch();
  } else {
    MatchEnding::RetireRandomOrBotMatch();
  }
  // This path clears the record itself instead of relying on the finish closure. Left set, it
  // would make the next start take this match for an interrupted one.
  UnExpectedRecorder::RecordMatchFinish();
  LeaveToTitle();
}

// Shows the header of the current mode and remembers its image for SetHeaderColor. In a mode with
// none of the three headers, `currentHeaderImage` stays null and the colouring is skipped.
void MainView::ChangeHeader() {
  if (randomMatchHeader) randomMatchHeader->SetActive(IsMatchMode());
  if (solomodeHeader) solomodeHeader->SetActive(GameMode::IsCurrentGameMode(Mode::SoloPlayMode));
  if (reviewModeHeader) reviewModeHeader->SetActive(IsReviewMode());
  currentHeaderImage = nullptr;
  for (auto [header, image] : {std::pair{randomMatchHeader, randomMatchHeaderImage},
                               std::pair{solomodeHeader, solomodeHeaderImage},
                               std::pair{reviewModeHeader, reviewModeHeaderImage}})
    if (header && header->ActiveSelf()) {
      // The first header that is switched on wins; the modes tested above are meant to exclude one
      // another.
      currentHeaderImage = image;
      break;
    }
}

// Gives the player's board colours to the screen and its two full-screen panels, so the opening
// and status panels look like the same board. It also chooses the sliding pattern.
void MainView::SetBackgroundColor() {
  const Board& board = PlayerBoard();
  const Board& fallback = Board::defaultBoard;
  Color plane = BoardColor(board.BackgroundColor, fallback.BackgroundColor);
  Color shader = BoardColor(board.ShaderColor, fallback.ShaderColor);
  // The board supplies just the shader's tint; its strength comes from the theme, whatever alpha
  // the colour code produced.
  shader.a = T().main.shaderAlpha;
  for (Image* i : {background_plane, background_countDown, background_LiveScore})
    if (i) i->color = plane;
  for (Image* i : {background_shader, background_countDown_shader, background_LiveScore_shader})
    if (i) i->color = shader;
  if (background_skin) {
    // Cleared first, so that a missing record or board id 0 ends up without a pattern.
    background_skin->sprite = nullptr;
    if (User::Self && User::Self->boardID != 0)
      background_skin->sprite = Resources::LoadSprite("Skin/Background/" + std::string(BoardIDName(static_cast<BoardID>(User::Self->boardID))));
    // Both tiles need the same picture, or the pattern would change where one copy follows the
    // other.
    if (background_skin_next) background_skin_next->sprite = background_skin->sprite;
    // The stack holding both tiles is on only with a picture. When the sprite cannot be loaded the
    // pointer is null, and the plain colour shows instead.
    background_skin->GetNode()->Parent()->SetActive(background_skin->sprite != nullptr);
  }
}

void MainView::SetHeaderColor() {
  // Nothing to colour when the mode has no header or the header is hidden.
  if (!currentHeaderImage || !currentHeaderImage->GetNode()->ActiveInHierarchy()) return;
  const Board& board = PlayerBoard();
  currentHeaderImage->color = BoardColor(board.HeaderColor, Board::defaultBoard.HeaderColor);
  Color text = BoardColor(board.TextColor, Board::defaultBoard.TextColor);
  // Names and levels exist in the match header only, so they take the board's text colour just
  // there.
  if (currentHeaderImage == randomMatchHeaderImage) {
    for (Text* t : {myNameLabelInHeader, opponentNameLabelInHeader, myLevelLabel, opponentLevelLabel})
      if (t) t->color = text;
  }
  if (currentHeaderImage == reviewModeHeaderImage && reviewProgressImage)
    reviewProgressImage->color = BoardColor(board.ProgressColor, Board::defaultBoard.ProgressColor);
  if (stageLevelLabel) stageLevelLabel->color = text;
}

void MainView::SetProgressColor() {
  // Replaces the accent colour the gauge got in Build.
  if (progressImage) progressImage->color = BoardColor(PlayerBoard().ProgressColor, Board::defaultBoard.ProgressColor);
}

// Writes the player's own name and level at once, then waits for the opponent's record and fills
// in that side. As a coroutine it gives control back each frame, so the opening goes on meanwhile.
StepSequence MainView::UpdateUserInfo() {
  if (User::Self) {
    for (Text* t : {myNameLabel, myNameLabelInHeader})
      if (t) t->SetText(User::Self->nickname);
    if (myLevelLabel) myLevelLabel->SetText(LevelText(User::Self->level, User::Self->stats.winningStreak));
  }
  // The wait ends after 5000 ms. If the record is still missing then, the opponent's labels keep
  // their built texts and the cut-in keeps its clear colour.
  const std::int64_t start = Time::UtcNowMilliseconds();
  while (!User::CurrentOpponentUser && Time::UtcNowMilliseconds() - start < 5000) co_await NextFrame();
  if (!User::CurrentOpponentUser) co_return;
  // A reference is enough, since no further wait follows during which the record could be
  // replaced.
  const User& opponent = *User::CurrentOpponentUser;
  for (Text* t : {opponentNameLabel, opponentNameLabelInHeader})
    if (t) t->SetText(opponent.nickname);
  if (opponentLevelLabel) opponentLevelLabel->SetText(LevelText(opponent.level, opponent.stats.winningStreak));
  if (background_cutin) {
    background_cutin->sprite =
        Resources::LoadSprite("Skin/Cutin/" + std::string(BoardIDName(static_cast<BoardID>(opponent.boardID))));
    // Without a picture the image turns clear, so the banner colour behind it shows instead of a
    // white block.
    background_cutin->color = background_cutin->sprite ? T().color.white : T().color.clear;
  }
}

// Called by the solo controller through its showHeader hook; level 7 gives "Stage 7". The flags
// say which of the two answers have their medal.
void MainView::UpdateSoloModeHeader(int stageLevel, bool isFirstMedalActive, bool isSecondMedalActive) {
  if (stageLevelLabel) stageLevelLabel->SetText("Stage " + std::to_string(stageLevel));
  // The medals of the stage select's cells: bronze for the first answer, gold for the second.
  if (firstMedal) {
    // Loaded at the first call and kept, so later stages only switch the node on or off.
    if (!firstMedal->sprite) firstMedal->sprite = Resources::LoadSprite("Medal/medal_3");
    firstMedal->GetNode()->SetActive(isFirstMedalActive);
  }
  if (secondMedal) {
    if (!secondMedal->sprite) secondMedal->sprite = Resources::LoadSprite("Medal/medal_1");
    secondMedal->GetNode()->SetActive(isSecondMedalActive);
  }
}

// Sets the picture for a player's state; `mine` picks whose set of pictures is used. When there is
// none for the state, the image keeps the one it had.
void MainView::ShowCharacter(Image* image, bool mine, CHARACTER_STATE state) {
  if (!image) return;
  CharacterControl control;
  control.isKompan = mine;
  auto picture = control.ChageImageAndStates(state);
  if (!picture) return;
  image->color = T().color.white;
  image->sprite = Resources::LoadSprite(picture->path);
  // A glad character hops, a sad one sinks a little.
  Node* n = image->GetNode();
  if (state == CHARACTER_STATE::Glad) {
    // Starts at 80 % and grows to full size in 0.4 s; OutBack overshoots a little before it
    // settles, which makes the hop. The final scale is 1, so repeated calls do not add up.
    n->SetLocalScale(0.8f);
    Tweens::Scale(n, 1.0f, 0.4f).SetEase(Ease::OutBack).SetLink(n);
  }
}

// The one place where cues become visible or audible, called through the animation manager's
// `present` hook. The cases test their targets for null, so a cue for a part the view lacks is
// ignored. Order and timing come from the sequences that send the cues; nothing is queued here.
void MainView::Present(const AnimationCue& cue) {
  using K = AnimationCue::Kind;
  Color text = BoardColor(PlayerBoard().TextColor, Board::defaultBoard.TextColor);
  // Makes a label jump to 1.6 times its size and shrink back in 0.3 s. Labels hidden by themselves
  // or by a parent are left alone.
  auto pop = [](Text* t) {
    if (!t || !t->GetNode()->ActiveInHierarchy()) return;
    Node* n = t->GetNode();
    n->SetLocalScale(1.6f);
    Tweens::Scale(n, 1.0f, 0.3f).SetEase(Ease::OutBack).SetLink(n);
  };
  switch (cue.kind) {
    case K::ShowOpeningPanel: if (openingPanel) openingPanel->SetActive(true); break;
    case K::HideOpeningPanel: if (openingPanel) openingPanel->SetActive(false); break;
    case K::OpeningText: if (openingText) openingText->SetText(cue.text); break;
    case K::StartShouts: {
      // Each player's name with the shout below it.
      auto shout = [](const std::optional<User>& u, const char* name, const char* phrase) {
        // Gives the name, a line break and the phrase in brackets. Without a record the player
        // gets the default name and phrase, while an unknown opponent gets an empty name and empty
        // brackets.
        return std::string(u ? u->nickname : name) + "\n「" + (u ? u->seText : phrase) + "」";
      };
      if (myShoutLabel) myShoutLabel->SetText(shout(User::Self, User::DefaultNickname, User::DefaultSEText));
      if (opponentShoutLabel) opponentShoutLabel->SetText(shout(User::CurrentOpponentUser, "", ""));
      break;
    }
    // One cue serves both countdowns: `pop` skips hidden labels, so only the one on the panel now
    // showing moves.
    case K::Trigger: pop(openingText); pop(statusCountdownLabel); break;
    case K::PlaySE:
      // A name missing from the table is passed over without a sound.
      if (auto it = EffectsByName().find(cue.text); it != EffectsByName().end()) PlaySoundEffect(it->second);
      break;
    case K::PlayBGM: AudioManager::PlayBGM(cue.text); break;
    case K::MessageLabel:
      if (messageLabel) {
        messageLabel->SetText(cue.text);
        messageLabel->color = text;
      }
      // The countdown has ended and the next puzzle starts now: the panel goes
      // at once (the sequence hides it a frame later), so that no touch of
      // that frame lands on its buttons instead of the new pieces.
      if (cue.text == AnimationManager::WaitingMessage) {
        if (statusPanel) statusPanel->SetActive(false);
        // This panel is a child of the status panel but has its own switch. Left on, it would
        // cover the status the next time the panel opens.
        if (suddenDeathPanel) suddenDeathPanel->SetActive(false);
      }
      break;
    case K::ShowClearMessage:
      if (clearMessage) {
        clearMessage->SetActive(true);
        // Starts at full width and a fifth of the height, so the message unfolds vertically.
        clearMessage->SetLocalScale({1, 0.2f});
        Tweens::Scale(clearMessage, 1.0f, 0.3f).SetEase(Ease::OutBack).SetLink(clearMessage);
      }
      break;
    case K::HideClearMessage: if (clearMessage) clearMessage->SetActive(false); break;
    // Empties the stock, which the status panel counts on, since its background lets touches
    // through to the field.
    case K::ClearPieceArea: if (stageManager) stageManager->ClearBlocks(); break;
    case K::CharacterStates:
      ShowCharacter(myCharacter, true, cue.myState);
      ShowCharacter(opponentCharacter, false, cue.opponentState);
      break;
    case K::StatusCountdown: if (statusCountdownLabel) statusCountdownLabel->SetText(cue.text); break;
    case K::NameLabels:
      // Pairs each label with a pointer to its text in the cue, which lives until this call
      // returns.
      for (auto [label, name] : {std::pair{statusMyName, &cue.text}, std::pair{statusOpponentName, &cue.text2}})
        if (label) {
          label->SetText(*name);
          label->color = text;
        }
      break;
    case K::ShowStatusPanel: if (statusPanel) statusPanel->SetActive(true); break;
    case K::HideStatusPanel:
      // Both switches are set again even though the waiting message may already have done so;
      // repeating it changes nothing.
      if (statusPanel) statusPanel->SetActive(false);
      if (suddenDeathPanel) suddenDeathPanel->SetActive(false);
      break;
    // Hides the container of all three mode headers; no cue here shows it again.
    case K::HideHeader: if (header) header->SetActive(false); break;
    case K::ShowSuddenDeathPanel: if (suddenDeathPanel) suddenDeathPanel->SetActive(true); break;
    case K::ShowSuddenDeathPicture:
      // The picture lies inside the sudden death panel and is seen only while that panel and the
      // status panel are on. It shrinks from double size in 0.4 s and stays switched on
      // afterwards; hiding the panel is what removes it from view.
      if (suddenDeathPicture) {
        suddenDeathPicture->SetActive(true);
        suddenDeathPicture->SetLocalScale(2.0f);
        Tweens::Scale(suddenDeathPicture, 1.0f, 0.4f).SetEase(Ease::OutBack).SetLink(suddenDeathPicture);
      }
      break;
  }
}
