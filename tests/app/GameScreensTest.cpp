// The profile and ranking screens, their dialogs and the house adverts in
// the real client scene over a fake transport: what each button does, what
// is sent to the service, and a picture of each screen for a person to look
// at (BF_SCREENSHOT_DIR, else ./screenshots).

#include <cstdlib>

#include "ClientSceneFixture.h"
#include "app/GameScreens.h"
#include "content/art/GeneratedArt.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Text.h"
#include "engine/Toggle.h"
#include "engine/sdl/OffscreenRenderer.h"
#include "platform/AdEvents.h"
#include "platform/AdManager.h"
#include "screens/ads/HouseAdClient.h"
#include "screens/main/MainView.h"
#include "screens/profile/ChoiceModals.h"
#include "screens/profile/ProfileView.h"
#include "screens/ranking/RankingView.h"
#include "services/AdScheduler.h"
#include "services/RankingReceivedData.h"
#include "engine/Resources.h"
#include "match/StatsTexts.h"
#include "shell/Modals.h"
#include "screens/settings/ConfigModal.h"
#include "screens/result/ResultView.h"
#include "screens/stageselect/StageSelectView.h"
#include "screens/title/TitleView.h"
#include "match/solo/SoloModeGameManager.h"
#include "match/solo/SoloRecords.h"
#include "match/Timer.h"
#include "playfield/Colors.h"
#include "puzzle/PuzzleData.h"
#include "puzzle/PuzzleRule.h"
#include "match/tutorial/Tutorial.h"
#include "match/core/GameMode.h"
#include "screens/share/ShareImages.h"
#include "engine/DeviceInfo.h"
#include "match/Progress.h"
#include "match/SoloPlayDataBase.h"
#include "platform/SharePlatform.h"
#include "services/SaveKeys.h"
#include "services/ServiceConfig.h"
#include "shell/RecycledList.h"
#include "shell/Strings.h"
#include "shell/Theme.h"
#include "shell/ViewManager.h"
#include "ProcessTestKit.h"

namespace {

namespace fs = std::filesystem;
// The base fixture's Tap and the engine's Find take a path from the scene's root, so each path
// below starts with this prefix and continues with the view's node name, such as "Profile" or
// "Ranking".
const std::string kWrapper = "Client/ViewManager/MainWrapper/";

// The newest open dialog of type T.
template <typename T>
T* Find() {
  // Walks the list from its back, where the newest dialog stands. A dialog that is already closing
  // is skipped, because it can stay in the list while it fades and would otherwise be taken for
  // the one just opened. The list keeps ownership, so fetch the pointer again after a dialog
  // closes.
  for (auto it = ModalManager::openedModals.rbegin(); it != ModalManager::openedModals.rend(); ++it)
    if (auto* m = dynamic_cast<T*>(it->Get()); m && !m->IsClosing()) return m;
  return nullptr;
}

// The signed-in player that SetUp hands to the client. Many expectations below are literals taken
// from these values: "Level 12", "1640", "340 pt", "5120 pt" and board 2, shown as Garnet.
// Changing a number here means changing them too.
User Player() {
  User u;
  u.id = "me-1";
  u.salt = "salt";
  u.nickname = "テスト";
  u.icon_id = "Cobalt";
  u.boardID = 2;
  u.level = 12;
  u.rating.rating = 1640;
  // The two ranking terms differ in length and end up in different requests: this one as
  // "term=202612" for the rating list, the next one as "term=20261221" for the weekly list.
  u.rating.rankingTerm = "202612";
  u.stats.soloModeProgress.rankingTerm = "20261221";
  u.stats.soloModeProgress.point = 340;
  u.stats.pointInTotal = 5120;
  u.stats.matchCount = 30;
  u.stats.winCount = 18;
  u.stats.loseCount = 12;
  return u;
}

// Unlike apptest::Envelope, which fills in an id and a salt alone, this wraps a whole record, so
// an answer can hand back exactly the values a test stored.
std::string EnvelopeOf(const User& u) {
  ReceiveData d;
  d.user = u;
  return Json::Dump(d);
}

// A ranking of `count` players, `me` at place `myPlace` (0: not listed);
// every seventh player has an icon id no character has.
std::string RankingAnswer(int count, int myPlace = 0) {
  // Each figure falls as the place grows, so the list has the same order by whichever figure a tab
  // shows. Place 1 gets rating 2400 - 3 = 2397, level 299, 8990 points and 89900 in total, which
  // are the first-row texts the tab test expects.
  RankingReceivedData data;
  for (int i = 1; i <= count; ++i) {
    RankingUser u;
    // The id "me-1" is the one Player() carries, and that is how the client can find its own place
    // in the list. With myPlace 0 no row matches, since i starts at 1.
    u.id = i == myPlace ? "me-1" : "p" + std::to_string(i);
    u.nickname = i == myPlace ? "テスト" : "Player " + std::to_string(i);
    // The index i % 10 runs from 0 to 9, so the id list needs at least ten entries. Place 7 is the
    // first with the unknown id, and the tab test looks at that row.
    u.icon_id = i % 7 == 0 ? "Zeppelin" : CharacterID::IDList()[static_cast<std::size_t>(i % 10)];
    u.level = 300 - i;
    u.rating = 2400 - i * 3;
    u.point = 9000 - i * 10;
    u.pointInTotal = 90000 - i * 100;
    u.rank = i;
    data.users.push_back(u);
  }
  return Json::Dump(data);
}

// Fixture for the real screens, signed in as Player() with no dialog open when a test body starts.
// Its helpers advance the headless clock themselves, so a test that measures time has to add their
// seconds to its own Run calls.
struct GameScreensTest : apptest::ClientScene {
  void SetUp() override {
    // The catalog is emptied and filled before the base SetUp, because that call builds the scene
    // and the art and screens have to be registered by then.
    ViewCatalog::ResetForTests();
    GeneratedArt::Register();
    GameScreens::Register();
    apptest::ClientScene::SetUp();
    // The first stretch gives the client time to send its request for the record, since the
    // transport can answer only a request that is waiting. The longer one after the answer lets
    // the waiting dialog close, which the last assertion checks.
    Run(0.1);
    transport.Answer(200, EnvelopeOf(Player()));
    Run(0.9);
    ASSERT_TRUE(User::Self);
    ASSERT_FALSE(ModalManager::IsOpened());
  }
  // The base part goes first, so the scene is destroyed while the hooks and records it may use
  // still exist. What follows is process-wide state that the base fixture doesn't reset and that
  // would otherwise reach the next test.
  void TearDown() override {
    apptest::ClientScene::TearDown();
    AdEvents::ResetForTests();
    AdScheduler::ResetForTests();
    // The ranking test puts in a lambda that refers to a local variable of its body. By now that
    // variable is gone, so the hook has to be emptied before anything calls it again.
    RankingView::secondsSinceOpen = nullptr;
    ConfigModal::playTutorial = nullptr;
    DebugModal::ResetForTests();
    Progress::ResetForTests();
    ::unsetenv("XDG_PICTURES_DIR");
  }
  // Changes to view V and returns it, or null when another view is current, so callers assert the
  // result. The 1.2 seconds cover the transition. EchoUpdates stops at a GET, so a ranking request
  // made while opening is still waiting when this returns, and the test answers it itself.
  template <typename V>
  V* Open() {
    ViewManager::ChangeView<V>();
    Run(1.2);
    // The profile stores the phrase style it shows when it opens.
    EchoUpdates();
    return dynamic_cast<V*>(ViewManager::CurrentView());
  }
  fs::path ShotDir() const {
    const char* wanted = std::getenv("BF_SCREENSHOT_DIR");
    // An empty variable counts as unset, so it doesn't produce an empty path. Creating a directory
    // that already exists is no error, so each picture can call this.
    fs::path dir = wanted && *wanted ? fs::path(wanted) : fs::current_path() / "screenshots";
    fs::create_directories(dir);
    return dir;
  }
  // Moves the scene on by half a second before drawing, which counts towards advert delays and
  // other timers. A failed assertion leaves this helper but not the test that called it.
  void Shot(const std::string& name) {
    Run(0.5);
    ASSERT_TRUE(RenderToPng(nullptr, 540, 960, (ShotDir() / (name + ".png")).string()));
  }
  // Answers the waiting request and returns it.
  HttpRequest AnswerNext(int status, const std::string& body) {
    // A function that returns a value can't use ASSERT, so the emptiness is reported first and
    // then checked again, because front() on an empty container is undefined.
    EXPECT_FALSE(transport.waiting.empty());
    if (transport.waiting.empty()) return {};
    // The request is copied before the answer goes out, as the waiting entry need not outlive it.
    // The caller can then still look at its method and address.
    HttpRequest r = transport.waiting.front().request;
    transport.Answer(status, body);
    Run(0.3);
    return r;
  }
  // The record as the last update sent it.
  User SentRecord() {
    // Searches the log from its newest entry and passes over reads, so it works whether the update
    // is still waiting or was answered long ago. That is why some tests call it after EchoUpdates.
    for (auto it = transport.log.rbegin(); it != transport.log.rend(); ++it) {
      if (it->method != "PUT" && it->method != "PATCH" && it->method != "POST") continue;
      User u;
      // The final false turns off exceptions: a malformed body becomes a discarded value, for
      // which contains() is false. The record may lie under "user" or be the whole body, and both
      // forms are read.
      auto j = nlohmann::json::parse(it->body.value_or(""), nullptr, false);
      if (j.contains("user")) {
        Json::FromJson(j["user"], u);
      } else {
        Json::FromJson(j, u);
      }
      return u;
    }
    ADD_FAILURE() << "no update was sent";
    return {};
  }
  // Answers every waiting request with the record as the client sent it.
  void EchoUpdates() {
    // The limit of five rounds ends the loop even if each answer makes the client send another
    // update. A GET at the front stops it as well, since a record would be the wrong answer to a
    // list request.
    for (int i = 0; i < 5 && !transport.waiting.empty() && transport.waiting.front().request.method != "GET"; ++i) {
      // This is the newest record sent, even when an older update is the one being answered. The
      // client therefore gets back its latest values and not an earlier state.
      User sent = SentRecord();
      transport.Answer(200, EnvelopeOf(sent));
      Run(0.3);
    }
  }
};

// --- Profile -------------------------------------------------------------------

TEST_F(GameScreensTest, ProfileEditsAreMaskedStoredSentAndShownAtOnce) {
  auto* view = Open<ProfileView>();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->nameLabel->GetText(), "テスト");
  EXPECT_EQ(view->nameInputField->GetText(), "テスト");
  EXPECT_EQ(view->kompanNameLabel->GetText(), "Cobalt");
  // Board 2 of Player() is looked up by its enum name, so the check holds even if the displayed
  // name changes.
  EXPECT_EQ(view->boardNameLabel->GetText(), Board::OfficialNameDictionary.at(BoardID::Garnet));
  EXPECT_TRUE(view->effectZoomToggle->IsOn());
  EXPECT_FALSE(view->effectLoopToggle->IsOn());
  Shot("profile");

  // Masking puts one star for each character, not for each byte: the five letters of "idiot" give
  // five stars, and the two kana of "ばか" give two, although each takes three bytes in UTF-8. The
  // last row shows that a harmless name passes unchanged.
  const struct {
    const char* typed;
    const char* stored;
  } names[] = {{"you idiot", "you *****"}, {"ばかです", "**です"}, {"Ann", "Ann"}};
  for (const auto& c : names) {
    SCOPED_TRACE(c.typed);
    view->nameInputField->SetText(c.typed);
    // The end-of-edit event is raised by hand, as leaving the field would do. The record, the
    // label and the field are compared before any Run, so the new name has to be shown without
    // waiting for the service.
    view->nameInputField->onEndEdit.Invoke(c.typed);
    EXPECT_EQ(User::Self->nickname, c.stored);
    EXPECT_EQ(view->nameLabel->GetText(), c.stored);
    EXPECT_EQ(view->nameInputField->GetText(), c.stored);
    Run(0.2);
    EXPECT_EQ(SentRecord().nickname, c.stored);
    // Answering here leaves no update waiting, so the next round starts with a quiet transport.
    EchoUpdates();
  }

  view->effectInputField->onEndEdit.Invoke("stupid!");
  EXPECT_EQ(User::Self->seText, "******!");
  EXPECT_EQ(view->effectInputField->GetText(), "******!");
  Run(0.2);
  EXPECT_EQ(SentRecord().seText, "******!");
  EchoUpdates();

  // The loop style: shown and stored as 1; the zoom toggle goes off.
  view->effectLoopToggle->SetIsOn(true);
  // Switching the toggle runs its handler directly, so the stored mode, the other toggle and the
  // preview are compared before time moves on. The two toggles act as one choice.
  EXPECT_EQ(User::Self->seMode, 1);
  EXPECT_FALSE(view->effectZoomToggle->IsOn());
  EXPECT_EQ(view->seTextController->CurrentSeMode(), SeText::Mode::loop);
  Run(0.2);
  EXPECT_EQ(SentRecord().seMode, 1);
  EchoUpdates();
}

TEST_F(GameScreensTest, NameRuleDialogAndStatistics) {
  ASSERT_TRUE(Open<ProfileView>());
  ASSERT_TRUE(Tap(kWrapper + "Profile/NameRow/Rule"));
  Run(0.5);
  auto* m = Find<MessageModal>();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->headerLabel->GetText(), "入力可能な文字について");
  // Pressing the button object runs its action without going through a node path, unlike Tap. The
  // half second afterwards lets the closing dialog leave the list before IsOpened is asked.
  m->closeButton->Press();
  Run(0.5);
  EXPECT_FALSE(ModalManager::IsOpened());

  ASSERT_TRUE(Tap(kWrapper + "Profile/StatsRow/Stats"));
  Run(0.5);
  auto* stats = Find<StatsModal>();
  ASSERT_TRUE(stats);
  // The expected texts come from StatsTexts and the same stats, so this checks that each label is
  // joined to the right figure and leaves the wording open.
  EXPECT_EQ(stats->randomMatchLabel->GetText(), StatsTexts::RandomMatchCount(User::Self->stats));
  EXPECT_EQ(stats->winStreakLabel->GetText(), StatsTexts::WinStreak(User::Self->stats));
  Shot("profile-stats");
  stats->closeButton->Press();
  Run(0.5);
  EXPECT_FALSE(ModalManager::IsOpened());
}

// Returns -1 when no character dialog is open, which differs from a dialog that shows no button.
// Buttons hidden by themselves or by a parent are skipped. Found buttons are appended to out
// without clearing it, and the pointers belong to the dialog.
int ActiveCharacterButtons(std::vector<CharacterSelectButton*>* out = nullptr) {
  auto* m = Find<CharacterSelectModal>();
  if (!m) return -1;
  int n = 0;
  for (auto* b : m->GetNode()->GetComponentsInChildren<CharacterSelectButton>()) {
    if (!b->GetNode()->ActiveInHierarchy()) continue;
    ++n;
    if (out) out->push_back(b);
  }
  return n;
}

TEST_F(GameScreensTest, CharacterChoiceOffersTenOrElevenAndMovesTheMark) {
  ASSERT_TRUE(Open<ProfileView>());
  ASSERT_TRUE(Tap(kWrapper + "Profile/Character/Info/Choose"));
  Run(0.5);
  std::vector<CharacterSelectButton*> buttons;
  EXPECT_EQ(ActiveCharacterButtons(&buttons), 10);
  int marks = 0;
  // A bool adds as 0 or 1, so the sum is the number of marked buttons. Exactly one may carry the
  // mark, both on opening and after each choice.
  for (auto* b : buttons) marks += b->MarkOn();
  EXPECT_EQ(marks, 1);
  EXPECT_TRUE(CharacterSelectButton::currentSelectedButton.Get());
  EXPECT_EQ(CharacterSelectButton::currentSelectedButton.Get()->id, CharacterID::ID::Cobalt);
  Shot("character-choice");

  // These indexes rely on the order of the buttons in the dialog: 1 has to be Basil and 7 Hazel,
  // as the stored ids confirm. Two presses in a row show that the mark leaves the earlier choice
  // and doesn't pile up.
  CharacterSelectButton* basil = buttons[1];
  CharacterSelectButton* hazel = buttons[7];
  basil->button->Press();
  EXPECT_EQ(User::Self->icon_id, "Basil");
  EXPECT_TRUE(basil->MarkOn());
  hazel->button->Press();
  EXPECT_EQ(User::Self->icon_id, "Hazel");
  EXPECT_TRUE(hazel->MarkOn());
  EXPECT_FALSE(basil->MarkOn());
  marks = 0;
  for (auto* b : buttons) marks += b->MarkOn();
  EXPECT_EQ(marks, 1);
  Run(0.2);
  EchoUpdates();
  // Both presses changed the record, and the newest update has to carry the second choice.
  // SentRecord reads the log, so it still finds that update after it was answered.
  EXPECT_EQ(SentRecord().icon_id, "Hazel");
  auto* modal = Find<CharacterSelectModal>();
  modal->closeButton->Press();
  Run(0.6);
  auto* view = dynamic_cast<ProfileView*>(ViewManager::CurrentView());
  ASSERT_TRUE(view);
  EXPECT_EQ(view->kompanNameLabel->GetText(), "Hazel");

  // With the event character earned the dialog offers eleven.
  User::Self->stats.hasGotCharacter_kestrel = true;
  // The flag was set on the local record while the dialog was closed. Opening a new dialog lets it
  // be built with the flag set, and the count rises from 10 to 11.
  ASSERT_TRUE(Tap(kWrapper + "Profile/Character/Info/Choose"));
  Run(0.5);
  EXPECT_EQ(ActiveCharacterButtons(), 11);
}

TEST_F(GameScreensTest, BoardChoiceStoresTheBoardAndMovesTheMark) {
  auto* view = Open<ProfileView>();
  ASSERT_TRUE(view);
  ASSERT_TRUE(Tap(kWrapper + "Profile/BoardRow/Choose"));
  Run(0.5);
  auto* m = Find<BoardSelectModal>();
  ASSERT_TRUE(m);
  auto buttons = m->GetNode()->GetComponentsInChildren<BoardSelectButton>();
  ASSERT_EQ(buttons.size(), 4u);
  // The buttons stand in the order of the board ids, so index 2 is the player's Garnet board and
  // index 3 is Juniper. A new board inserted between them would shift these indexes.
  EXPECT_TRUE(buttons[2]->MarkOn());
  Shot("board-choice");
  buttons[3]->button->Press();
  EXPECT_EQ(User::Self->boardID, 3);
  EXPECT_TRUE(buttons[3]->MarkOn());
  EXPECT_FALSE(buttons[2]->MarkOn());
  Run(0.2);
  EXPECT_EQ(SentRecord().boardID, 3);
  EchoUpdates();
  // The dialog is still open here, so the name behind it has to follow the choice without waiting
  // for the dialog to close.
  EXPECT_EQ(view->boardNameLabel->GetText(), Board::OfficialNameDictionary.at(BoardID::Juniper));
}

// --- Ranking -------------------------------------------------------------------

TEST_F(GameScreensTest, EachRankingTabFetchesItsListAndShowsTheBest200) {
  // Opening the view already sends the rating request, which Open leaves waiting, so the first
  // round of the loop answers it without tapping a tab.
  auto* view = Open<RankingView>();
  ASSERT_TRUE(view);
  struct Tab {
    const char* button;
    const char* path;
    // Place 0 means the player isn't in the answer and has to be shown as "200+". Places 5 and 150
    // lie within the shown part and appear as numbers.
    int myPlace;
    const char* status0;
    const char* selfStatus;
    bool termShown;
  };
  // The first-row texts follow from RankingAnswer at place 1 and the player's own texts from
  // Player(), so they hold even where the player isn't listed. Rating and weekly rankings belong
  // to a term and show it, while level and total don't.
  const Tab tabs[] = {
      {"Rating", "/match/rating?term=202612", 0, "2397", "1640", true},
      {"Level", "/match/level", 5, "Level 299", "Level 12", false},
      {"Weekly", "/challenge/weekly?term=20261221", 0, "8990 pt", "340 pt", true},
      {"Total", "/challenge/total", 150, "89900 pt", "5120 pt", false},
  };
  for (const auto& tab : tabs) {
    SCOPED_TRACE(tab.button);
    if (std::string(tab.button) != "Rating") {
      ASSERT_TRUE(Tap(kWrapper + "Ranking/Tabs/" + tab.button));
    }
    Run(0.1);
    // The answer holds 260 players, more than the screen lists, so the count of 200 shows that the
    // rest is cut off.
    HttpRequest r = AnswerNext(200, RankingAnswer(260, tab.myPlace));
    EXPECT_EQ(r.method, "GET");
    EXPECT_NE(r.url.find(tab.path), std::string::npos) << r.url;
    EXPECT_EQ(view->rankingCellList->Count(), 200);
    EXPECT_EQ(view->termLabel->GetNode()->ActiveInHierarchy(), tab.termShown);
    EXPECT_FALSE(view->maintenanceLabel->GetNode()->ActiveInHierarchy());
    Node* first = view->rankingCellList->RowFor(0);
    ASSERT_TRUE(first);
    auto* cell = first->GetComponent<RankingCell>();
    EXPECT_EQ(cell->statusLabel->GetText(), tab.status0);
    EXPECT_FALSE(cell->rankLabel->GetNode()->ActiveSelf()) << "place 1 shows its medal only";
    EXPECT_EQ(cell->rankImage->sprite, Resources::LoadSprite("Medal/medal_1"));
    auto* fourth = view->rankingCellList->RowFor(3)->GetComponent<RankingCell>();
    EXPECT_TRUE(fourth->rankLabel->GetNode()->ActiveSelf());
    EXPECT_EQ(fourth->rankLabel->GetText(), "4");
    // Place 4 uses the fourth medal picture together with its number, whereas places 1 to 3 have
    // pictures of their own.
    EXPECT_EQ(fourth->rankImage->sprite, Resources::LoadSprite("Medal/medal_4"));
    // Place 7 has an unknown icon id: the first character stands in.
    auto* seventh = view->rankingCellList->RowFor(6)->GetComponent<RankingCell>();
    EXPECT_EQ(seventh->icon->sprite, Resources::LoadSprite("Characters/Amber/basic"));
    EXPECT_EQ(view->selfOrderCell->statusLabel->GetText(), tab.selfStatus);
    std::string place = tab.myPlace ? std::to_string(tab.myPlace) : "200+";
    EXPECT_EQ(view->selfOrderCell->rankLabel->GetText(), place);
    EXPECT_FLOAT_EQ(view->selfCharacter->color.a, 1.0f);
    // The chosen tab alone looks pushed.
    EXPECT_EQ(engine->Find(kWrapper + "Ranking/Tabs/" + tab.button)->GetComponent<Image>()->color,
              Theme::Current().ranking.tabPushed);
    EXPECT_FALSE(ModalManager::IsOpened());
    Shot(std::string("ranking-") + tab.button);
  }
  // The last row of the list is place 200.
  view->rankingCellList->ScrollTo(199);
  // Row 199 is asked for only after scrolling and a short run, since the list reuses its rows and
  // RowFor can return null for an entry that has no row at the moment.
  Run(0.2);
  ASSERT_TRUE(view->rankingCellList->RowFor(199));
  EXPECT_EQ(view->rankingCellList->RowFor(199)->GetComponent<RankingCell>()->rankLabel->GetText(), "200");
}

TEST_F(GameScreensTest, EmptyRankingShowsTheMaintenanceNoticeAndFailuresRetryThenGiveUp) {
  auto* view = Open<RankingView>();
  ASSERT_TRUE(view);
  double clock = 0;
  // The hook replaces the measured time since opening. It refers to the local variable, so
  // assigning clock later changes what the view reads without running the scene for 15 seconds.
  RankingView::secondsSinceOpen = [&clock] { return clock; };
  AnswerNext(200, R"({"users":[]})");
  EXPECT_EQ(view->rankingCellList->Count(), 0);
  EXPECT_TRUE(view->maintenanceLabel->GetNode()->ActiveInHierarchy());
  // An empty answer leaves the player's own place blank. It must not become "200+", which would
  // claim a ranking that doesn't exist.
  EXPECT_EQ(view->selfOrderCell->rankLabel->GetText(), "");
  Shot("ranking-empty");

  // A failure within 15 s offers a retry of the same ranking.
  ASSERT_TRUE(Tap(kWrapper + "Ranking/Tabs/Weekly"));
  Run(0.1);
  AnswerNext(500, "{}");
  Run(0.5);
  auto* m = Find<MessageModal>();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->bodyLabel->GetText(), "データを取得できませんでした。\nこれを閉じると再接続します。");
  // Closing the notice is what sends the request again. The new one has to go to the weekly
  // address, the tab that failed, and not back to the rating list the view opened with.
  m->closeButton->Press();
  Run(0.5);
  ASSERT_FALSE(transport.waiting.empty());
  EXPECT_NE(transport.waiting.front().request.url.find("/challenge/weekly"), std::string::npos);
  // Past 15 s a failure returns to the title.
  clock = 16;
  // This answers the retried request, and the failure is now judged at 16 seconds, past the limit.
  // The same status thus leads to the other message and no further retry.
  AnswerNext(500, "{}");
  Run(0.5);
  m = Find<MessageModal>();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->bodyLabel->GetText(), "データを取得できませんでした。\nタイトルへ戻ります。");
  m->closeButton->Press();
  Run(1.5);
  EXPECT_FALSE(dynamic_cast<RankingView*>(ViewManager::CurrentView()));
}

TEST_F(GameScreensTest, LauncherEntriesReportTheChoiceAndOpenEachScreen) {
  // The launcher names its button nodes with the displayed texts, so the paths are built from Str
  // and hold in whichever language is active.
  const std::string launcher = kWrapper + "ShellView/Screens/";
  ASSERT_TRUE(Tap(launcher + Str::Profile.Get()));
  Run(1.2);
  EXPECT_TRUE(dynamic_cast<ProfileView*>(ViewManager::CurrentView()));
  EchoUpdates();
  ViewManager::ChangeToFirstView();
  Run(1.2);
  ASSERT_TRUE(Tap(launcher + Str::Ranking.Get()));
  Run(1.2);
  EXPECT_TRUE(dynamic_cast<RankingView*>(ViewManager::CurrentView()));
  // The ranking's request is answered before the view is left, so none of its requests is waiting
  // when the settings are opened.
  AnswerNext(200, RankingAnswer(3));
  ViewManager::ChangeToFirstView();
  Run(1.2);
  ASSERT_TRUE(Tap(launcher + Str::Settings.Get()));
  Run(0.5);
  EXPECT_TRUE(Find<ConfigModal>());
  std::vector<std::pair<std::string, std::string>> selected;
  for (const auto& line : AnalyticsLines()) {
    if (line["event"] != "select_content") continue;
    selected.emplace_back(line["parameters"]["content_type"], line["parameters"]["item_id"]);
    EXPECT_EQ(line["parameters"]["user_id"], "me-1");
  }
  // The whole list is compared, so order and number count: a choice reported twice would fail.
  // Opening the settings must add no entry of this kind.
  EXPECT_EQ(selected, (std::vector<std::pair<std::string, std::string>>{{"profile", "profile"}, {"ranking", "ranking"}}));
}

TEST(RankingCellRules, MedalsAndIcons) {
  // The place must be exactly "1", "2" or "3" to earn its own medal. Text that merely starts with
  // such a digit, like "3x", falls to medal 4, as do the empty text, zero, negative numbers and
  // "200+".
  const std::pair<const char*, int> medals[] = {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"0", 4},
                                                {"200+", 4}, {"", 4}, {"3x", 4}, {"-1", 4}};
  for (const auto& [rank, medal] : medals) EXPECT_EQ(RankingCell::MedalFor(rank), medal) << rank;
  EXPECT_EQ(RankingCell::IconFor("Kestrel"), "Kestrel");
  EXPECT_EQ(RankingCell::IconFor("nobody"), "Amber");
  EXPECT_EQ(RankingCell::IconFor(""), "Amber");
}

// --- House adverts ---------------------------------------------------------------

TEST_F(GameScreensTest, InterstitialWaitsForItsDelayThenRunsTheContinuationOnce) {
  ASSERT_TRUE(Open<ProfileView>());
  auto* ads = AdManager::Instance();
  ASSERT_TRUE(ads);
  int continued = 0;
  AdEvents::RunInterstitialStep([&] { ++continued; });
  Run(0.1);
  // The cast is unchecked and relies on the client scene having put a HouseAdClient in this slot.
  auto* client = static_cast<HouseAdClient*>(ads->primary);
  ASSERT_TRUE(client->Interstitial());
  EXPECT_FALSE(client->InterstitialCloseButton()->interactable);
  // Both ways of closing are tried too early, the button and the direct call, since the delay has
  // to hold for either of them.
  client->InterstitialCloseButton()->Press();
  client->CloseInterstitial();
  Run(0.1);
  EXPECT_EQ(continued, 0) << "not closable before its delay";
  Run(1.0);
  Shot("interstitial");
  // Together with the runs above and the half second inside Shot, the advert has now been asked
  // for 3.7 seconds ago. The button was still locked after 0.1 seconds, so the delay ends
  // somewhere between.
  Run(2.0);
  EXPECT_TRUE(client->InterstitialCloseButton()->interactable);
  client->InterstitialCloseButton()->Press();
  Run(0.1);
  EXPECT_EQ(continued, 1);
  EXPECT_FALSE(client->Interstitial());
  // The stored continuation has to be gone after it ran, or the next advert that closes would run
  // it again.
  EXPECT_FALSE(AdEvents::OnWatchedInterstitial);
}

TEST_F(GameScreensTest, BannerOnlyOnTheViewThatAskedAndAnErrorSwitchesToTheFallback) {
  auto* profile = Open<ProfileView>();
  ASSERT_TRUE(profile);
  auto* ads = AdManager::Instance();
  auto* primary = static_cast<HouseAdClient*>(ads->primary);
  auto* fallback = static_cast<HouseAdClient*>(ads->fallback);
  AdEvents::Raise(AdEvents::ShowBottomBanner);
  // The second request comes before the first banner is placed. Counting the children named
  // "HouseBanner" shows that the two requests produce one banner.
  AdEvents::Raise(AdEvents::ShowBottomBanner);
  Run(0.1);
  ASSERT_TRUE(primary->Banner());
  EXPECT_EQ(primary->Banner()->Parent(), profile->GetNode());
  int banners = 0;
  for (auto& child : profile->GetNode()->Children()) banners += child->Name() == "HouseBanner";
  EXPECT_EQ(banners, 1);
  Shot("banner-profile");
  AdEvents::Raise(AdEvents::RemoveBottomBanner);
  Run(0.1);
  EXPECT_FALSE(primary->Banner());

  // Asked, then the view changes before the banner arrives: nothing is placed.
  AdEvents::Raise(AdEvents::ShowBottomBanner);
  // No time passes between the request and this change, so the banner is still on its way when its
  // view loses its place.
  ViewManager::ChangeView<RankingView>();
  Run(1.2);
  EXPECT_FALSE(primary->Banner());

  EXPECT_EQ(ads->Current(), AdManager::Platform::PrimaryNetwork);
  // The error moves the registration from one client to the other. Exactly one may listen at a
  // time, or a single request would place two banners.
  AdEvents::RaiseError(AdErrorInfo{3, "no fill"});
  EXPECT_EQ(ads->Current(), AdManager::Platform::FallbackNetwork);
  EXPECT_TRUE(fallback->IsRegistered());
  EXPECT_FALSE(primary->IsRegistered());
  AdEvents::Raise(AdEvents::ShowBottomBanner);
  Run(0.1);
  EXPECT_TRUE(fallback->Banner());
  EXPECT_FALSE(primary->Banner());
}

TEST_F(GameScreensTest, SchedulerKeepsTheReservationAndChallengeTimeAcrossARestart) {
  AdScheduler::ReserveInterstitial();
  AdScheduler::SetChallengeTime(59);
  EXPECT_FALSE(AdScheduler::IsOverLimitTime());
  AdScheduler::StartChallengeTimer();
  Run(0.5);
  // The timer was running when the app stopped. Its half second isn't added, so 59 has to come
  // back unchanged, read from the folder that Restart keeps.
  Restart();
  EXPECT_TRUE(AdScheduler::IsInterstitialReserved());
  EXPECT_TRUE(AdScheduler::IsChallengeInterstitialReserved());
  EXPECT_EQ(AdScheduler::ChallengeTime(), 59);
  // 59 + 1 = 60 already counts as over the limit, so the limit itself is included.
  AdScheduler::UpdateChallengTime(1);
  EXPECT_TRUE(AdScheduler::IsOverLimitTime());
  AdScheduler::ResetChallengeTime();
  EXPECT_EQ(AdScheduler::ChallengeTime(), 0);
  AdScheduler::CancelChallengeInterstitialReservation();
  // Cancelling the challenge's reservation also clears the one set through ReserveInterstitial at
  // the start. The two queries answer for the same reservation here, so code that cancels one has
  // to expect the other to go.
  EXPECT_FALSE(AdScheduler::IsInterstitialReserved());
}

TEST_F(GameScreensTest, ChallengeTimerCountsWholeSecondsOnce) {
  AdScheduler::ResetForTests();
  EXPECT_EQ(AdScheduler::StopChallengeTimer(), 0);
  AdScheduler::StartChallengeTimer();
  Run(2.5);
  AdScheduler::StartChallengeTimer();  // running: the first start stays
  Run(0.7);
  // 2.5 + 0.7 = 3.2 seconds, given as 3 whole seconds. Had the second start begun anew, just 0.7
  // would have remained and the result would be 0. A stop with no timer running gives 0 as well.
  EXPECT_EQ(AdScheduler::StopChallengeTimer(), 3);
  EXPECT_EQ(AdScheduler::StopChallengeTimer(), 0);
}

TEST_F(GameScreensTest, AMatchLeftBeforeItsResultBringsOneInterstitialAtTheNextMatchButton) {
  auto* client = static_cast<HouseAdClient*>(AdManager::Instance()->primary);
  int matching = 0;
  AdScheduler::OnMatchScreenOpened();
  // Opening the match screen reserved an advert, which is the trace an unfinished match leaves.
  // The continuation has to wait until that advert is closed.
  AdScheduler::RunReservedInterstitial([&] { ++matching; });
  Run(0.1);
  ASSERT_TRUE(client->Interstitial());
  EXPECT_EQ(matching, 0);
  Run(3.2);
  client->CloseInterstitial();
  Run(0.1);
  EXPECT_EQ(matching, 1);
  // Straight to matching the second time.
  AdScheduler::RunReservedInterstitial([&] { ++matching; });
  // With the reservation used up, the continuation runs inside the call itself, so no Run is
  // needed before this check.
  EXPECT_EQ(matching, 2);
  EXPECT_FALSE(client->Interstitial());

  // The result screen's buttons always run the step and clear the reservation.
  AdScheduler::OnMatchScreenOpened();
  int home = 0;
  AdScheduler::RunResultInterstitial([&] { ++home; });
  Run(3.3);
  client->CloseInterstitial();
  Run(0.1);
  EXPECT_EQ(home, 1);
  EXPECT_FALSE(AdScheduler::IsInterstitialReserved());
}

TEST_F(GameScreensTest, ChallengeInterstitialComesAtTheFirstNewAnswerAfterSixtySeconds) {
  auto* client = static_cast<HouseAdClient*>(AdManager::Instance()->primary);
  int dialogs = 0, stages = 0;
  // 59 s and a new answer: no advert, the time stays.
  AdScheduler::SetChallengeTime(57);
  AdScheduler::OnStageTapped([&] { ++stages; });
  EXPECT_EQ(stages, 1);
  // The tap started the timer. Of 2.2 seconds 2 are counted, so 57 becomes 59, one short of the
  // limit, and the dialog opens without an advert.
  Run(2.2);
  AdScheduler::OnStageCleared(true, [&] { ++dialogs; });
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(AdScheduler::ChallengeTime(), 59);
  EXPECT_FALSE(client->Interstitial());
  // A stage left with the leave button adds nothing.
  AdScheduler::OnStageTapped([&] { ++stages; });
  Run(5.0);
  // Leaving stops the timer and drops its 5 seconds. If they counted, the account would stand at
  // 64 and the later steps would come out differently.
  AdScheduler::OnStageLeft();
  EXPECT_EQ(AdScheduler::ChallengeTime(), 59);
  // An answer found before never shows one, but its time counts.
  AdScheduler::OnStageTapped([&] { ++stages; });
  Run(1.1);
  // 59 + 1 = 60 reaches the limit, but the answer isn't new. The dialog comes at once and the
  // account keeps its 60 for the next new answer.
  AdScheduler::OnStageCleared(false, [&] { ++dialogs; });
  EXPECT_EQ(dialogs, 2);
  EXPECT_EQ(AdScheduler::ChallengeTime(), 60);
  EXPECT_FALSE(client->Interstitial());
  // Now a new answer: the advert first, the account back to 0.
  AdScheduler::OnStageTapped([&] { ++stages; });
  Run(0.5);
  // Half a second adds nothing, so the account still stands at 60 and the new answer brings the
  // advert. The account returns to 0 when the advert starts, whereas the reservation lasts until
  // it is closed.
  AdScheduler::OnStageCleared(true, [&] { ++dialogs; });
  Run(0.1);
  EXPECT_TRUE(client->Interstitial());
  EXPECT_EQ(dialogs, 2);
  EXPECT_EQ(AdScheduler::ChallengeTime(), 0);
  EXPECT_TRUE(AdScheduler::IsChallengeInterstitialReserved()) << "kept while the advert is on";
  Run(3.2);
  client->CloseInterstitial();
  Run(0.1);
  EXPECT_EQ(dialogs, 3);
  EXPECT_FALSE(AdScheduler::IsChallengeInterstitialReserved());
  // All four taps ran their continuation at once: no reservation was pending at any of those
  // moments.
  EXPECT_EQ(stages, 4);
}

// The advert moments as the screens reach them.
struct AdMomentsTest : GameScreensTest {
  // The two main-view hooks are replaced with a counter, so tests can see that a match or stage
  // would start without opening one. The originals are kept because the hooks are static and
  // outlive the fixture.
  void SetUp() override {
    GameScreensTest::SetUp();
    PushTimer::ResetForTests();
    Tutorial::FinishTutorial();  // the title stays the title
    savedResultMain = ResultView::openMainView;
    savedStageMain = StageSelectView::openMainView;
    ResultView::openMainView = [this] { ++mainViews; };
    StageSelectView::openMainView = [this] { ++mainViews; };
  }
  // The counting hooks hold a pointer to this fixture, so they're put back before anything else is
  // taken down.
  void TearDown() override {
    ResultView::openMainView = savedResultMain;
    StageSelectView::openMainView = savedStageMain;
    GameMode::ResetForTests();
    SoloPlayDataBase::ResetForTests();
    GameScreensTest::TearDown();
  }
  HouseAdClient* Ads() const { return static_cast<HouseAdClient*>(AdManager::Instance()->primary); }
  // Waits out the interstitial's delay and closes it.
  void CloseTheInterstitial() {
    ASSERT_TRUE(Ads()->Interstitial());
    // The scene has to run past the advert's delay, because a close before that is ignored. The
    // shorter run afterwards gives the continuation time to act.
    Run(3.2);
    Ads()->CloseInterstitial();
    Run(0.2);
    EXPECT_FALSE(Ads()->Interstitial());
  }
  // The stage select with its ranking answered.
  StageSelectView* OpenStages() {
    ViewManager::ChangeView<StageSelectView>();
    Run(0.3);
    // A request may or may not be waiting, so it is answered only when there is one. An empty
    // ranking is enough, as these tests look at the stages alone.
    if (!transport.waiting.empty()) transport.Answer(200, R"({"users":[]})");
    Run(1.0);
    return dynamic_cast<StageSelectView*>(ViewManager::CurrentView());
  }
  // Searches by level because list positions and levels need not agree. Returns null when the
  // level isn't listed or its entry has no row at the moment, so check the result unless the row
  // is known to be shown.
  StageCell* CellOf(StageSelectView* view, int level) {
    for (int i = 0; i < static_cast<int>(view->StageCellList.size()); ++i)
      if (view->StageCellList[static_cast<std::size_t>(i)].level == level)
        if (Node* row = view->stageList->RowFor(i)) return row->GetComponent<StageCell>();
    return nullptr;
  }
  std::function<void()> savedResultMain, savedStageMain;
  int mainViews = 0;
};

// The banner at the bottom of the title, stage select and result screens, in
// the strip each keeps free for it, and none over a match.
TEST_F(AdMomentsTest, TheTitleStageSelectAndResultShowTheBottomBannerAndAMatchRemovesIt) {
  auto bannerOn = [this](IView* view) {
    Node* banner = Ads()->Banner();
    return banner && view && banner->Parent() == view->Origin();
  };
  // Whether two nodes' rectangles on the canvas overlap (by more than a hair).
  auto overlap = [](Node* a, Node* b) {
    auto span = [](Node* n) {
      Rect r = n->GetRect();
      // Both corners are taken to canvas space and then sorted, so the result is a proper left,
      // bottom, right and top even if a scale has turned the rectangle round.
      Vec2 p = n->LocalToWorld(r.Min()), q = n->LocalToWorld(r.Max());
      return std::array<float, 4>{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
    };
    auto x = span(a), y = span(b);
    // The half unit lets touching edges and rounding pass. If one rectangle ends at 100 and the
    // next begins at 99.8, the test 99.8 < 99.5 is false and they don't overlap.
    return x[0] < y[2] - 0.5f && y[0] < x[2] - 0.5f && x[1] < y[3] - 0.5f && y[1] < x[3] - 0.5f;
  };
  auto* title = Open<TitleView>();
  ASSERT_TRUE(title);
  Run(1.5);
  EXPECT_TRUE(bannerOn(title)) << "the title asks for it while open";
  // Taken down on the title, it comes back on the next ask.
  AdEvents::Raise(AdEvents::RemoveBottomBanner);
  // Nobody asks for the banner here, so it can return only because the open title repeats its own
  // request within this time.
  Run(1.2);
  EXPECT_TRUE(bannerOn(title));

  auto* stages = OpenStages();
  ASSERT_TRUE(stages);
  EXPECT_TRUE(bannerOn(stages));
  // The stage list ends above the banner.
  EXPECT_FALSE(overlap(stages->stageList->GetNode(), Ads()->Banner()));

  GameMode::ChangeGameMode(GameMode::Mode::BotMatchMode);
  ViewManager::ChangeView<ResultView>();
  Run(1.5);
  auto* result = dynamic_cast<ResultView*>(ViewManager::CurrentView());
  ASSERT_TRUE(result);
  EXPECT_TRUE(bannerOn(result));
  EXPECT_FALSE(overlap(result->reviewButton->GetNode(), Ads()->Banner())) << "the result's buttons stay clear of it";
  for (Text* line : {result->animation->myNameLabel, result->animation->opponentNameLabel})
    EXPECT_FALSE(overlap(line->GetNode(), Ads()->Banner())) << "the winner page's names stay clear of it";

  ViewManager::ChangeView<MainView>();
  Run(1.5);
  EXPECT_FALSE(Ads()->Banner());
}

TEST_F(AdMomentsTest, EveryResultButtonShowsTheInterstitialBeforeItsWayAndClearsTheReservation) {
  // The title button and the review button, each after a match that reserved one.
  const struct {
    const char* name;
    // A pointer to the member, not to a button: each round opens a new ResultView, so the button
    // has to be looked up in the view that is current then.
    Button* ResultView::*button;
  } buttons[] = {{"to title", &ResultView::toTitleViewButton}, {"review", &ResultView::reviewButton}};
  for (const auto& c : buttons) {
    SCOPED_TRACE(c.name);
    GameMode::ChangeGameMode(GameMode::Mode::BotMatchMode);
    AdScheduler::OnMatchScreenOpened();
    ViewManager::ChangeView<ResultView>();
    Run(1.5);
    auto* result = dynamic_cast<ResultView*>(ViewManager::CurrentView());
    ASSERT_TRUE(result);
    // The counter keeps growing over the rounds, so each round compares with its value just before
    // the press.
    const int before = mainViews;
    (result->*c.button)->Press();
    Run(0.2);
    // The advert is on; the player's choice waits for it.
    EXPECT_EQ(ViewManager::CurrentView(), result);
    EXPECT_EQ(mainViews, before);
    CloseTheInterstitial();
    EXPECT_FALSE(AdScheduler::IsInterstitialReserved());
    // The review goes through the replaced main-view hook, so it shows as one more count and a
    // changed mode. The title button changes the view for real, which takes another second.
    if (c.button == &ResultView::reviewButton) {
      EXPECT_EQ(mainViews, before + 1);
      EXPECT_TRUE(GameMode::IsCurrentGameMode(GameMode::Mode::RandomReviewMode));
    } else {
      Run(1.0);
      EXPECT_NE(dynamic_cast<TitleView*>(ViewManager::CurrentView()), nullptr);
    }
  }
  // Without a reservation the result's buttons still show one.
  GameMode::ChangeGameMode(GameMode::Mode::BotMatchMode);
  ViewManager::ChangeView<ResultView>();
  Run(1.5);
  auto* result = dynamic_cast<ResultView*>(ViewManager::CurrentView());
  ASSERT_TRUE(result);
  // The matching dialog would reach for a relay; counting its opening is enough here.
  int searches = 0;
  auto matching = ResultView::openRandomMatching;
  // This hook refers to a local counter and the fixture doesn't restore it. It has to be put back
  // below before the test ends, so don't place an ASSERT in between: it would return early and
  // leave the hook pointing at a dead variable.
  ResultView::openRandomMatching = [&searches] { ++searches; };
  result->playAgainButton->Press();
  Run(0.2);
  EXPECT_EQ(searches, 0);
  CloseTheInterstitial();
  ResultView::openRandomMatching = matching;
  EXPECT_EQ(searches, 1) << "play again searches for a match after the advert";
  EXPECT_TRUE(GameMode::IsCurrentGameMode(GameMode::Mode::RandomMatchMode));
}

TEST_F(AdMomentsTest, TheBackKeyOnTheResultPassesTheInterstitialToo) {
  GameMode::ChangeGameMode(GameMode::Mode::BotMatchMode);
  ViewManager::ChangeView<ResultView>();
  Run(1.5);
  ASSERT_TRUE(dynamic_cast<ResultView*>(ViewManager::CurrentView()));
  // One press is enough. The way to the title is held as the advert's continuation and runs when
  // the advert is closed, without a second press.
  ViewManager::Back();
  Run(0.2);
  EXPECT_TRUE(dynamic_cast<ResultView*>(ViewManager::CurrentView())) << "still on the result behind the advert";
  CloseTheInterstitial();
  Run(1.0);
  EXPECT_TRUE(dynamic_cast<TitleView*>(ViewManager::CurrentView()));
}

TEST_F(AdMomentsTest, AStageTapShowsTheReservedInterstitialThenStartsTheStageAndItsTimer) {
  SoloRecords::ResetForTests();
  auto* stages = OpenStages();
  ASSERT_TRUE(stages);
  // No reservation: the stage starts at once, and its time with it.
  StageCell* one = CellOf(stages, 1);
  ASSERT_TRUE(one);
  one->StageSelectButton->Press();
  Run(0.2);
  EXPECT_FALSE(Ads()->Interstitial());
  // The hook counts instead of opening the match, so the stage select stays the current view and
  // the start is seen from the number alone.
  EXPECT_EQ(mainViews, 1);
  EXPECT_TRUE(AdScheduler::HasTimerStarted());
  // Back on the stage select (the stage was left): the time is not counted.
  AdScheduler::SetChallengeTime(10);
  Run(4.0);
  // Coming back to the stage select is what ends the running timer. The 4 seconds before it are
  // dropped and the account stays at 10.
  stages = OpenStages();
  ASSERT_TRUE(stages);
  EXPECT_FALSE(AdScheduler::HasTimerStarted());
  EXPECT_EQ(AdScheduler::ChallengeTime(), 10);

  // A reservation left by an interrupted advert: first the advert, then the stage.
  AdScheduler::ReserveChallengeInterstitial();
  Run(1.1);
  CellOf(stages, 1)->StageSelectButton->Press();
  Run(0.2);
  // When an advert is shown at a stage tap, the reservation is cleared as it appears. After a
  // cleared stage it lasts until the advert is closed.
  EXPECT_FALSE(AdScheduler::IsChallengeInterstitialReserved());
  EXPECT_EQ(mainViews, 1);
  EXPECT_FALSE(AdScheduler::HasTimerStarted()) << "the advert's time is not stage time";
  CloseTheInterstitial();
  EXPECT_EQ(mainViews, 2);
  EXPECT_TRUE(AdScheduler::HasTimerStarted());
  EXPECT_EQ(SoloPlayDataBase::TriedLevel, 1);
  EXPECT_TRUE(GameMode::IsCurrentGameMode(GameMode::Mode::SoloPlayMode));
}

TEST_F(AdMomentsTest, AClearedStageCountsItsTimeAndANewAnswerPastTheLimitShowsTheAdvertBeforeTheDialog) {
  ASSERT_TRUE(SoloModeGameManager::openStageClearModal);
  Node holder("Solo");
  auto* solo = holder.AddComponent<SoloModeGameManager>();
  const struct {
    const char* name;
    // Played time counts in whole seconds: 57 + 2 = 59 stays below the limit, 59 + 3 = 62 passes
    // it with an old answer, and 58 + 2 = 60 reaches it with a new one, which shows the advert and
    // sets the account to 0.
    int before;
    double played;
    bool isNew;
    bool advert;
    int after;
  } cases[] = {
      {"59 s and a new answer", 57, 2.2, true, false, 59},
      {"an answer found before, over the limit", 59, 3.1, false, false, 62},
      {"60 s and a new answer", 58, 2.1, true, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The dialog of the round before is removed first, or Find would return it and the check for a
    // missing dialog would fail.
    ModalManager::CloseAll();
    Run(0.6);
    AdScheduler::SetChallengeTime(c.before);
    AdScheduler::StartChallengeTimer();
    Run(c.played);
    StageClearResult result;
    result.isNewAnswer = c.isNew;
    result.foundCount = 1;
    SoloModeGameManager::openStageClearModal(result, *solo);
    Run(0.5);
    EXPECT_EQ(AdScheduler::ChallengeTime(), c.after);
    // Exactly one of the two is open at this point, since the dialog is the advert's continuation
    // when there is an advert.
    EXPECT_EQ(Ads()->Interstitial() != nullptr, c.advert);
    EXPECT_EQ(Find<SoloModeStageClearModal>() != nullptr, !c.advert);
    if (c.advert) {
      EXPECT_TRUE(AdScheduler::IsChallengeInterstitialReserved()) << "kept while the advert is on";
      CloseTheInterstitial();
      Run(0.5);
      EXPECT_TRUE(Find<SoloModeStageClearModal>());
      EXPECT_FALSE(AdScheduler::IsChallengeInterstitialReserved());
    }
  }
}

TEST_F(AdMomentsTest, TheStageClearDialogsShareButtonSharesTheChallengePicture) {
  // The pictures go into the test's own folder, which TearDown deletes, so the user's picture
  // folder stays untouched.
  fs::path pictures = folder / "pictures";
  fs::create_directories(pictures);
  ::setenv("XDG_PICTURES_DIR", pictures.string().c_str(), 1);
  Node holder("Solo");
  auto* solo = holder.AddComponent<SoloModeGameManager>();
  // The stage tried last is the one named in the share event, hence the item id "3" below.
  SoloPlayDataBase::SetTriedLevel(3);
  StageClearResult second;
  second.isNewAnswer = second.isSecondAnswer = true;
  second.foundCount = 2;
  SoloModeGameManager::openStageClearModal(second, *solo);
  Run(0.5);
  auto* clear = Find<SoloModeStageClearModal>();
  ASSERT_TRUE(clear);
  ASSERT_TRUE(clear->shareButton->GetNode()->ActiveInHierarchy());
  clear->shareButton->Press();
  Run(0.6);
  auto* notice = Find<ConfirmModal>();
  ASSERT_TRUE(notice) << "the share button made and saved the picture";
  EXPECT_EQ(notice->headerLabel->GetText(), Str::Shared.Get());
  bool shared = false;
  for (const auto& line : AnalyticsLines())
    shared |= line["event"] == "share" && line["parameters"]["content_type"] == "challenge" &&
              line["parameters"]["item_id"] == "3";
  EXPECT_TRUE(shared);
}

TEST(AdEventsStep, WithoutANetworkTheContinuationRunsAtOnce) {
  AdEvents::ResetForTests();
  int continued = 0;
  AdEvents::RunInterstitialStep([&] { ++continued; });
  // No client has registered, so nobody could ever report the advert as finished. The step has to
  // run the continuation inside the call, or the player would be stuck.
  EXPECT_EQ(continued, 1);
  // A network that cannot show one still lets the step go on.
  AdEvents::ShowInterstitial = [] { AdEvents::FinishInterstitial(AdErrorInfo{1, "no fill"}); };
  AdEvents::RunInterstitialStep([&] { ++continued; });
  EXPECT_EQ(continued, 2);
  EXPECT_FALSE(AdEvents::OnWatchedInterstitial);
  // This test has no fixture, so it takes its own hook away.
  AdEvents::ResetForTests();
}

// --- Settings --------------------------------------------------------------------

TEST_F(GameScreensTest, SettingsShowTheIdAndVersionAndEveryButtonLeadsSomewhere) {
  ASSERT_TRUE(Open<ProfileView>());
  // Both values are set before the dialog opens, because it shows the version, and both appear in
  // the text of the contact mail.
  DeviceInfo::appVersion = "1.2.3";
  DeviceInfo::platform = "Linux";
  int tutorials = 0;
  ConfigModal::playTutorial = [&] { ++tutorials; };
  auto* m = ModalManager::Open<ConfigModal>();
  ASSERT_TRUE(m);
  Run(0.5);
  EXPECT_EQ(m->idLabel->GetText(), "me-1");
  EXPECT_EQ(m->versionLabel->GetText(), "1.2.3");
  Shot("settings");

  // Each information page opens above the settings.
  const std::pair<Button*, std::function<bool()>> pages[] = {
      {m->termsOfServiceButton, [] { return Find<TermsOfServiceModal>() != nullptr; }},
      {m->privacyButton, [] { return Find<PrivacyModal>() != nullptr; }},
      {m->licenseButton, [] { return Find<LicenseModal>() != nullptr; }},
      {m->faqButton, [] { return Find<FAQModal>() != nullptr; }},
  };
  for (const auto& [button, opened] : pages) {
    button->Press();
    Run(0.5);
    EXPECT_TRUE(opened());
    // Removes the topmost dialog alone, so the settings have to be there again for the next
    // button. The button pointers in the table stay valid for the same reason.
    ModalManager::CloseLast();
    Run(0.5);
    EXPECT_TRUE(Find<ConfigModal>());
  }

  // Subject and body have to survive inside an address: a space becomes %20, a line break %0A, and
  // each Japanese character its three UTF-8 bytes.
  EXPECT_EQ(ConfigModal::ContactMailURL(),
            "mailto:support@brickfield.invalid?subject=BRICK%20FIELD%E3%81%8A%E5%95%8F%E3%81%84%E5%90%88%E3%82%8F%E3%81%9B"
            "&body=%0A%0Aversion%EF%BC%9A1.2.3%0APlatform%EF%BC%9ALinux");

  // The debug dialog (Develop builds): whole numbers only.
  ASSERT_TRUE(m->debugButton);
  m->debugButton->Press();
  Run(0.5);
  auto* debug = Find<DebugModal>();
  ASSERT_TRUE(debug);
  // Text that isn't a whole number leaves the stored value alone instead of setting it to 0, so
  // the level remains 12.
  debug->levelField->onEndEdit.Invoke("seven");
  EXPECT_EQ(User::Self->level, 12);
  debug->levelField->onEndEdit.Invoke("7");
  EXPECT_EQ(User::Self->level, 7);
  Run(0.2);
  EXPECT_EQ(SentRecord().level, 7);
  EchoUpdates();
  debug->stageModeToggle->SetIsOn(true);
  debug->stageCountField->onEndEdit.Invoke("12");
  EXPECT_TRUE(DebugModal::openStageCountMode);
  EXPECT_EQ(DebugModal::openStageCount, 12);
  // A number with a fraction is refused as a whole. Reading just its leading digit would have
  // changed the count to 1.
  debug->stageCountField->onEndEdit.Invoke("1.5");
  EXPECT_EQ(DebugModal::openStageCount, 12);
  debug->closeButton->Press();
  Run(0.5);

  // The tutorial asks first, then starts and closes every dialog.
  m->tutorialButton->Press();
  Run(0.5);
  auto* confirm = Find<ConfirmModal>();
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->bodyLabel->GetText(), "チュートリアルを開始しますか？");
  confirm->acceptButton->Press();
  Run(0.8);
  // Accepting closes the question and the settings beneath it, so the tutorial begins with no
  // dialog open.
  EXPECT_EQ(tutorials, 1);
  EXPECT_FALSE(ModalManager::IsOpened());
}

TEST_F(GameScreensTest, SettingsCloseByTheirBackgroundAndTheStoreReviewOpensTheStore) {
  auto* m = ModalManager::Open<ConfigModal>();
  ASSERT_TRUE(m);
  Run(0.5);
  ASSERT_TRUE(m->background);
  m->background->Press();
  Run(0.6);
  EXPECT_FALSE(ModalManager::IsOpened());

  // Accepting the review question hands the store's address to the system.
  const ServiceConfigValues saved = ServiceConfig::Values();
  ServiceConfigValues stores = saved;
  stores.appStoreUrl = "https://apps.example.invalid/app/brickfield";
  stores.googlePlayUrl = "https://play.example.invalid/store/apps/brickfield";
  ServiceConfig::Set(stores);
  std::vector<std::string> log;
  // The sink collects the log lines, which is how the test sees that an address was handed to the
  // system. It refers to a local list and has to be removed before the test ends.
  Debug::SetSink([&](LogLevel, const std::string& line) { log.push_back(line); });
  Review::RequestReview();
  Run(0.5);
  auto* confirm = Find<ConfirmModal>();
  ASSERT_TRUE(confirm);
  confirm->acceptButton->Press();
  Run(0.6);
  Debug::SetSink(nullptr);
  // The page address is read while the two store addresses are still configured, before the saved
  // configuration is put back.
  const std::string page = Review::ReviewPageURL();
  ServiceConfig::Set(saved);
  // Which store is used depends on the platform, so either is accepted. The first form carries
  // extra parameters, the second is the configured address unchanged.
  EXPECT_TRUE(page == stores.googlePlayUrl || page == stores.appStoreUrl + "?mt=8&action=write-review") << page;
  EXPECT_NE(std::find(log.begin(), log.end(), "open " + page), log.end());
}

TEST_F(GameScreensTest, SettingsWithoutARecordShowADash) {
  User::Self.reset();
  auto* m = ModalManager::Open<ConfigModal>();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->idLabel->GetText(), "-");
}

// --- Sharing and review --------------------------------------------------------------

TEST_F(GameScreensTest, MatchResultPictureIsSavedWithItsTextAndTheNoticeSaysWhere) {
  fs::path pictures = folder / "pictures";
  fs::create_directories(pictures);
  ::setenv("XDG_PICTURES_DIR", pictures.string().c_str(), 1);
  using S = Progress::ProgressStatus;
  // Five rounds for each side, followed by a separate sudden death status that fills index 5 of
  // the score row.
  Progress::myProgressArray = {S::Clear, S::NotClear, S::Clear, S::Clear, S::NotClear};
  Progress::opponentProgressArray = {S::NotClear, S::Clear, S::Clear, S::NotClear, S::Clear};
  Progress::mySuddenDeathStatus = S::Clear;
  Progress::opponentSuddenDeathStatus = S::NotClear;
  User::Self->stats.winningStreak = 3;
  User::SetCurrentOpponentUser("Rival", "Nobody", 20, 0, 0, "ゴゴゴ");
  GameMode::ChangeGameMode(GameMode::Mode::BotMatchMode);
  // True means the player won: the own character looks glad and the opponent's sad. The call with
  // false further down reverses the own face. The opponent's icon id "Nobody" belongs to no
  // character.
  ResultShareImage* image = ShareImages::ShareMatchResult(true);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->matchLabel->GetText(), "RandomMatch");
  EXPECT_EQ(image->winningStreakLabel->GetText(), "3 Winning Streak");
  EXPECT_EQ(image->kompan->sprite, Resources::LoadSprite("Characters/Cobalt/glad"));
  EXPECT_EQ(image->oppBro->sprite, Resources::LoadSprite("Characters/Amber/sad")) << "unknown icon: the first one";
  EXPECT_EQ(image->subject, "ブリフィ(BRICK FIELD) Match Result");
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // text begins with these lines and leaves the rest open.
  EXPECT_EQ(image->body.rfind("‥・━━━━━━・\n #BRICKFIELD\n ランダムマッチ/フレンドマッチ", 0), 0u);
  EXPECT_NE(image->myScore[5]->color.a, 0.0f);
  // Labels and sprites are set when the call returns, but the file is written as the scene runs
  // on. The outcome is read only after that.
  Run(0.5);
  ASSERT_TRUE(image->finished);
  ASSERT_TRUE(image->outcome.saved) << image->outcome.error;
  fs::path saved = image->outcome.picturePath;
  EXPECT_EQ(saved.parent_path(), pictures);
  EXPECT_EQ(test::PngSize(saved), (std::pair<int, int>{1419, 800}));
  // No clipboard in a headless run: the text lies beside the picture.
  ASSERT_FALSE(image->outcome.textPath.empty());
  std::ifstream text(image->outcome.textPath);
  std::string first;
  std::getline(text, first);
  EXPECT_EQ(first, "ブリフィ(BRICK FIELD) Match Result");
  auto* notice = Find<ConfirmModal>();
  ASSERT_TRUE(notice);
  EXPECT_NE(notice->bodyLabel->GetText().find(saved.string()), std::string::npos);
  EXPECT_EQ(notice->acceptButtonLabel->GetText(), Str::OpenFolder.Get());
  // The original vanishes with the test's folder, so a copy goes to the screenshots. Overwriting
  // lets the test run again in the same place.
  fs::copy_file(saved, ShotDir() / "share-result.png", fs::copy_options::overwrite_existing);
  Shot("share-notice");
  bool shareEvent = false;
  for (const auto& line : AnalyticsLines())
    shareEvent |= line["event"] == "share" && line["parameters"]["content_type"] == "match_result";
  EXPECT_TRUE(shareEvent);

  // Without a sudden death its slot is invisible; a streak of 0 leaves no text.
  Progress::mySuddenDeathStatus = Progress::opponentSuddenDeathStatus = S::NotYet;
  User::Self->stats.winningStreak = 0;
  // Refusing just closes the notice. It has to be gone before the second picture, whose own notice
  // is looked up by the same type below.
  notice->denyButton->Press();
  Run(0.5);
  EXPECT_FALSE(ModalManager::IsOpened());
  image = ShareImages::ShareMatchResult(false);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->myScore[5]->color.a, 0.0f);
  EXPECT_EQ(image->oppScore[5]->color.a, 0.0f);
  EXPECT_EQ(image->winningStreakLabel->GetText(), "");
  EXPECT_EQ(image->kompan->sprite, Resources::LoadSprite("Characters/Cobalt/sad"));
  Run(0.5);
  ASSERT_TRUE(image->outcome.saved);
  EXPECT_NE(image->outcome.picturePath, saved.string()) << "an earlier picture is never overwritten";

  // The notice's button hands the folder to the system's handler.
  std::vector<std::string> log;
  Debug::SetSink([&](LogLevel, const std::string& line) { log.push_back(line); });
  notice = Find<ConfirmModal>();
  ASSERT_TRUE(notice);
  notice->acceptButton->Press();
  Run(0.6);
  Debug::SetSink(nullptr);
  EXPECT_FALSE(ModalManager::IsOpened());
  EXPECT_NE(std::find(log.begin(), log.end(), "open " + SharePlatform::FolderURL(pictures.string())), log.end());
}

TEST_F(GameScreensTest, OnlyAnExistingFolderIsOpenedThroughItsAddress) {
  struct {
    fs::path root;
    const fs::path& Path() const { return root; }
  } temp{fs::absolute(folder)};
  fs::path spaced = temp.Path() / "my pictures";
  fs::create_directories(spaced);
  const std::string url = SharePlatform::FolderURL(spaced.string());
  // The space has to become %20 in the address and a space again on the way back, so the two
  // functions undo each other.
  EXPECT_EQ(url, "file://" + temp.Path().string() + "/my%20pictures");
  EXPECT_EQ(SharePlatform::FolderOfURL(url), spaced.string());
  std::ofstream(temp.Path() / "run.sh") << "#!/bin/sh\n";
  // An empty result means refused. Besides a plain file and a missing folder, the list tries a
  // relative path, an encoded zero byte, a broken escape, an address without a path, another
  // scheme and a path with no scheme.
  const std::string refused[] = {
      SharePlatform::FolderURL((temp.Path() / "run.sh").string()),  // a file, not a folder
      SharePlatform::FolderURL((temp.Path() / "missing").string()),
      "file://relative/path", "file://" + temp.Path().string() + "%00/x", "file://%zz", "file://",
      "https://example.invalid/", "/" + temp.Path().string(),
  };
  for (const auto& u : refused) EXPECT_EQ(SharePlatform::FolderOfURL(u), "") << u;
}

TEST_F(GameScreensTest, ChallengePictureNamesTheStageTriedWhenItWasMade) {
  fs::path pictures = folder / "pictures";
  fs::create_directories(pictures);
  ::setenv("XDG_PICTURES_DIR", pictures.string().c_str(), 1);
  SoloPlayDataBase::SetTriedLevel(17);
  // Stage 17 solved on the field with its first answer.
  SoloPlayDataBase::SetCurrentPuzzleData(17, 20261221);
  SoloPlayDataBase::InitTempAnswer();
  // Refers to the current puzzle without owning it, so it may be used only up to the resets at the
  // end of the test.
  const PuzzleData& puzzle = *PuzzleData::CurrentPuzzleData;
  int blocks = 0, covered = 0;
  for (std::size_t i = 0; i < puzzle.PiecePackage.size(); ++i) {
    const Piece& piece = *puzzle.PiecePackage[i];
    // Counted before the check below, because the picture shows every piece of the stage,
    // including those the first answer leaves out.
    blocks += piece.blockNumber;
    if (piece.Answers.empty() || piece.Answers[0].IsUnused()) continue;
    const Answer& a = piece.Answers[0];
    for (Cell cell : CoveredCells(piece, a.direction, a.x, a.y)) {
      // The row comes before the column, so the cell's y is passed first. The piece's index also
      // selects the colour that is compared later.
      SoloPlayDataBase::AddTempAnswerNumber(static_cast<int>(i), cell.y, cell.x);
      ++covered;
    }
  }
  // Without this check a stage with no usable answer would let the comparisons below hold with
  // nothing on either side.
  ASSERT_GT(covered, 0);
  ChallengeShareImage* image = ShareImages::ShareChallenge();
  ASSERT_TRUE(image);
  // The tried stage changes after the picture was begun and before it is finished. It has to keep
  // saying 17, so the number is taken when it is made.
  SoloPlayDataBase::SetTriedLevel(18);
  // Every piece of the stage below the field, each block of it drawn.
  ASSERT_TRUE(image->pieceArea);
  EXPECT_TRUE(image->pieceArea->ActiveInHierarchy());
  EXPECT_EQ(static_cast<int>(image->pieceArea->Children().size()), blocks);
  int pieceCells = 0, fieldCells = 0;
  for (auto& child : image->field->Children()) {
    ++fieldCells;
    for (std::size_t i = 0; i < puzzle.PiecePackage.size(); ++i)
      if (child->GetComponent<Image>() && child->GetComponent<Image>()->color == Colors::GetPieceColor(static_cast<int>(i))) {
        ++pieceCells;
        // Stops at the first matching colour, so a cell counts once even if two pieces share it.
        // Both counts have to equal the covered cells: no cell lacks a piece colour and none is
        // missing.
        break;
      }
  }
  EXPECT_EQ(pieceCells, covered);
  EXPECT_EQ(fieldCells, covered) << "a solved field is covered";
  EXPECT_EQ(image->stageNumberLabel->GetText(), "Stage 17");
  EXPECT_EQ(image->weeklyPointLabel->GetText(), "340 pt");
  EXPECT_EQ(image->totalPointLabel->GetText(), "5120 pt");
  EXPECT_NE(image->body.find("Stage『17』CLEAR!"), std::string::npos);
  EXPECT_EQ(image->subject, "ブリフィ(BRICK FIELD) Challenge");
  Run(0.5);
  ASSERT_TRUE(image->outcome.saved) << image->outcome.error;
  EXPECT_EQ(test::PngSize(image->outcome.picturePath), (std::pair<int, int>{1419, 800}));
  fs::copy_file(image->outcome.picturePath, ShotDir() / "share-challenge.png", fs::copy_options::overwrite_existing);
  // The fixture's own TearDown doesn't reset the puzzle or the solo play data, so this test clears
  // what it set.
  SoloPlayDataBase::ResetForTests();
  PuzzleData::ResetForTests();
}

TEST_F(GameScreensTest, AnInvitationTextGoesToTheClipboardOrBesideThePictures) {
  fs::path pictures = folder / "pictures";
  fs::create_directories(pictures);
  ::setenv("XDG_PICTURES_DIR", pictures.string().c_str(), 1);
  std::string clipboard;
  auto previous = SharePlatform::setClipboardText;
  // Returning true tells the sharing code that the text was accepted. Then no file is needed, and
  // the notice has no folder to offer, so it is a plain message.
  SharePlatform::setClipboardText = [&](const std::string& text) {
    clipboard = text;
    return true;
  };
  ShareOutcome on = ShareImages::ShareText("Room 1234", "Join me");
  EXPECT_TRUE(on.clipboard);
  EXPECT_EQ(clipboard, "Room 1234\nJoin me");
  Run(0.5);
  EXPECT_TRUE(Find<MessageModal>()) << "only the clipboard: no folder to open";
  EXPECT_FALSE(Find<ConfirmModal>());
  ModalManager::CloseAll();
  Run(0.5);
  SharePlatform::setClipboardText = [](const std::string&) { return false; };
  ShareOutcome off = ShareImages::ShareText("Room 1234", "Join me");
  // Restored before the first ASSERT that follows, so an early return can't leave a replaced
  // clipboard for later tests.
  SharePlatform::setClipboardText = previous;
  ASSERT_TRUE(off.saved);
  EXPECT_EQ(fs::path(off.textPath).parent_path(), pictures);
  Run(0.5);
  auto* notice = Find<ConfirmModal>();
  ASSERT_TRUE(notice);
  EXPECT_NE(notice->bodyLabel->GetText().find(off.textPath), std::string::npos);
  EXPECT_EQ(notice->acceptButtonLabel->GetText(), Str::OpenFolder.Get());
}

TEST_F(GameScreensTest, StoreReviewIsAskedOnceWhateverTheAnswer) {
  // The record from Player() sets no winning streak, and without one the question isn't due. A
  // streak of 1 is enough.
  EXPECT_FALSE(Review::ShouldAsk());
  User::Self->stats.winningStreak = 1;
  EXPECT_TRUE(Review::ShouldAsk());
  Review::RequestReview();
  Run(0.5);
  auto* confirm = Find<ConfirmModal>();
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->headerLabel->GetText(), DeviceInfo::IsJapanese() ? "レビューのお願い" : "Enjoying BRICK FIELD?");
  EXPECT_EQ(confirm->acceptButtonLabel->GetText(), "はい");
  confirm->denyButton->Press();
  Run(0.5);
  EXPECT_FALSE(ModalManager::IsOpened());
  // The key is stored although the answer was no, so the question counts as asked either way.
  EXPECT_TRUE(StoredSettings::HasKey(Const::SaveKeys::IsReviewed()));
  Restart();
  Run(0.1);
  // The restarted app asks for its record again and needs an answer before it settles.
  // RequestReview is then called directly, without ShouldAsk, so the key read back from the folder
  // has to be what keeps the question away.
  transport.Answer(200, EnvelopeOf(Player()));
  Run(0.9);
  Review::RequestReview();
  Run(0.5);
  EXPECT_FALSE(Find<ConfirmModal>());
}

}  // namespace
