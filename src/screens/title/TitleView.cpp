/*
 * Builds the title screen's node tree, wires its buttons, and keeps the level display and the
 * banner up to date. Build creates the view first and binds nodes of the tree into its fields;
 * Initialize then connects the buttons through Wire, and Update refreshes the screen each frame. A
 * tap goes from Wire to a member function, and from there to a static hook, a dialog, the tutorial
 * or, for a random match without a hook, a delayed sequence that starts a bot match. isClosing
 * stops the banner requests, and isMatching_ stops a second start.
 */
#include "screens/title/TitleView.h"

#include <algorithm>
#include <string>

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/Time.h"
#include "engine/headless/ScriptState.h"
#include "match/Timer.h"
#include "match/bot/BotMatchStart.h"
#include "match/core/GameMode.h"
#include "match/tutorial/Tutorial.h"
#include "platform/AdEvents.h"
#include "platform/AnalyticsManager.h"
#include "services/Level.h"
#include "services/User.h"
#include "services/Version.h"
#include "shell/AudioManager.h"
#include "shell/ModalManager.h"
#include "shell/Modals.h"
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

// Static, so a title built again later in the same run finds it already false.
bool TitleView::openFirstTime = true;
// openMainView does not go through Run: it is handed to the tutorial and to BotMatchStart as the
// step that follows them, and while it is empty Update skips the first-start tutorial.
std::function<void()> TitleView::openMainView;
std::function<void()> TitleView::openStageSelect;
std::function<void()> TitleView::openRanking;
std::function<void()> TitleView::openRandomMatch;
std::function<void()> TitleView::openFriendMatch;
std::function<void()> TitleView::openProfile;
std::function<void()> TitleView::openSettings;

namespace {

void ComingSoon() {
  if (auto* m = ModalManager::Open<MessageModal>())
    m->SetValue(ModalMessage(Str::ComingSoon.Get(), Str::ComingSoonBody.Get()));
}

// Calling an empty std::function throws, so the hook is tested first.
void Run(const std::function<void()>& hook) {
  if (hook) {
    hook();
  } else {
    ComingSoon();
  }
}

}  // namespace

// Ui::Screen sets `view` through the reference, so it has to run before the tree below, whose Bind
// calls write into the view's fields.
std::unique_ptr<Node> TitleView::Build() {
  const Theme& theme = Theme::Current();
  const auto& t = Theme::Current().title;
  TitleView* view = nullptr;
  auto root = Ui::Screen("Title", view);
  // `bound` is a reference to the view's own pointer, so Bind can fill in the field itself and not
  // a copy.
  auto menu = [&](const char* name, const Phrase& caption, Button*& bound) {
    return Ui::Button(name, caption).Size(t.menuButton).Font(theme.font.button).Bind(bound);
  };
  auto tool = [&](const char* name, const Phrase& caption, Button*& bound) {
    return Ui::Button(name, caption).Size(t.smallButton).Font(theme.font.caption)
        .Background(theme.color.toolButton).TextColor(theme.color.toolButtonText).Bind(bound);
  };
  const float edge = theme.space.screenEdge;
  // The caption and the level each take half the gauge's width, one aligned right and the other
  // left, so the pair meets over the middle of the gauge. The menu's height is counted by hand as
  // three buttons and two gaps; adding a button means changing both numbers.
  Ui::Fill(root.get(), Ui::Column("Title", {
      Ui::Label("Logo", Str::GameTitle).Font(t.logoFont).TextColor(t.logo).Height(t.logoHeight),
      Ui::Row("LevelRow", {
          Ui::Spacer(),
          Ui::Label("Caption", Str::LevelCaption).Font(t.levelFont).TextColor(theme.color.ink)
              .Width(t.levelGauge.x / 2).Align(TextAnchor::MiddleRight),
          Ui::Label("Level", Str::NoRecordLevel).Font(t.levelFont).TextColor(theme.color.ink)
              .Width(t.levelGauge.x / 2).Align(TextAnchor::MiddleLeft).Bind(view->level),
          Ui::Spacer(),
      }).Height(t.levelRowHeight).Spacing(edge),
      Ui::Row("GaugeRow", {
          Ui::Spacer(),
          Ui::Stack("LevelGauge", {
              Ui::Image("Fill", t.gaugeFill).PassTouches().Bind(view->levelGauge).With([](Node* n) {
                // The fill is an image cut off horizontally by fillAmount. It starts at 0, and
                // UpdateLevelLabel sets the real value.
                auto* image = n->GetComponent<Image>();
                image->type = ImageType::Filled;
                image->fillMethod = FillMethod::Horizontal;
                image->fillAmount = 0;
              }),
          }).Size(t.levelGauge).Background(t.gaugeBack).PassTouches(),
          Ui::Spacer(),
      }).Height(t.levelGauge.y),
      Ui::Spacer(),
      Ui::Column("Menu", {
          menu("RandomMatch", Str::RandomMatch, view->toMainViewButton),
          menu("FriendMatch", Str::FriendMatch, view->toFriendMatchButton),
          menu("Challenge", Str::Challenge, view->toStageSelectButton),
      }).Height(3 * t.menuButton.y + 2 * t.menuSpacing).Spacing(t.menuSpacing).Align(TextAnchor::MiddleCenter),
      Ui::Spacer(t.menuSpacing),
      Ui::Row("Tools", {
          Ui::Spacer(),
          tool("Ranking", Str::Ranking, view->toRankingViewButton),
          tool("Profile", Str::Profile, view->profileButton),
          tool("Settings", Str::Settings, view->configButton),
          tool("Rules", Str::Rules, view->ruleButton),
          Ui::Spacer(),
      }).Height(t.smallButton.y).Spacing(edge),
      Ui::Spacer(t.menuSpacing),
      Ui::Row("TutorialRow", {
          Ui::Spacer(),
          tool("Tutorial", Str::Tutorial, view->tutorialButton).Width(t.smallButton.x * 2),
          Ui::Spacer(),
      }).Height(t.smallButton.y),
      Ui::Spacer(),
      Ui::Image("Banner", t.bannerBack).Height(theme.ads.bannerRoom).PassTouches().Bind(view->banner),
  }).Spacing(theme.space.row).Padding({0, 0, 0, theme.space.screenBottom}).Background(theme.color.paper)
    .PassTouches());
  return root;
}

float TitleView::GaugeFill(int level, int exp) {
  const int need = Level::CalculateRequiredEXPForNextLevel(level);
  // A level that needs no more EXP gives an empty gauge, and the division below never sees zero.
  if (need <= 0) return 0;
  // Both values are floats, since an integer division would drop the fraction: 30 EXP inside a
  // level that needs 120 fills 0.25. The clamp keeps the result within 0 to 1 when the record's
  // level and EXP disagree.
  return std::clamp(Level::CumulativeEXPInLevel(static_cast<float>(exp), level) / static_cast<float>(need), 0.0f, 1.0f);
}

// Takes a member function pointer so that the buttons share one guard and one sound. A button the
// template did not bind is skipped.
void TitleView::Wire(Button* button, void (TitleView::*action)()) {
  if (!button) return;
  button->onClick += [this, action] {
    // A refused push ends here, before the sound, so an ignored tap is also silent.
    if (!PushTimer::TryPush()) return;
    PlaySoundEffect(Const::SE::ClickButton);
    (this->*action)();
  };
}

void TitleView::Initialize() {
  AudioManager::PlayBGM("Title");
  if (openFirstTime) {
    // Cleared before the call, so the check is started once even if another title opens while it
    // is still under way.
    openFirstTime = false;
    OpenFirstTime();
  }
  Wire(toMainViewButton, &TitleView::StartRandomMatch);
  Wire(toFriendMatchButton, &TitleView::StartFriendMatch);
  Wire(toStageSelectButton, &TitleView::OpenStageSelect);
  Wire(toRankingViewButton, &TitleView::OpenRanking);
  Wire(profileButton, &TitleView::OpenProfile);
  Wire(configButton, &TitleView::OpenSettings);
  Wire(ruleButton, &TitleView::OpenRules);
  Wire(tutorialButton, &TitleView::PlayTutorial);
  OnStartClose = [this] {
    // Set along with the removal, because Update would otherwise ask for the banner again within a
    // second and bring it back over the next screen.
    isClosing = true;
    AdEvents::Raise(AdEvents::RemoveBottomBanner);
  };
  // Fills in the label and gauge now, so the placeholder from the template is not left standing
  // until the first Update.
  UpdateLevelLabel();
  g_stateOwner = this;
  // The closure reads this view's fields through `this`, so it must not outlive the view;
  // OnDestroy removes it unless a newer title has become the owner.
  ScriptState::Set("title", [this] {
    return nlohmann::json{{"level", level ? level->GetText() : ""}, {"gauge", levelGauge ? levelGauge->fillAmount : 0.0f},
                          {"matching", isMatching_}};
  });
}

// The level is read again each frame, so a record that arrives or changes while the title is open
// shows up without any notification.
void TitleView::Update() {
  UpdateLevelLabel();
  // The banner is asked for again every second: a network's banner that
  // failed to load comes on a later ask.
  bannerClock_ -= Time::unscaledDeltaTime;
  // The clock starts at 0, so the first Update asks at once. It runs on unscaled time and is not
  // affected by a changed time scale.
  if (!isClosing && bannerClock_ <= 0) {
    bannerClock_ = BannerAskSeconds;
    AdEvents::Raise(AdEvents::ShowBottomBanner);
  }
  // The very first start goes on to the tutorial once the title is up (a
  // change of view cannot start inside the title's own opening).
  if (!tutorialChecked_) {
    // Set before the conditions are tested, so each view makes a single attempt, even when it is
    // closing or has no openMainView yet.
    tutorialChecked_ = true;
    if (!isClosing && openMainView) Tutorial::PlayTutorial(true, openMainView);
  }
}

void TitleView::OnDestroy() {
  // A newer copy of this screen may have taken the key over already.
  if (g_stateOwner == this) ScriptState::Remove("title");
}

void TitleView::OpenFirstTime() { Version::FetchFromServer(); }

// Without a user record the label shows the placeholder text and the gauge is empty.
void TitleView::UpdateLevelLabel() {
  if (level) level->SetText(User::Self ? std::to_string(User::Self->level) : Str::NoRecordLevel.Get());
  if (levelGauge) levelGauge->fillAmount = User::Self ? GaugeFill(User::Self->level, User::Self->exp) : 0;
}

void TitleView::StartRandomMatch() {
  // The push guard lasts one second but the bot match delay 2.5, so a second tap could get through
  // it; this flag stops that tap from starting a second sequence.
  if (isMatching_) return;
  GameMode::ChangeGameMode(GameMode::Mode::RandomMatchMode);
  AnalyticsManager::SelectContent(AnalyticsManager_Const::Type_RandomMatch, AnalyticsManager_Const::ID_RandomMatch);
  // The matching dialog when online play is there; else a bot after the
  // first-match wait.
  if (openRandomMatch) {
    // isMatching_ stays false on this path, as no delayed sequence of this view is running.
    openRandomMatch();
    return;
  }
  // Set before the sequence starts and cleared only when the bot match fails to start.
  isMatching_ = true;
  ModalManager::Open<LoadingModal>();
  StartSequence(DelayedBotMatch());
}

// Second half of StartRandomMatch: waits behind the loading dialog, closes it, picks a bot and
// starts the match, with openMainView as the way on to the main screen.
StepSequence TitleView::DelayedBotMatch() {
  co_await WaitSeconds(FirstMatchDelaySeconds);
  ModalManager::Close<LoadingModal>();
  // A player who never played meets the weakest bot.
  const bool neverPlayed = !User::Self || User::Self->stats.matchCount == 0;
  // A missing record counts as never played, and the test for it comes first so that the stats are
  // not read through a null pointer. From the first counted match on, ChooseBotLevel decides.
  const BotLevel strength = neverPlayed ? BotLevel::veryWeek : BotMatchStart::ChooseBotLevel();
  if (!BotMatchStart::StartBotMatch(strength, openMainView)) {
    // After a failed start the title stays usable: the flag is released so the button works again,
    // and the mode goes back to random match whatever the attempt left behind. On success the flag
    // stays set, so further taps are ignored while the title is being left.
    isMatching_ = false;
    GameMode::ChangeGameMode(GameMode::Mode::RandomMatchMode);
  }
}

void TitleView::StartFriendMatch() {
  // The friend dialogs come with the online play.
  GameMode::ChangeGameMode(GameMode::Mode::FriendMatchMode);
  AnalyticsManager::SelectContent(AnalyticsManager_Const::Type_FriendMatch, AnalyticsManager_Const::ID_FriendMatch);
  Run(openFriendMatch);
}

void TitleView::OpenStageSelect() {
  // The mode is set before the hook runs, so the screen it opens already finds SoloPlayMode. It is
  // also set when the hook is empty and only the notice appears.
  GameMode::ChangeGameMode(GameMode::Mode::SoloPlayMode);
  AnalyticsManager::SelectContent(AnalyticsManager_Const::Type_Challenge, AnalyticsManager_Const::ID_Challenge);
  Run(openStageSelect);
}

// Unlike the match buttons, this one and the profile and settings buttons leave the game mode
// alone.
void TitleView::OpenRanking() {
  AnalyticsManager::SelectContent(AnalyticsManager_Const::Type_Ranking, AnalyticsManager_Const::ID_Ranking);
  Run(openRanking);
}

void TitleView::OpenProfile() {
  AnalyticsManager::SelectContent(AnalyticsManager_Const::Type_Profile, AnalyticsManager_Const::ID_Profile);
  Run(openProfile);
}

void TitleView::OpenSettings() { Run(openSettings); }

void TitleView::OpenRules() { ModalManager::Open<RuleModal>(); }

// Passes false where Update passes true, which marks a tutorial the player asked for and not the
// automatic one at first start.
void TitleView::PlayTutorial() { Tutorial::PlayTutorial(false, openMainView); }

// Resets the static members only; the flags of a view that is still open keep their values.
void TitleView::ResetForTests() {
  openFirstTime = true;
  openMainView = nullptr;
  openStageSelect = nullptr;
  openRanking = nullptr;
  openRandomMatch = nullptr;
  openFriendMatch = nullptr;
  openProfile = nullptr;
  openSettings = nullptr;
}

void RegisterTitleScreen() { ViewCatalog::AddScreen<TitleView>("Title", &TitleView::Build); }
