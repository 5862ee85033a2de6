/*
 * Builds the launcher and a second view as node trees in code, then connects their buttons. Each
 * static Build makes the fixed layout and puts the view's component on the root; Initialize later
 * finds nodes by name and adds what is still open, so the names "Screens" and "Back" must agree
 * between the two. Dialog and transition buttons come from lists of captions with callbacks, which
 * Grid turns into rows.
 */
#include "app/ShellView.h"

#include "engine/DeviceInfo.h"
#include "ui/Localize.h"
#include "ui/ModalManager.h"
#include "ui/Modals.h"
#include "ui/RuleModal.h"
#include "ui/SoundButton.h"
#include "ui/ViewCatalog.h"
#include "ui/ViewManager.h"
#include "ui/Widgets.h"

namespace {
constexpr float kButtonWidth = 440;
constexpr float kButtonHeight = 96;
// Also the limit by which Grid chooses three columns rather than two.
constexpr float kSmallWidth = 320;

// The name is both the button's node name and its caption. It is a bare pointer, so it must
// outlive the list; the lists here use string literals.
struct Action {
  const char* name;
  std::function<void()> run;
};

// One button per dialog kind.
std::vector<Action> DialogActions() {
  return {
      {"Message", [] { ModalManager::Open<MessageModal>()->SetValue(ModalMessage("Error", "No Internet Connection")); }},
      {"Confirm",
       [] {
         auto* m = ModalManager::Open<ConfirmModal>();
         m->SetValue(ModalMessage("退室", "退室しますか？"),
                     [] { ModalManager::Open<MessageModal>()->SetValue(ModalMessage("退室", "退室しました。")); });
         m->SetButtonLabelWords("退室します", "キャンセル");
       }},
      {"Loading",
       [] {
         // The delayed call names the dialog by type and keeps no pointer, so it holds nothing
         // that could dangle if the dialog is gone by then.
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
  // The chosen transition applies only on the way out; the second view's Back button uses
  // SlideToRight whichever one led there.
  return {
      {"DiffuseAndContract", [] { ViewManager::ChangeView<ShellSecondView>(&ViewTransition::DiffuseAndContract); }},
      {"NomalsFade", [] { ViewManager::ChangeView<ShellSecondView>(&ViewTransition::NomalsFade); }},
      {"SlideToLeft", [] { ViewManager::ChangeView<ShellSecondView>(&ViewTransition::SlideToLeft); }},
      {"SlideToRight", [] { ViewManager::ChangeView<ShellSecondView>(&ViewTransition::SlideToRight); }},
      {"SlideToFront", [] { ViewManager::ChangeView<ShellSecondView>(&ViewTransition::SlideToFront); }},
      {"SlideToBack", [] { ViewManager::ChangeView<ShellSecondView>(&ViewTransition::SlideToBack); }},
  };
}

void Grid(Node* parent, const char* name, float top, const std::vector<Action>& actions, float width) {
  Node* group = parent->CreateChild(name);
  group->SetSizeDelta({1040, 10});
  group->SetAnchoredPosition({0, top});
  // Three buttons of 320 with gaps of 20 take 1000 of the group's 1040 units. Three of 440 would
  // take 1360, so wider buttons go in pairs.
  int columns = width <= kSmallWidth ? 3 : 2;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    // Centres the columns on the group: at width 320 they stand at -340, 0 and 340, and two of
    // width 440 at -230 and 230. Dividing by 2.0f keeps the half step that two columns need.
    float x = (static_cast<float>(i % columns) - (columns - 1) / 2.0f) * (width + 20);
    // Whole-number division gives the row: the tenth action (i = 9) in three columns is in row 3,
    // at -336. The cast comes before the minus sign because the quotient is unsigned and would
    // wrap.
    float y = -static_cast<float>(i / columns) * (kButtonHeight + 16);
    // Long captions (the transition names) get a smaller size to stay on one line.
    const float fontSize = std::string(actions[i].name).size() > 14 ? 28.0f : 34.0f;
    Widgets::MakeButton(group, actions[i].name, actions[i].name, {width, kButtonHeight}, {x, y}, Widgets::Accent,
                        Color::White(), fontSize)
        ->onClick += actions[i].run;
  }
}

// The speaker: a body and three bars, each with its own alpha group.
void AddSoundButton(Node* parent) {
  // The clear box is the tap area and carries the Button; the visible parts are its children.
  Image* bg = Widgets::Box(parent, "SoundButton", {150, 110}, {430, 860}, Color::Clear());
  bg->GetNode()->AddComponent<Button>();
  auto* sound = bg->GetNode()->AddComponent<SoundButton>();
  auto part = [&](const char* name, Vec2 size, Vec2 pos) {
    Image* img = Widgets::Box(bg->GetNode(), name, size, pos, Widgets::Ink);
    // The parts let taps through, so the box behind them receives them.
    img->raycastTarget = false;
    return img->GetNode()->AddComponent<AlphaGroup>();
  };
  sound->bodyImage = part("Body", {36, 50}, {-40, 0});
  sound->image1 = part("Bar1", {12, 30}, {0, 0});
  sound->image2 = part("Bar2", {12, 50}, {22, 0});
  sound->image3 = part("Bar3", {12, 70}, {44, 0});
}
}  // namespace

std::unique_ptr<Node> ShellView::Build() {
  auto root = std::make_unique<Node>("ShellView");
  root->Stretch();
  root->AddComponent<ShellView>();
  Widgets::Panel(root.get(), "Background", Widgets::Paper);
  Widgets::Label(root.get(), "Title", "BRICK FIELD", 96, {1000, 140}, {0, 820}, Widgets::Ink);
  Text* subtitle = Widgets::Label(root.get(), "Subtitle", "", 40, {1000, 60}, {0, 730}, Widgets::Muted);
  // The label starts empty because its wording, in both languages, is held by this component.
  auto* localized = subtitle->GetNode()->AddComponent<LocalizeText>();
  localized->text_jp = "ダイアログと画面切り替えの確認";
  localized->text_en = "Dialogs and view transitions";
  AddSoundButton(root.get());
  Widgets::Label(root.get(), "DialogsCaption", "Dialogs", 40, {1000, 60}, {0, 620}, Widgets::Ink);
  // Ten actions make four rows, from 520 down to 184, which leaves room above the next caption at
  // 0.
  Grid(root.get(), "Dialogs", 520, DialogActions(), kSmallWidth);
  Widgets::Label(root.get(), "TransitionsCaption", "Transitions", 40, {1000, 60}, {0, 0}, Widgets::Ink);
  Grid(root.get(), "Transitions", -100, TransitionActions(), kSmallWidth);
  Widgets::Label(root.get(), "ScreensCaption", "Screens", 40, {1000, 60}, {0, -400}, Widgets::Ink);
  // Left empty here; Initialize fills it from the catalog.
  Node* entries = root->CreateChild("Screens");
  entries->SetSizeDelta({1000, 400});
  entries->SetAnchoredPosition({0, -600});
  return root;
}

// Buttons are added without a look at what is there, so a second call on the same view would
// double them.
void ShellView::Initialize() {
  Node* entries = GetNode()->Find("Screens");
  const auto& list = ViewCatalog::Entries();
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Even entries go left and odd ones right, with 40 units between buttons 440 wide. The fifth
    // entry (i = 4) starts the third row, at -232.
    float x = (i % 2 == 0) ? -240.0f : 240.0f;
    float y = -static_cast<float>(i / 2) * (kButtonHeight + 20);
    Button* b = Widgets::MakeButton(entries, list[i].label, list[i].label, {kButtonWidth, kButtonHeight}, {x, y});
    b->onClick += list[i].onTap;
  }
}

std::unique_ptr<Node> ShellSecondView::Build() {
  auto root = std::make_unique<Node>("ShellSecondView");
  root->Stretch();
  root->AddComponent<ShellSecondView>();
  Widgets::Panel(root.get(), "Background", Color::FromRgb(0xE8F0FA));
  Widgets::Label(root.get(), "Title", "Second view", 80, {1000, 140}, {0, 600});
  Widgets::MakeButton(root.get(), "Back", "Back", {kButtonWidth, kButtonHeight}, {0, -600});
  return root;
}

void ShellSecondView::Initialize() {
  if (auto* back = GetNode()->Find("Back")->GetComponent<Button>())
    back->onClick += [] { ViewManager::ChangeView<ShellView>(&ViewTransition::SlideToRight); };
}
