// Dialogs: the open and close animation, the stack (CloseLast, CloseAll
// order), message and confirm handlers, the rules pages' swipes.

#include <string>
#include <vector>

#include "ShellFixture.h"
#include "engine/DeviceInfo.h"
#include "shell/ModalManager.h"
#include "shell/ModalTemplates.h"
#include "shell/Modals.h"
#include "shell/RuleModal.h"

namespace {
// Drives the dialogs through a real manager node and checks them on simulated time. SetUp clears
// the static state, hangs an audio manager and a stretched ModalManager under the engine root, and
// fills in the templates before a test opens anything. The tests then call the manager's static
// functions, step the clock with Seconds or Frames, and read handler logs, alpha, scale and
// sibling order. RulesFixture builds on this by opening the rules dialog and feeding raw pointer
// events to it.
struct ModalFixture : ShellFixture {
  ModalManager* modals = nullptr;
  SilentAudioOutput output;
  void SetUp() override {
    ShellFixture::SetUp();
    // The open dialogs and the system language live in statics that outlast a test, so they are
    // cleared before the new manager exists. One test below leaves the language on English.
    ModalManager::ResetForTests();
    DeviceInfo::ResetForTests();
    SetAudioOutput(&output);
    AudioManager::RegisterSilentClips();
    engine->Root()->CreateChild("Audio")->AddComponent<AudioManager>();
    Node* n = engine->Root()->CreateChild("ModalManager");
    n->Stretch();
    modals = n->AddComponent<ModalManager>();
    modals->modalTemplates = ModalTemplates::All();
  }
  void TearDown() override {
    ModalManager::ResetForTests();
    // The output is a member of this fixture, so the global pointer to it has to be dropped before
    // the fixture is destroyed.
    SetAudioOutput(nullptr);
    ShellFixture::TearDown();
  }
  Button* ButtonAt(BaseModal* m, const char* path) { return m->GetNode()->Find(path)->GetComponent<Button>(); }
};
}  // namespace

TEST_F(ModalFixture, OpenAnimationWaitsThenFadesAndGrowsAndCloseReverses) {
  std::vector<std::string> log;
  auto* m = ModalManager::Open<MessageModal>();
  ASSERT_NE(m, nullptr);
  // The handlers are set after Open has returned and "start" is still logged, so the opening
  // begins on a later step and not inside Open.
  m->OnStartOpen = [&] { log.push_back("start"); };
  m->OnFinishOpen = [&] { log.push_back("open"); };
  EXPECT_FLOAT_EQ(m->bodyCanvasGroup->alpha, 0);
  EXPECT_FLOAT_EQ(m->body->LocalScale().x, 0.9f);
  EXPECT_FALSE(m->bodyCanvasGroup->blocksRaycasts);
  Seconds(0.09);
  EXPECT_FLOAT_EQ(m->bodyCanvasGroup->alpha, 0);  // still in the 0.1 s wait
  EXPECT_EQ(log, std::vector<std::string>{"start"});
  // 0.2 s in total: past the 0.1 s wait and part way through the fade, so alpha has left 0 but the
  // dialog is not yet active.
  Seconds(0.11);
  EXPECT_GT(m->bodyCanvasGroup->alpha, 0.0f);
  EXPECT_FALSE(m->IsActive);
  Seconds(0.12);
  EXPECT_TRUE(m->IsActive);
  EXPECT_FLOAT_EQ(m->bodyCanvasGroup->alpha, 1);
  EXPECT_FLOAT_EQ(m->backgroundCanvasGroup->alpha, 1);
  EXPECT_FLOAT_EQ(m->body->LocalScale().x, 1);
  EXPECT_TRUE(m->bodyCanvasGroup->blocksRaycasts);
  EXPECT_EQ(log, (std::vector<std::string>{"start", "open"}));

  // The Ref turns false once the node is destroyed, which a raw pointer could not show.
  Ref<Node> node(m->GetNode());
  bool closed = false;
  m->OnFinishClose = [&] { closed = true; };
  m->Close();
  // Close drops IsActive and the raycast blocking before it returns; no time has passed here. Only
  // the fade and the finish handler come later.
  EXPECT_FALSE(m->IsActive);
  EXPECT_FALSE(m->bodyCanvasGroup->blocksRaycasts);
  Seconds(0.1);
  EXPECT_FALSE(closed);
  Seconds(0.12);
  EXPECT_TRUE(closed);
  EXPECT_FALSE(ModalManager::IsOpened());
  Frames(1);
  EXPECT_FALSE(node);
}

TEST_F(ModalFixture, ClosingDuringTheOpenAnimationCompletesItFirst) {
  auto* m = ModalManager::Open<SimpleModal>();
  std::vector<std::string> log;
  m->OnFinishOpen = [&] { log.push_back("open"); };
  m->OnStartClose = [&] { log.push_back("startClose"); };
  m->OnFinishClose = [&] { log.push_back("closed"); };
  Frames(2);
  m->Close();
  // Read straight after Close: the pending opening is finished and its handler run inside that
  // call, so every "open" is followed by its "startClose" even when the dialog is closed early.
  EXPECT_EQ(log, (std::vector<std::string>{"open", "startClose"}));
  EXPECT_FALSE(m->IsActive);
  Seconds(0.25);
  EXPECT_EQ(log.back(), "closed");
}

TEST_F(ModalFixture, CloseLastClosesTheNewestAndCloseAllGoesNewestFirstOneAfterTheOther) {
  auto* a = ModalManager::Open<MessageModal>();
  auto* b = ModalManager::Open<SimpleModal>();
  auto* c = ModalManager::Open<ConfirmModal>();
  // Later dialogs draw above earlier ones.
  EXPECT_LT(a->GetNode()->SiblingIndex(), b->GetNode()->SiblingIndex());
  EXPECT_LT(b->GetNode()->SiblingIndex(), c->GetNode()->SiblingIndex());
  // Long enough for all three opening animations, so the times measured below hold closing time
  // only.
  Seconds(0.4);
  ASSERT_EQ(ModalManager::openedModals.size(), 3u);

  std::vector<std::pair<std::string, double>> log;
  for (auto [m, name] : {std::pair<BaseModal*, std::string>{a, "a"}, {b, "b"}, {c, "c"}}) {
    // A lambda cannot portably capture a structured binding in C++17, hence the named copy. It is
    // captured by value because the handlers run long after this loop.
    std::string n = name;
    m->OnStartClose = [&log, n] { log.push_back({n + ".start", Time::realtimeSinceStartup}); };
    m->OnFinishClose = [&log, n] { log.push_back({n + ".end", Time::realtimeSinceStartup}); };
  }
  double t0 = Time::realtimeSinceStartup;
  ModalManager::CloseAll();
  EXPECT_EQ(ModalManager::openedModals.size(), 2u);  // the newest is taken off at once
  Seconds(1);
  // Three dialogs with two entries each. The assert stops the test here, since log[5] is read
  // below.
  ASSERT_EQ(log.size(), 6u);
  std::vector<std::string> order;
  for (auto& e : log) order.push_back(e.first);
  // Each dialog's own close handlers run before the next one starts closing.
  EXPECT_EQ(order, (std::vector<std::string>{"c.start", "c.end", "b.start", "b.end", "a.start", "a.end"}));
  // One close takes about 0.2 s and the next starts after it, so the ends fall near 0.2, 0.4 and
  // 0.6 s. Closing all at once would put all three near 0.2. The tolerance grows because each
  // dialog can add its own frame rounding.
  EXPECT_NEAR(log[1].second - t0, 0.2, 0.02);
  EXPECT_NEAR(log[3].second - t0, 0.4, 0.04);
  EXPECT_NEAR(log[5].second - t0, 0.6, 0.06);
  EXPECT_FALSE(ModalManager::IsOpened());

  // Nothing open: CloseLast does nothing and does not run its handler.
  bool ran = false;
  ModalManager::CloseLast([&] { ran = true; });
  Seconds(0.5);
  EXPECT_FALSE(ran);
}

TEST_F(ModalFixture, CloseLastRunsItsHandlerAfterTheDialogsOwn) {
  auto* a = ModalManager::Open<MessageModal>();
  auto* b = ModalManager::Open<MessageModal>();
  std::vector<std::string> log;
  b->SetValue(ModalMessage("H", "B"), [&] { log.push_back("own"); });
  ModalManager::CloseLast([&] { log.push_back("handler"); });
  Seconds(0.3);
  EXPECT_EQ(log, (std::vector<std::string>{"own", "handler"}));
  // Both dialogs have the same type, so the lookup by type stays true through the older one until
  // that is closed too.
  EXPECT_TRUE(ModalManager::IsModalOpened<MessageModal>());
  ModalManager::Close<MessageModal>();
  Seconds(0.3);
  EXPECT_FALSE(ModalManager::IsModalOpened<MessageModal>());
  (void)a;
}

TEST_F(ModalFixture, MessageSetValueReplacesEarlierHandlersAndShowsTexts) {
  auto* m = ModalManager::Open<MessageModal>();
  int earlier = 0, given = 0;
  // Set before SetValue, which puts its own handler in this same slot; the count therefore has to
  // stay 0.
  m->OnFinishClose = [&] { ++earlier; };
  m->SetValue(ModalMessage("Error", "データを取得できませんでした。\nこれを閉じると再接続します。"), [&] { ++given; });
  EXPECT_EQ(m->headerLabel->text, "Error");
  EXPECT_EQ(m->bodyLabel->text, "データを取得できませんでした。\nこれを閉じると再接続します。");
  Seconds(0.4);
  backend.Tap(*engine, "ModalManager/MessageModal/Body/CloseButton");
  backend.Tap(*engine, "ModalManager/MessageModal/Body/CloseButton");  // a second tap does nothing
  Seconds(0.4);
  EXPECT_EQ(earlier, 0);
  EXPECT_EQ(given, 1);
}

TEST_F(ModalFixture, ConfirmRunsTheChosenHandlerAfterClosing) {
  // Each case names the button to press, whether a deny handler is given, and the log expected
  // once the dialog has gone.
  struct Case {
    const char* button;
    bool withDeny;
    std::vector<std::string> expected;
  } cases[] = {
      {"AcceptButton", true, {"finishClose", "accept"}},
      {"DenyButton", true, {"finishClose", "deny"}},
      {"DenyButton", false, {"finishClose"}},  // empty deny handler: only closes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    std::vector<std::string> log;
    auto* m = ModalManager::Open<ConfirmModal>();
    m->SetValue(ModalMessage("退室", "退室しますか？"), [&] { log.push_back("accept"); },
                c.withDeny ? std::function<void()>([&] { log.push_back("deny"); }) : nullptr);
    m->SetButtonLabelWords("退室します", "キャンセル");
    EXPECT_EQ(m->acceptButtonLabel->text, "退室します");
    // Assigned after SetValue and yet "accept" is still logged, so the confirm dialog keeps its
    // accept and deny handlers apart from OnFinishClose. The message dialog shares that slot with
    // SetValue, so the same order there would lose the given handler.
    m->OnFinishClose = [&] { log.push_back("finishClose"); };
    Seconds(0.4);
    (std::string(c.button) == "AcceptButton" ? m->acceptButton : m->denyButton)->Press();
    EXPECT_TRUE(log.empty());  // nothing before the dialog has gone
    Seconds(0.3);
    EXPECT_EQ(log, c.expected);
    EXPECT_FALSE(ModalManager::IsOpened());
  }
}

TEST_F(ModalFixture, AnAcceptRunsOnceWhenTheClosingDialogIsClosedAgain) {
  // The accept tapped, then, before the dialog has gone, the screen closes
  // every dialog (or the same dialog's Close is called again).
  for (bool closeAll : {false, true}) {
    SCOPED_TRACE(closeAll ? "CloseAll" : "Close");
    int accepted = 0;
    auto* m = ModalManager::Open<ConfirmModal>();
    m->SetValue(ModalMessage("Surrender", "降参しますか？"), [&] { ++accepted; });
    Seconds(0.4);
    m->acceptButton->Press();
    // About a quarter of the 0.2 s close, so the second close meets a dialog that is still fading
    // out.
    Seconds(0.05);
    if (closeAll) {
      ModalManager::CloseAll();
    } else {
      m->Close();
    }
    Seconds(0.5);
    // Exactly one: the second close may neither run the accept again nor drop it.
    EXPECT_EQ(accepted, 1);
    EXPECT_FALSE(ModalManager::IsOpened());
  }
}

TEST_F(ModalFixture, StaticPagesCloseByButtonOrBackdropAndFirstMessageFollowsTheLanguage) {
  // The first pass presses the close button, the second the backdrop.
  for (int i = 0; i < 2; ++i) {
    auto* m = ModalManager::Open<FAQModal>();
    Seconds(0.4);
    (i == 0 ? m->closeButton : m->background)->Press();
    Seconds(0.3);
    EXPECT_FALSE(ModalManager::IsModalOpened<FAQModal>());
  }
  for (auto lang : {SystemLanguage::Japanese, SystemLanguage::English}) {
    // Has to come before Open, because the text is already chosen when Open returns.
    DeviceInfo::systemLanguage = lang;
    // Leaves only the sounds of the next opening, so the exact one-element comparison holds on
    // both passes.
    output.effects.clear();
    auto* m = ModalManager::Open<FirstMessageModal>();
    EXPECT_EQ(m->messageLabel->text, lang == SystemLanguage::Japanese ? m->JPText : m->ENText);
    EXPECT_EQ(output.effects, std::vector<std::string>{"modal_popup"});
    // The close button first closes the user record's waiting dialog.
    auto* loading = ModalManager::Open<LoadingModal>();
    FirstMessageModal::userLoadingModal = [loading] { return loading; };
    Seconds(0.4);
    m->closeButton->Press();
    Seconds(0.3);
    EXPECT_FALSE(ModalManager::IsOpened());
    // The hook is static and its lambda holds a pointer to a dialog that has been closed, so it
    // must not survive this pass.
    FirstMessageModal::userLoadingModal = nullptr;
  }
}

namespace {
struct RulesFixture : ModalFixture {
  RuleModal* rules = nullptr;
  void SetUp() override {
    ModalFixture::SetUp();
    rules = ModalManager::Open<RuleModal>();
    Seconds(0.4);
  }
  // Measured on the pages' parent, because the pages themselves shift sideways; each swipe then
  // starts from the same point.
  Vec2 PageCentre() { return HeadlessBackend::CenterOf(rules->pages[0]->GetNode()->Parent()); }
  // Press, then moves by `steps` (one per frame), `idle` frames, release at `release` from the last move.
  void Swipe(std::vector<float> moves, int idle, float release) {
    Vec2 p = PageCentre();
    backend.Inject(InputEvent::Pointer(InputEvent::Type::PointerDown, p));
    Frames(1);
    for (float dx : moves) {
      p.x += dx;
      backend.Inject(InputEvent::Pointer(InputEvent::Type::PointerMove, p));
      Frames(1);
    }
    // Frames without movement let the pointer come to rest, which turns a drag into a slow one; 0
    // keeps the speed of the last step.
    Frames(idle);
    // The last offset travels in the release event alone, with no move event before it, so the
    // dialog has to count the distance at release as well.
    p.x += release;
    backend.Inject(InputEvent::Pointer(InputEvent::Type::PointerUp, p));
    Frames(1);
  }
};
}  // namespace

TEST_F(RulesFixture, PagesStartWithTheFirstCentredAndTheirTriggers) {
  const int n = static_cast<int>(rules->pages.size());
  ASSERT_EQ(n, 5);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(rules->pages[i]->Trigger, "page" + std::to_string(i + 1));
    // Just the current page and its right neighbour are active at the start, while only the
    // current one is enabled.
    EXPECT_EQ(rules->pages[i]->GetNode()->ActiveSelf(), i < 2);
    EXPECT_EQ(rules->pages[i]->Enabled(), i == 0);
  }
  EXPECT_EQ(rules->pages[0]->animator->LastTrigger(), "page1");
  EXPECT_TRUE(rules->pages[0]->blockArea->ActiveSelf());
  EXPECT_EQ(rules->navigationBar->circles[0]->color, rules->navigationBar->activeColor);
  EXPECT_EQ(rules->navigationBar->circles[1]->color, rules->navigationBar->nonActiveColor);
  EXPECT_EQ(rules->pages[1]->GetNode()->LocalPosition().x, rules->pages[0]->Width());
}

TEST_F(RulesFixture, AFlickMovesOnAndBack) {
  float w = rules->pages[0]->Width();
  // 37 units in all, far below one eighth of the page width, so the distance rule cannot be what
  // turns the page.
  Swipe({-12}, 0, -25);  // short, but the release moved 25 units: a flick
  Seconds(0.5);
  EXPECT_EQ(rules->CurrentPageIndex(), 1);
  EXPECT_NEAR(rules->pages[1]->GetNode()->LocalPosition().x, 0, 0.5);
  EXPECT_NEAR(rules->pages[0]->GetNode()->LocalPosition().x, -w, 0.5);
  // Page 2 has become the right neighbour of the current page and is switched on; going back below
  // switches it off again.
  EXPECT_TRUE(rules->pages[2]->GetNode()->ActiveSelf());
  EXPECT_EQ(rules->pages[1]->animator->LastTrigger(), "page2");
  EXPECT_EQ(rules->navigationBar->circles[1]->color, rules->navigationBar->activeColor);

  Swipe({12}, 0, 25);
  Seconds(0.5);
  EXPECT_EQ(rules->CurrentPageIndex(), 0);
  EXPECT_NEAR(rules->pages[0]->GetNode()->LocalPosition().x, 0, 0.5);
  EXPECT_FALSE(rules->pages[2]->GetNode()->ActiveSelf());
}

TEST_F(RulesFixture, SlowDragsMoveOnlyPastOneEighth) {
  float w = rules->pages[0]->Width();
  // 96 units (< w/8 = 112.5) and a still release: glide back.
  Swipe(std::vector<float>(8, -12), 10, 0);
  EXPECT_EQ(rules->CurrentPageIndex(), 0);
  // The index is read one frame after the release and the glide back is checked only after another
  // half second.
  EXPECT_TRUE(rules->pages[0]->blockArea->ActiveSelf());
  Seconds(0.5);
  EXPECT_NEAR(rules->pages[0]->GetNode()->LocalPosition().x, 0, 0.5);
  // 144 units: past one eighth.
  Swipe(std::vector<float>(12, -12), 10, 0);
  Seconds(0.5);
  EXPECT_EQ(rules->CurrentPageIndex(), 1);
  // A vertical drag never moves the pages.
  Vec2 p = PageCentre();
  // 300 units down against 20 sideways, so the drag counts as vertical.
  backend.DragFromTo(*engine, p, p + Vec2{-20, -300}, 10);
  Seconds(0.5);
  EXPECT_EQ(rules->CurrentPageIndex(), 1);
  // The first page has no previous: a right swipe on it glides back.
  Swipe({12}, 0, 25);
  // The first swipe goes from page 1 to page 0. The second follows without waiting for the glide
  // and must leave the index at 0, not -1.
  Swipe({12}, 0, 25);
  Seconds(0.5);
  EXPECT_EQ(rules->CurrentPageIndex(), 0);
  (void)w;
}
