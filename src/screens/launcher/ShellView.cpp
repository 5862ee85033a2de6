/*
 * Builds the launcher and a plain second view, which let the shell's dialogs, transitions and
 * registered screens be tried by hand. The dialog and transition buttons come from tables of a
 * name and a closure, which ButtonGrid turns into a block of buttons. In both views the static
 * Build makes the node tree and binds the view's pointers, and Initialize then adds what depends
 * on them: the screen buttons taken from ViewCatalog in the launcher, the back handler in the
 * second view. So Build has to come before Initialize.
 */
#include "screens/launcher/ShellView.h"

#include "engine/DeviceInfo.h"
#include "shell/ModalManager.h"
#include "shell/Modals.h"
#include "shell/RuleModal.h"
#include "shell/SoundButton.h"
#include "shell/ViewCatalog.h"
#include "shell/ViewManager.h"
#include "shell/ScreenBuilder.h"
#include "shell/Strings.h"
#include "shell/Theme.h"

namespace {

// The name serves twice in ButtonGrid, as the node's name and as the caption, so names within one
// list should differ.
struct Action {
  const char* name;
  std::function<void()> run;
};

// One button per dialog kind.
std::vector<Action> DialogActions() {
  // The order here is the order in the grid, read row by row with three buttons in a row.
  return {
      {"Message", [] { ModalManager::Open<MessageModal>()->SetValue(ModalMessage("Error", "No Internet Connection")); }},
      {"Confirm",
       [] {
         auto* m = ModalManager::Open<ConfirmModal>();
         // Accepting opens a second dialog from inside the first one's callback. No deny callback
         // is given, so cancelling runs nothing of this code.
         m->SetValue(ModalMessage("退室", "退室しますか？"),
                     [] { ModalManager::Open<MessageModal>()->SetValue(ModalMessage("退室", "退室しました。")); });
         m->SetButtonLabelWords("退室します", "キャンセル");
       }},
      {"Loading",
       [] {
         ModalManager::Open<LoadingModal>();
         // Closed by the code that opened it: here after two seconds.
         Tweens::DelayedCall(2.0f, [] { ModalManager::Close<LoadingModal>(); });
       }},
      {"Simple", [] { ModalManager::Open<SimpleModal>(); }},
      {"FAQ", [] { ModalManager::Open<FAQModal>(); }},
      {"License", [] { ModalManager::Open<LicenseModal>(); }},
      {"Privacy", [] { ModalManager::Open<PrivacyModal>(); }},
      {"Terms", [] { ModalManager::Open<TermsOfServiceModal>(); }},
      {"FirstMessage", [] { ModalManager::Open<FirstMessageModal>(); }},
      {"Rules", [] { ModalManager::Open<RuleModal>(); }},
  };
}

// One button per transition kind: to the second view and back.
std::vector<Action> TransitionActions() {
  // The entries differ just in the transition passed; the way back from the second view is
  // SlideToRight whichever one was used.
  return {
      {"DiffuseAndContract", [] { ViewManager::ChangeView<ShellSecondView>(&ViewTransition::DiffuseAndContract); }},
      {"NomalsFade", [] { ViewManager::ChangeView<ShellSecondView>(&ViewTransition::NomalsFade); }},
      {"SlideToLeft", [] { ViewManager::ChangeView<ShellSecondView>(&ViewTransition::SlideToLeft); }},
      {"SlideToRight", [] { ViewManager::ChangeView<ShellSecondView>(&ViewTransition::SlideToRight); }},
      {"SlideToFront", [] { ViewManager::ChangeView<ShellSecondView>(&ViewTransition::SlideToFront); }},
      {"SlideToBack", [] { ViewManager::ChangeView<ShellSecondView>(&ViewTransition::SlideToBack); }},
  };
}

// Asks for the current theme at the time of use, so nothing here holds on to an earlier one.
const Theme& T() { return Theme::Current(); }

// A block of buttons, three to a row; long captions (the transition names)
// get a smaller size to stay on one line.
Ui::Element ButtonGrid(const char* name, const std::vector<Action>& actions) {
  std::vector<Ui::Element> buttons;
  // The limit is 14 bytes: "DiffuseAndContract" has 18 and gets the tiny font, while
  // "SlideToRight" has 12 and keeps the caption font.
  for (const Action& a : actions)
    buttons.push_back(Ui::Button(a.name, a.name)
                          .Font(std::string(a.name).size() > 14 ? T().font.tiny : T().font.caption)
                          .OnTap(a.run));
  const Vec2 cell = T().size.compactButton;
  const int columns = 3;
  // Integer division rounded up: the 10 dialogs give (10 + 2) / 3 = 4 rows, the 6 transitions give
  // 8 / 3 = 2. The height below adds one gap fewer than there are rows, so the list must not be
  // empty.
  const float rows = static_cast<float>((actions.size() + columns - 1) / columns);
  return Ui::Grid(name, std::move(buttons))
      .Cells(cell, columns)
      .Spacing(T().space.grid)
      .Height(rows * cell.y + (rows - 1) * T().space.grid);
}

Ui::Element Caption(const char* name, const Phrase& text) {
  return Ui::Label(name, text).Height(T().size.captionHeight);
}

// The speaker: a body and three bars, each with its own alpha group.
Ui::Element SoundButtonElement() {
  return Ui::Stack("SoundButton", {}).Size(T().size.soundButton).Place(Ui::Anchor::TopRight, {-T().space.screenEdge, -T().space.screenEdge})
      .With([](Node* n) {
        auto* bg = n->AddComponent<Image>();
        bg->color = Color::Clear();
        n->AddComponent<Button>();
        auto* sound = n->AddComponent<SoundButton>();
        // Adds one drawn part, offset from the button's centre. The part passes touches on, so a
        // tap on it still belongs to the button node, and its AlphaGroup is what SoundButton keeps
        // to fade that part alone.
        auto part = [n](const char* name, Vec2 size, Vec2 offset) {
          Node* bar = Ui::Add(n, Ui::Image(name, T().color.ink).PassTouches().Size(size).Place(Ui::Anchor::Center, offset));
          return bar->AddComponent<AlphaGroup>();
        };
        // The speaker's own drawing: a body and bars of growing height.
        sound->bodyImage = part("Body", {36, 50}, {-40, 0});
        // The bars are 12 wide with centres 22 apart, which leaves gaps of 10; the body spans -58
        // to -22 and so stays clear of the first bar, which starts at -6.
        sound->image1 = part("Bar1", {12, 30}, {0, 0});
        sound->image2 = part("Bar2", {12, 50}, {22, 0});
        sound->image3 = part("Bar3", {12, 70}, {44, 0});
      });
}
}  // namespace

std::unique_ptr<Node> ShellView::Build() {
  // Set by Ui::Screen through the reference; the Bind call further down dereferences it, so the
  // screen must be made first.
  ShellView* view = nullptr;
  auto root = Ui::Screen("ShellView", view);
  const auto& s = T().space;
  Ui::Fill(root.get(), Ui::Column("ShellView", {
      Ui::Label("Title", Str::GameTitle).Font(T().font.display).Height(T().size.titleHeight),
      Ui::Label("Subtitle", Str::LauncherSubtitle).TextColor(T().color.muted).Height(T().size.captionHeight),
      Caption("DialogsCaption", Str::Dialogs),
      ButtonGrid("Dialogs", DialogActions()),
      Caption("TransitionsCaption", Str::Transitions),
      ButtonGrid("Transitions", TransitionActions()),
      Caption("ScreensCaption", Str::Screens),
      Ui::Grid("Screens", {}).Cells(T().size.screenButton, 2).Spacing(s.buttons).Flex().Bind(view->screens),
      SoundButtonElement().Overlay(),
  }).Padding({s.screenEdge, s.screenEdge, s.section, s.section}).Spacing(s.buttons).Background(T().color.paper));
  return root;
}

// Fills the grid that Build left empty. Buttons are added without removing earlier ones, so a
// second call on the same view would show the entries twice.
void ShellView::Initialize() {
  if (!screens) return;
  for (const auto& entry : ViewCatalog::Entries())
    Ui::Add(screens, Ui::Button(entry.label, entry.label).OnTap(entry.onTap));
}

std::unique_ptr<Node> ShellSecondView::Build() {
  ShellSecondView* view = nullptr;
  auto root = Ui::Screen("ShellSecondView", view);
  Ui::Fill(root.get(), Ui::Column("ShellSecondView", {
      Ui::Label("Title", Str::SecondView).Font(T().font.display).Height(T().size.titleHeight),
      Ui::Spacer(),
      Ui::Button("Back", Str::Back).Size(T().size.screenButton).Bind(view->back),
  }).Padding({0, 0, 2 * T().space.section, 2 * T().space.section}).Background(T().color.secondBackground));
  return root;
}

void ShellSecondView::Initialize() {
  if (back) back->onClick += [] { ViewManager::ChangeView<ShellView>(&ViewTransition::SlideToRight); };
}

// The same change as the back button makes; keep the two alike.
bool ShellSecondView::OnBack() {
  ViewManager::ChangeView<ShellView>(&ViewTransition::SlideToRight);
  return true;
}
