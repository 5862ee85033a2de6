/*
 * Carries the result screen from the match's outcome to the player's next choice. SetOutcome puts
 * the gauge's start values into a static array; Initialize wires the buttons and calls
 * ShowResultAnimation, which reads that array, so the outcome has to be set first. From there a
 * chain runs: a tap or the timer in FirstPage calls GoNextPage, Slide moves the pages and raises
 * OnShowResultAnimationFinished, ShowScores counts the lines, and StartUpdateEXPGauge lets
 * FixedUpdate fill the gauge. Title, play again and review pass through Leave, which puts the tap
 * guard and the interstitial before them.
 */
#include "screens/result/ResultView.h"

#include <algorithm>
#include <cmath>

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/Time.h"
#include "engine/headless/ScriptState.h"
#include "engine/Tween.h"
#include "match/EXP.h"
#include "match/MatchModes.h"
#include "match/Progress.h"
#include "match/Timer.h"
#include "match/bot/Bot.h"
#include "match/bot/BotMatchStart.h"
#include "match/core/GameMode.h"
#include "online/RoomManager.h"
#include "platform/AdEvents.h"
#include "playfield/Board.h"
#include "playfield/Colors.h"
#include "services/AdScheduler.h"
#include "services/Level.h"
#include "services/User.h"
#include "shell/AudioManager.h"
#include "shell/ModalManager.h"
#include "shell/Modals.h"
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

using Mode = GameMode::Mode;

// Static, so the values outlive a screen and stay until the next SetOutcome; the default stands
// for level 1 with no EXP and nothing earned.
std::array<int, 3> ResultAnimationManager::updateEXPGaugeParams{1, 0, 0};
std::function<void()> ResultAnimationManager::requestStoreReview;
std::function<void()> ResultView::openTitle;
std::function<void()> ResultView::openMainView;
std::function<void()> ResultView::share;
std::function<void()> ResultView::openRandomMatching;

namespace {

const Theme& T() { return Theme::Current(); }
const Theme::Result& R() { return Theme::Current().result; }

// The default board also stands in while no user is loaded, so the colour code below needs no null
// check.
const Board& PlayerBoard() { return User::Self ? Board::Get(User::Self->boardID) : Board::defaultBoard; }
Color TextColor() { return Colors::ChangeColorCodeToColor(PlayerBoard().TextColor, Board::defaultBoard.TextColor); }

std::string LevelText(int level) { return Str::LevelShort.Get() + std::to_string(level); }

// Rounds halves up, so 12.4 gives "12" and 12.5 gives "13"; the counting lines show no decimals.
std::string Whole(float v) { return std::to_string(static_cast<long>(std::floor(v + 0.5f))); }

// One side of a page: a caption, the name and the shout.
Ui::Element Player(const char* name, const Phrase& caption, Text*& nameLabel, Text*& shout, float font) {
  // The two labels are references to the animation component's own pointers, filled through Bind.
  // The column's height is the sum of its three rows, so a change to one row's factor (1.4 or 1.6)
  // has to be repeated in the last line.
  return Ui::Column(name, {
      Ui::Label("Caption", caption).Font(T().font.small).TextColor(T().color.ink).Height(T().size.captionHeight),
      Ui::Label("Name", "").Font(font).Height(font * 1.4f).Bind(nameLabel),
      Ui::Label("Shout", "").Font(R().shoutFont).Height(R().shoutFont * 1.6f).Bind(shout),
  }).Height(T().size.captionHeight + font * 1.4f + R().shoutFont * 1.6f);
}

// Built inactive: ShowResultAnimation turns on one of the two panels once the winner is known.
Ui::Element VerdictPanel(const char* name, const Phrase& verdict, Color color, std::vector<Ui::Element> players) {
  std::vector<Ui::Element> children{
      Ui::Spacer(),
      Ui::Label("Verdict", verdict).Font(R().verdictFont).TextColor(color).Height(R().verdictFont * 1.3f),
  };
  for (auto& p : players) children.push_back(std::move(p));
  children.push_back(Ui::Spacer());
  return Ui::Column(name, std::move(children)).Spacing(T().space.section).Flex().Active(false);
}

// The "0" is only the text before the first count; ShowScores writes through the bound value
// label.
Ui::Element Line(const char* name, const Phrase& caption, Text*& value) {
  return Ui::Row(name, {
      Ui::Label("Caption", caption).Font(R().lineFont).Align(TextAnchor::MiddleLeft).Flex(),
      Ui::Label("Value", "0").Font(R().lineFont).Align(TextAnchor::MiddleRight).Width(T().size.headerTitleWidth)
          .Bind(value),
  }).Height(R().lineHeight).Padding({T().space.dialogEdge, T().space.dialogEdge, 0, 0});
}

}  // namespace

// --- The animations ----------------------------------------------------------

void ResultAnimationManager::SetUpdateEXPGaugeParams(int startLevel, int startEXP, int addedEXP) {
  // Takes the EXP as a cumulative total, not as the amount within the level; StartUpdateEXPGauge
  // adds the earned EXP to it to find where the gauge stops.
  updateEXPGaugeParams = {startLevel, startEXP, addedEXP};
}

// The comparison is strict: 5 answers to 5 is a win only in sudden death with the player's own
// status at Clear. It reads Progress at each call, so the match's progress has to stay in place
// while this screen is up.
bool ResultAnimationManager::IsWinPage() {
  return Progress::MyCorrectAnswerCount() > Progress::OpponentCorrectAnswerCount() ||
         (Progress::IsSuddenDeath() && Progress::mySuddenDeathStatus == Progress::ProgressStatus::Clear);
}

// Ties the end of the slide to the score count. The handler holds a weak token and tests it before
// it uses this, since the event's work belongs to a component that may be gone.
void ResultAnimationManager::Awake() {
  std::weak_ptr<const int> life = LifeToken();
  OnShowResultAnimationFinished += [this, life] {
    if (!life.expired()) StartSequence(ShowScores());
  };
  // A bot may have something to say once its result was seen.
  OnShowResultAnimationFinished += [] {
    // Bot may be left unset and its callback is optional, so both are tested before the call.
    if (GameMode::IsCurrentGameMode(Mode::BotMatchMode) && Bot::CurrentBot && Bot::CurrentBot->onResultShowed)
      Bot::CurrentBot->onResultShowed();
  };
}

// A streak of 1 is enough, but the match count has to be 3 or more; without a loaded user the
// answer is no.
bool ResultAnimationManager::ShouldAskForReview() {
  return User::Self && User::Self->stats.winningStreak > 0 && User::Self->stats.matchCount > 2;
}

// Fills both pages before the first one is shown, then starts the timer for the page turn. Setting
// started_ is what lets Update react to taps. Each label is tested for null, so a layout without
// some of them still works.
void ResultAnimationManager::ShowResultAnimation() {
  started_ = true;
  // Parked one page width to the right, because Slide moves both pages left by that width and the
  // second must end at 0.
  if (resultPanel2) resultPanel2->SetAnchoredPosition({pageWidth, 0});
  const std::string mine = User::Self ? User::Self->nickname : User::DefaultNickname;
  const std::string theirs = User::CurrentOpponentUser ? User::CurrentOpponentUser->nickname : "";
  for (Text* t : {myNameLabel, myNameLabelAsWinner, myNameLabelAsLoser})
    if (t) t->SetText(mine);
  for (Text* t : {opponentNameLabel, opponentNameLabelAsWinner, opponentNameLabelAsLoser})
    if (t) t->SetText(theirs);
  // The board's text colour goes to the names in the lower row and the level labels; the names
  // inside the verdict panels keep their own.
  const Color text = TextColor();
  for (Text* t : {myNameLabel, opponentNameLabel, levelLabel, nextLevelLabel})
    if (t) t->color = text;
  const std::string myShout = User::Self ? User::Self->seText : User::DefaultSEText;
  const std::string oppShout = User::CurrentOpponentUser ? User::CurrentOpponentUser->seText : "";
  for (Text* t : {myShoutAsWinner, myShoutAsLoser})
    if (t) t->SetText(myShout);
  for (Text* t : {opponentShoutAsWinner, opponentShoutAsLoser})
    if (t) t->SetText(oppShout);

  // The total has to stay last: ShowScores picks it by position to give it its own counting speed.
  // The script state lists the lines in this order too.
  resultScores = {
      {basicScore, static_cast<float>(EXP::basicEXP)},
      {winnerScore, static_cast<float>(EXP::CalculateWinningEXP())},
      {walk_offWinScore, static_cast<float>(EXP::CalculateWalkOffWinEXP())},
      {noMissScore, static_cast<float>(EXP::CalculateNoMistakeEXP())},
      {puzzleScore, static_cast<float>(EXP::CalculatePuzzleEXP())},
      {totalScore, static_cast<float>(EXP::CalculateTotalEXP())},
  };
  for (auto& s : resultScores)
    if (s.label) s.label->SetText("0");
  gaugeLevel = updateEXPGaugeParams[0];
  if (levelLabel) levelLabel->SetText(LevelText(gaugeLevel));
  if (nextLevelLabel) nextLevelLabel->SetText(LevelText(gaugeLevel + 1));
  // The gauge starts at the share of the level already earned: 30 EXP into a level that needs 120
  // gives 0.25. The divisor is kept at 1 or more against a division by zero, and the result is
  // capped at a full gauge.
  if (expGauge)
    expGauge->fillAmount = std::min(1.0f, Level::CumulativeEXPInLevel(static_cast<float>(updateEXPGaugeParams[1]), gaugeLevel) /
                                              static_cast<float>(std::max(1, Level::CalculateRequiredEXPForNextLevel(gaugeLevel))));
  const bool win = IsWinPage();
  if (winPanel) winPanel->SetActive(win);
  if (losePanel) losePanel->SetActive(!win);
  StartSequence(FirstPage());
}

// Turns the page for a player who doesn't tap. If a tap came within the wait, isNextPage is
// already set and nothing happens.
StepSequence ResultAnimationManager::FirstPage() {
  co_await WaitSeconds(AutoTurnSeconds);
  if (!isNextPage) GoNextPage();
}

// A press anywhere on the screen counts, not just one on the "Tap" label; once the page has
// turned, presses are ignored here.
void ResultAnimationManager::Update() {
  if (started_ && !isNextPage && Input::GetMouseButtonDown(0)) GoNextPage();
}

// The flag is set before the slide starts, so a tap and the timer can't both start one. A second
// slide would push the pages another width to the left and raise the finished event again,
// counting the scores twice.
void ResultAnimationManager::GoNextPage() {
  if (isNextPage) return;
  isNextPage = true;
  StartSequence(Slide());
}

// Both pages move by the same distance: with a width of 1080 the first goes from 0 to -1080 and
// the second from 1080 to 0. Each tween is linked to its page, because its lambdas hold the bare
// pointer.
StepSequence ResultAnimationManager::Slide() {
  for (Node* page : {resultPanel2, resultPanel}) {
    if (!page) continue;
    const Vec2 from = page->AnchoredPosition();
    Tweens::To([page] { return page->AnchoredPosition(); }, [page](Vec2 v) { page->SetAnchoredPosition(v); },
               from - Vec2{pageWidth, 0}, SlideSeconds)
        .SetEase(Ease::InOutCubic)
        .SetLink(page);
  }
  // Waits as long as the tweens run, so the first page is hidden only after it has left the view
  // and the count starts on a page at rest.
  co_await WaitSeconds(SlideSeconds);
  if (resultPanel) resultPanel->SetActive(false);
  OnShowResultAnimationFinished.Invoke();
}

// Counts the lines one after another, then the slash, a pause and the gauge. With an empty list
// the subtraction for last wraps around, which does no harm as the loop then doesn't run.
StepSequence ResultAnimationManager::ShowScores() {
  if (ShouldAskForReview() && requestStoreReview) requestStoreReview();
  const std::size_t last = resultScores.size() - 1;
  for (std::size_t i = 0; i < resultScores.size(); ++i) {
    // A copy, not a reference, since the loop gives up control between frames while it still needs
    // the label and value.
    const Score s = resultScores[i];
    PlaySoundEffect(Const::SE::GetScore);
    // A line worth 0 skips the count and its frames: it plays its sound, shows "0" and the next
    // line follows at once. A line worth 30 runs at 100 per second, about 18 frames at 60 frames
    // per second.
    if (s.value > 0) {
      // Per second: the whole value in 0.3 s; the total at once.
      const float perSecond = i == last ? s.value / (0.5f / s.value) : s.value / LineSeconds;
      // For the total the rate works out as twice the square of its value, so it lasts 0.5 / value
      // seconds: a total of 100 takes 5 ms, less than one frame.
      float shown = 0;
      while (shown < s.value) {
        shown += perSecond * Time::deltaTime;
        if (s.label) s.label->SetText(Whole(std::min(shown, s.value)));
        // Leaves before the wait, so a finished line doesn't cost another frame.
        if (shown >= s.value) break;
        co_await NextFrame();
      }
    }
    // Sets the exact end value, and is the only write in this loop for lines that skipped the
    // count.
    if (s.label) s.label->SetText(Whole(s.value));
    countedLines = static_cast<int>(i) + 1;
  }
  // The slash plays the popup sound itself when it lands; without a slash the sound is played
  // here, so it is heard either way.
  if (ResultSlash* s = slash ? slash->GetComponent<ResultSlash>() : nullptr) {
    s->Play();
  } else {
    PlaySoundEffect(Const::SE::BattleResultPopup);
  }
  PlaySoundEffect(Const::SE::GetScore);
  co_await WaitSeconds(0.5);
  StartUpdateEXPGauge();
}

// The node is built inactive, so it is switched on first. Without an Image there is nothing to
// sweep and only the sound plays.
void ResultSlash::Play() {
  Node* n = GetNode();
  n->SetActive(true);
  Image* stroke = GetComponent<Image>();
  if (!stroke) return PlayOneShot();
  // Drawn from its left end to its right.
  stroke->type = ImageType::Filled;
  stroke->fillMethod = FillMethod::Horizontal;
  // Starts from empty, or the whole stroke would show before the tween begins. The tween is linked
  // to the node because its completion callback uses this.
  stroke->fillAmount = 0;
  Tweens::Fill(stroke, 1.0f, SweepSeconds).SetEase(Ease::OutQuad).OnComplete([this] { PlayOneShot(); }).SetLink(n);
}

void ResultSlash::PlayOneShot() { PlaySoundEffect(Const::SE::BattleResultPopup); }

// Sets the run's start and end; FixedUpdate does the moving. With level 3, 250 EXP before and 40
// earned, it runs from 250 to 290 in 14 steps: 13 of 3 and a last one of 1.
void ResultAnimationManager::StartUpdateEXPGauge() {
  gaugeLevel = updateEXPGaugeParams[0];
  gaugeExp = updateEXPGaugeParams[1];
  gaugeEnd = updateEXPGaugeParams[1] + updateEXPGaugeParams[2];
  if (levelLabel) levelLabel->SetText(LevelText(gaugeLevel));
  if (nextLevelLabel) nextLevelLabel->SetText(LevelText(gaugeLevel + 1));
  gaugeRunning = true;
}

// Moves the gauge by GaugeStep on each fixed step, so its speed doesn't depend on the frame rate.
// With no EXP earned it stops on the first step and leaves the gauge as it was drawn.
void ResultAnimationManager::FixedUpdate() {
  if (!gaugeRunning) return;
  if (gaugeExp >= gaugeEnd) {
    gaugeRunning = false;
    return;
  }
  // The cap keeps the last step from passing the end value.
  gaugeExp = std::min(gaugeExp + GaugeStep, gaugeEnd);
  const int need = std::max(1, Level::CalculateRequiredEXPForNextLevel(gaugeLevel));
  float fill = std::min(1.0f, Level::CumulativeEXPInLevel(static_cast<float>(gaugeExp), gaugeLevel) / static_cast<float>(need));
  // A full gauge becomes an empty one at the next level, and the following step draws the share
  // within that level. gaugeExp is not reset, as it counts EXP over all levels. At most one level
  // is gained per step.
  if (fill >= 1) {
    fill = 0;
    ++gaugeLevel;
    ++levelUps;
    if (levelLabel) levelLabel->SetText(LevelText(gaugeLevel));
    if (nextLevelLabel) nextLevelLabel->SetText(LevelText(gaugeLevel + 1));
    PlaySoundEffect(Const::SE::LevelUp);
  }
  if (expGauge) expGauge->fillAmount = fill;
}

// --- The view ----------------------------------------------------------------

std::unique_ptr<Node> ResultView::Build() {
  // The view and the animation component have to exist before the tree is described, because the
  // Bind calls below write into their fields.
  const Theme& theme = T();
  ResultView* view = nullptr;
  auto root = Ui::Screen("Result", view);
  auto* a = root->AddComponent<ResultAnimationManager>();
  view->animation = a;
  auto button = [&](const char* name, const Phrase& caption, Button*& bound) {
    return Ui::Button(name, caption).Size(R().button).Font(theme.font.button).Bind(bound);
  };
  const auto& s = theme.space;
  Ui::Fill(root.get(), Ui::Stack("Result", {
      Ui::Image("Background", theme.color.paper).Bind(view->background),
      Ui::Image("Shader", theme.color.clear).PassTouches().Bind(view->background_shader),
      Ui::Column("ResultPanel", {
          VerdictPanel("WinPanel", Str::Win, R().winColor, {
              Player("Winner", Str::Winner, a->myNameLabelAsWinner, a->myShoutAsWinner, R().nameFont * 1.3f),
              Player("Loser", Str::Loser, a->opponentNameLabelAsLoser, a->opponentShoutAsLoser, R().nameFont),
          }).Bind(a->winPanel),
          VerdictPanel("LosePanel", Str::Lose, R().loseColor, {
              Player("Winner", Str::Winner, a->opponentNameLabelAsWinner, a->opponentShoutAsWinner, R().nameFont * 1.3f),
              Player("Loser", Str::Loser, a->myNameLabelAsLoser, a->myShoutAsLoser, R().nameFont),
          }).Bind(a->losePanel),
          Ui::Row("Names", {
              Ui::Label("Me", "").Font(theme.font.body).Flex().Bind(a->myNameLabel),
              Ui::Label("Versus", Str::Versus).Font(theme.font.body).TextColor(theme.color.ink)
                  .Width(theme.size.iconButton.x),
              Ui::Label("Opponent", "").Font(theme.font.body).Flex().Bind(a->opponentNameLabel),
          }).Height(theme.size.captionHeight * 1.5f),
          Ui::Label("Tap", Str::TapToContinue).Font(theme.font.small).TextColor(theme.color.ink)
              .Height(theme.size.captionHeight),
          Ui::Spacer(theme.ads.bannerRoom),  // the bottom banner's place
      }).Spacing(s.buttons).Bind(a->resultPanel),
      Ui::Column("ResultPanel2", {
          Ui::Spacer(s.section),
          Ui::Label("Title", Str::EarnedExp).Font(theme.font.title).Height(theme.size.titleHeight),
          Ui::Column("Lines", {
              Line("Basic", Str::ExpParticipation, a->basicScore),
              Line("Winning", Str::ExpWinning, a->winnerScore),
              Line("WalkOff", Str::ExpWalkOff, a->walk_offWinScore),
              Line("NoMistake", Str::ExpNoMistake, a->noMissScore),
              Line("Puzzles", Str::ExpPuzzles, a->puzzleScore),
              Ui::Image("Slash", R().winColor).Height(s.row * 2).PassTouches().Active(false).Bind(a->slash)
                  .With([](Node* n) { n->AddComponent<ResultSlash>(); }),
              Line("Total", Str::ExpTotal, a->totalScore),
          }).Height(R().lineHeight * 6 + s.row * 2).Background(R().panel),
          Ui::Spacer(s.section),
          Ui::Row("LevelRow", {
              Ui::Label("Level", "").Font(R().levelFont).Width(theme.size.backButton.x).Bind(a->levelLabel),
              Ui::Stack("Gauge", {
                  Ui::Image("Fill", Theme::Current().title.gaugeFill).PassTouches().Bind(a->expGauge)
                      .With([](Node* n) {
                        // Only fillAmount is changed later, by ShowResultAnimation and
                        // FixedUpdate, so the fill mode is fixed here.
                        auto* image = n->GetComponent<Image>();
                        image->type = ImageType::Filled;
                        image->fillMethod = FillMethod::Horizontal;
                        image->fillAmount = 0;
                      }),
              }).Size(R().expGauge).Background(Theme::Current().title.gaugeBack).PassTouches()
                .Bind(view->progressImage),
              Ui::Label("NextLevel", "").Font(R().levelFont * 0.7f).Width(theme.size.backButton.x)
                  .Bind(a->nextLevelLabel),
          }).Height(R().expGauge.y * 2).Spacing(s.buttons).Padding({s.screenEdge, s.screenEdge, 0, 0}),
          Ui::Spacer(),
          Ui::Row("Buttons", {
              Ui::Spacer(), button("ToTitle", Str::ToTitle, view->toTitleViewButton),
              button("PlayAgain", Str::PlayAgain, view->playAgainButton), Ui::Spacer(),
          }).Height(R().button.y).Spacing(s.buttons),
          Ui::Row("Buttons2", {
              Ui::Spacer(), button("Review", Str::Review, view->reviewButton),
              button("Share", Str::Share, view->shareButton).Background(theme.color.muted), Ui::Spacer(),
          }).Height(R().button.y).Spacing(s.buttons),
          Ui::Spacer(theme.ads.bannerRoom),  // the bottom banner's place
      }).Spacing(s.buttons).Bind(a->resultPanel2),
  }));
  return root;
}

// Belongs before Initialize, as in the ChangeView callback; afterwards the first page and the
// gauge's start would already be drawn from the old values.
void ResultView::SetOutcome(const MatchEnding::Outcome& o) {
  outcome = o;
  ResultAnimationManager::SetUpdateEXPGaugeParams(o.levelBefore, o.expBefore, o.totalEXP);
}

void ResultView::Initialize() {
  AudioManager::PlayBGM("Tutorial");
  ModalManager::CloseAll();
  AdEvents::Raise(AdEvents::ShowBottomBanner);
  // Takes a member function rather than a ready call, so that Leave can hold the action back until
  // the interstitial is done.
  auto guarded = [this](Button* b, void (ResultView::*action)()) {
    if (b) b->onClick += [this, action] { Leave(action); };
  };
  guarded(toTitleViewButton, &ResultView::ToTitle);
  guarded(playAgainButton, &ResultView::PlayAgain);
  guarded(reviewButton, &ResultView::Review);
  if (shareButton)
    shareButton->onClick += [] {
      // Sharing doesn't leave the screen, so it skips Leave and its interstitial but keeps the
      // guard against double taps.
      if (PushTimer::TryPush() && share) share();
    };
  SetColor();
  // Marks this screen as the owner of the "result" key; OnDestroy compares against it. The lambda
  // set below holds this, so the entry must not outlive the screen.
  g_stateOwner = this;
  ScriptState::Set("result", [this] {
    // The lines are the label texts as they stand, so a script that reads them during the count
    // sees partial values; "counted" tells how many are final. "exp" stays 0 until the gauge
    // starts.
    nlohmann::json lines = nlohmann::json::array();
    if (animation)
      for (const auto& s : animation->resultScores) lines.push_back(s.label ? s.label->GetText() : "");
    return nlohmann::json{{"win", ResultAnimationManager::IsWinPage()}, {"nextPage", animation && animation->isNextPage},
                          {"lines", lines}, {"counted", animation ? animation->countedLines : 0},
                          {"level", animation ? animation->gaugeLevel : 0}, {"exp", animation ? animation->gaugeExp : 0},
                          {"waitingFriend", rematch_.IsWaiting()}};
  });
  if (animation) {
    // The width has to be set before ShowResultAnimation, which parks the second page by it; 1080
    // is used while the canvas reports no width.
    animation->pageWidth = ViewManager::CanvasSize().x > 0 ? ViewManager::CanvasSize().x : 1080;
    animation->ShowResultAnimation();
  }
}

void ResultView::OnDestroy() {
  // A newer copy of this screen may have taken the key over already.
  if (g_stateOwner == this) ScriptState::Remove("result");
}

// Reports true even when the tap guard turned the press down.
bool ResultView::OnBack() {
  Leave(&ResultView::ToTitle);
  return true;
}

void ResultView::Leave(void (ResultView::*action)()) {
  if (!PushTimer::TryPush()) return;
  PlaySoundEffect(Const::SE::ClickButton);
  // Every way on from the result passes the interstitial first; the
  // reservation the match made is cleared before the player's choice runs.
  std::weak_ptr<const int> life = LifeToken();
  // The callback may run after the screen is gone, so the life token is tested before the action
  // is called on this.
  AdScheduler::RunResultInterstitial([this, life, action] {
    if (!life.expired()) (this->*action)();
  });
}

void ResultView::SetColor() {
  const Board& board = PlayerBoard();
  const Board& fallback = Board::defaultBoard;
  if (background) background->color = Colors::ChangeColorCodeToColor(board.BackgroundColor, fallback.BackgroundColor);
  if (background_shader) {
    Color shader = Colors::ChangeColorCodeToColor(board.ShaderColor, fallback.ShaderColor);
    // The board's own alpha is replaced, so the shader tints the background without covering it.
    shader.a = 0.35f;
    background_shader->color = shader;
  }
  // This is the gauge's back, not its fill: Build binds progressImage to the "Gauge" stack and
  // expGauge to the image inside it.
  if (progressImage) progressImage->color = Colors::ChangeColorCodeToColor(board.ProgressColor, fallback.ProgressColor);
}

void ResultView::ToTitle() {
  // A friend room is left for good here; the friend's wait ends with its notice.
  FriendRematch::LeaveRoom();
  // Without a callback from the app the first view takes the title's place.
  if (openTitle) {
    openTitle();
  } else {
    ViewManager::ChangeToFirstView();
  }
}

// A friend match stays in its room and waits for the friend. Other match modes go on as a random
// match: through openRandomMatching when it is set, else as a bot match after a short wait. A mode
// that is no match mode does nothing.
void ResultView::PlayAgain() {
  const Mode mode = GameMode::CurrentGameMode;
  if (mode == Mode::FriendMatchMode) {
    // The same room again: the last match's start times go first.
    RoomManager::RemoveAllCustomProperties();
    StartWaitingFriend();
    return;
  }
  if (!MatchModes::IsMatchMode(mode) || isMatching_) return;
  GameMode::ChangeGameMode(Mode::RandomMatchMode);
  if (openRandomMatching) {
    openRandomMatching();
    return;
  }
  // Blocks a second press during the wait, which would otherwise start another bot match.
  isMatching_ = true;
  ModalManager::Open<LoadingModal>();
  StartSequence(DelayedBotMatch());
}

// Keeps the loading dialog up for 2.5 seconds, then starts the bot match. If the start fails, the
// flag is cleared so that play again works once more; after a success it stays set.
StepSequence ResultView::DelayedBotMatch() {
  co_await WaitSeconds(2.5);
  ModalManager::Close<LoadingModal>();
  if (!BotMatchStart::StartBotMatch(BotMatchStart::ChooseBotLevel(), openMainView)) isMatching_ = false;
}

void ResultView::StartWaitingFriend() {
  // The callback captures nothing and uses static members only, so it doesn't depend on this
  // screen still being there.
  rematch_.StartWaitingFriend(*this, CheckRoomSeconds, [] {
    if (openTitle) {
      openTitle();
    } else {
      ViewManager::ChangeToFirstView();
    }
  });
}

// The review mode is worked out from the mode just played and set before the main screen opens, so
// that screen finds it in place.
void ResultView::Review() {
  GameMode::ChangeGameMode(MatchModes::ReviewModeAfter(GameMode::CurrentGameMode));
  if (openMainView) openMainView();
}

// Has to run before the first change to this view, since it puts the template into the catalog;
// Build is handed over as a function, not called here.
void RegisterResultScreen() { ViewCatalog::AddView(NodeTemplate("Result", &ResultView::Build)); }
