/*
 * Lets the player edit the nickname, the shout phrase and its style, and shows the character and
 * board in use. Build creates the tree and binds the parts; Initialize fills them from the player
 * record and attaches the handlers, in an order that matters. Each finished edit is filtered,
 * stored through User and then shown again. The choice dialogs report nothing back to this screen:
 * Update reads the record on each call and picks up whatever they stored. While the screen lives
 * it also publishes its state to scripts, and withdraws it when destroyed.
 */
#include "screens/profile/ProfileView.h"

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/Text.h"
#include "engine/Toggle.h"
#include "engine/headless/ScriptState.h"
#include "match/CharacterID.h"
#include "platform/AdEvents.h"
#include "platform/AnalyticsManager.h"
#include "playfield/Board.h"
#include "playfield/Colors.h"
#include "screens/profile/ChoiceModals.h"
#include "services/BadWordFilter.h"
#include "services/User.h"
#include "shell/ModalManager.h"
#include "shell/Modals.h"
#include "shell/ScreenBuilder.h"
#include "shell/Strings.h"
#include "shell/Theme.h"
#include "shell/ViewManager.h"

// May stay empty; the back button then leads to the first view instead.
std::function<void()> ProfileView::openTitle;

namespace {
// The screen whose state a script sees.
const void* g_stateOwner = nullptr;

const Theme& T() { return Theme::Current(); }

Ui::Element Caption(std::string name, const Phrase& text) {
  return Ui::Label(std::move(name), text).Font(T().font.small).Width(T().profile.labelWidth)
      .Align(TextAnchor::MiddleLeft);
}

// The bound parameter refers to a pointer member of the view, filled when the element is built.
// The limit caps the length of the typed text: 10 for the nickname and 12 for the phrase.
Ui::Element Field(std::string name, int limit, InputField*& bound) {
  return Ui::TextField(std::move(name), "").Limit(limit).Font(T().font.body).Background(T().profile.field)
      .Height(T().profile.fieldHeight).Flex().Bind(bound);
}

}  // namespace

// Only lays out and binds; apart from the captions the texts stay empty and nothing reacts to taps
// until Initialize has run.
std::unique_ptr<Node> ProfileView::Build() {
  const Theme& t = T();
  ProfileView* view = nullptr;
  auto root = Ui::Screen("Profile", view);
  const float edge = t.space.screenEdge;
  Ui::Fill(root.get(), Ui::Column("Profile", {
      Ui::Row("Header", {
          Ui::Button("Back", Str::Back).Size(t.size.backButton).Bind(view->toTitleViewButton),
          Ui::Label("Title", Str::Profile).Font(t.font.title).Flex(),
          Ui::Spacer(t.size.backButton.x),
      }).Height(t.size.headerHeight).Padding({edge, edge, 0, 0}).Background(t.color.secondBackground),
      Ui::Row("Character", {
          Ui::Image("Picture", t.color.clear).Size(t.profile.character).Bind(view->character),
          Ui::Column("Info", {
              Ui::Label("Caption", Str::Character).Font(t.font.small).TextColor(t.color.muted)
                  .Height(t.size.captionHeight),
              Ui::Label("Name", "").Font(t.font.title).Height(t.size.dialogHeaderHeight).Bind(view->kompanNameLabel),
              Ui::Button("Choose", Str::ChooseCharacter).Size(t.size.screenButton).Bind(view->changeKompanButton),
          }).Flex().Spacing(t.space.row).Align(TextAnchor::MiddleCenter),
      }).Height(t.profile.character.y).Padding({edge, edge, 0, 0}).Spacing(edge),
      Ui::Row("NameRow", {
          Caption("Caption", Str::Nickname),
          Field("Field", 10, view->nameInputField),
          Ui::Button("Rule", "?").Size(t.size.iconButton).Bind(view->nameRuleButton),
      }).Height(t.profile.rowHeight).Padding({edge, edge, 0, 0}).Spacing(edge),
      Ui::Label("NameLabel", "").Font(t.font.title).Height(t.profile.rowHeight).Bind(view->nameLabel),
      Ui::Row("ShoutRow", {
          Caption("Caption", Str::ShoutPhrase),
          Field("Field", 12, view->effectInputField),
      }).Height(t.profile.rowHeight).Padding({edge, edge, 0, 0}).Spacing(edge),
      Ui::Row("ShoutStyle", {
          Ui::Spacer().Flex(),
          Ui::Toggle("Zoom", Str::PhraseZoom).Size(t.profile.toggle).Bind(view->effectZoomToggle),
          Ui::Toggle("Loop", Str::PhraseLoop).Size(t.profile.toggle).Bind(view->effectLoopToggle),
          Ui::Spacer().Flex(),
      }).Height(t.profile.rowHeight).Spacing(t.space.section),
      Ui::Stack("Shout", {
          Ui::Label("Measure", "").Font(t.main.shoutHeight * 0.5f).SingleLine().Active(false).Bind(view->seLabel),
      }).Height(t.main.shoutHeight).Background(t.color.ink).With([view](Node* n) {
        // The controller sits on the strip itself and is handed the inactive "Measure" label as
        // its text. It has no phrase yet; Initialize gives it one together with the mode.
        view->seTextController = n->AddComponent<SeTextController>();
        view->seTextController->text = n->Find("Measure")->GetComponent<Text>();
      }),
      Ui::Row("BoardRow", {
          Caption("Caption", Str::BoardLabel),
          Ui::Label("Name", "").Font(t.font.body).Flex().Bind(view->boardNameLabel),
          Ui::Button("Choose", Str::ChooseBoard).Size(t.size.screenButton).Bind(view->changeBoardButton),
      }).Height(t.profile.rowHeight).Padding({edge, edge, 0, 0}).Spacing(edge),
      Ui::Spacer().Flex(),
      Ui::Row("StatsRow", {
          Ui::Spacer().Flex(),
          Ui::Button("Stats", Str::Statistics).Size(t.size.screenButton).Bind(view->statsButton),
          Ui::Spacer().Flex(),
      }).Height(t.size.screenButton.y),
  }).Spacing(t.space.buttons).Padding({0, 0, 0, t.space.section}).Background(t.color.paper).Bind(view->background));
  return root;
}

// The selection is reported before the view changes. Callers that report the choice themselves
// should change the view directly, or it is counted twice.
void ProfileView::Open() {
  AnalyticsManager::SelectContent(AnalyticsManager_Const::Type_Profile, AnalyticsManager_Const::ID_Profile);
  ViewManager::ChangeView<ProfileView>();
}

// Falls back to the unchanged text when no filter instance exists, so the callers can always store
// and show the result.
std::string ProfileView::Filter(const std::string& typed) {
  return BadWordFilter::I ? BadWordFilter::I->FilterText(typed) : typed;
}

void ProfileView::Initialize() {
  if (toTitleViewButton) toTitleViewButton->onClick += [] {
    if (openTitle) openTitle();
    else ViewManager::ChangeToFirstView();
  };
  if (nameInputField) {
    // Filled before the handler is attached, so loading the stored name cannot pass through
    // OnNameEdited and be saved again.
    nameInputField->SetText(User::Self ? User::Self->nickname : User::DefaultNickname);
    nameInputField->onEndEdit += [this](const std::string& typed) { OnNameEdited(typed); };
  }
  std::string phrase = User::Self ? User::Self->seText : User::DefaultSEText;
  // Only a stored 1 selects mode 1. Any other number, or no record at all, gives mode 0, so an
  // unexpected value never reaches the enum.
  auto mode = static_cast<SeText::Mode>(User::Self && User::Self->seMode == 1 ? 1 : 0);
  if (seTextController) {
    seTextController->currentSeMode = mode;
    seTextController->Show(phrase, mode);
  }
  if (effectInputField) effectInputField->onEndEdit += [this](const std::string& typed) { OnPhraseEdited(typed); };
  // The two toggles behave as a pair: switching one on switches the other off. Switching one off
  // is ignored, so the style shown and the one stored stay as they were.
  if (effectZoomToggle) effectZoomToggle->onValueChanged += [this](bool on) {
    if (!on) return;
    // Changed without notification, so that only the handler of the toggle that was tapped runs.
    if (effectLoopToggle) effectLoopToggle->SetIsOnWithoutNotify(false);
    if (seTextController) {
      seTextController->currentSeMode = SeText::Mode::zoom;
      // Takes the phrase from the field and not from the record, so the preview follows what the
      // field shows at this moment.
      seTextController->Show(effectInputField ? effectInputField->GetText() : "", SeText::Mode::zoom);
    }
    // The record keeps the style as a number, 0 for zoom and 1 for loop; the mode read at the top
    // of this method relies on the same pair.
    User::UpdateSEMode(0);
  };
  if (effectLoopToggle) effectLoopToggle->onValueChanged += [this](bool on) {
    if (!on) return;
    if (effectZoomToggle) effectZoomToggle->SetIsOnWithoutNotify(false);
    if (seTextController) {
      seTextController->currentSeMode = SeText::Mode::loop;
      seTextController->Show(effectInputField ? effectInputField->GetText() : "", SeText::Mode::loop);
    }
    User::UpdateSEMode(1);
  };
  // Must come before the toggles are set below: their handlers read this field, and with an empty
  // one they would replace the phrase already on show with nothing.
  if (effectInputField) effectInputField->SetText(phrase);
  // Set after the handlers: a toggle that changes here runs its handler.
  if (mode == SeText::Mode::zoom && effectZoomToggle) effectZoomToggle->SetIsOn(true);
  // For a stored 1 this switches the loop toggle on, and if that is a change its handler shows the
  // phrase again in loop mode and stores the same 1. Nothing in the record is altered by opening
  // the screen.
  if (mode == SeText::Mode::loop && effectLoopToggle) effectLoopToggle->SetIsOn(true);
  UpdateNameLabel();
  if (kompanNameLabel) kompanNameLabel->SetText(CharacterID::OfficialName(CharacterID::CurrentID()));

  if (changeKompanButton) changeKompanButton->onClick += [] { ModalManager::Open<CharacterSelectModal>(); };
  if (changeBoardButton) changeBoardButton->onClick += [] { ModalManager::Open<BoardSelectModal>(); };
  if (statsButton) statsButton->onClick += [] { ModalManager::Open<StatsModal>(); };
  if (nameRuleButton) nameRuleButton->onClick += [] {
    // The message is filled in only if the dialog could be opened. Its callback closes all open
    // modals and then raises the ad event.
    if (auto* m = ModalManager::Open<MessageModal>())
      m->SetValue(ModalMessage{Str::NameRuleHeader.Get(), Str::NameRuleBody.Get()}, [] {
        ModalManager::CloseAll();
        AdEvents::Raise(AdEvents::RemoveAll);
      });
  };
  // Run once by hand so that the board name and the picture are in place without waiting for the
  // first regular update.
  Update();
  // What a script sees of the profile being edited.
  g_stateOwner = this;
  // The function is kept and called later, so it reads the record and the labels afresh on each
  // query. It captures this, which is why OnDestroy has to remove it.
  ScriptState::Set("profile", [this] {
    const User* u = User::Self ? &*User::Self : nullptr;
    return nlohmann::json{{"icon_id", u ? u->icon_id : ""},
                          {"boardID", u ? u->boardID : 0},
                          {"nickname", u ? u->nickname : User::DefaultNickname},
                          {"seText", u ? u->seText : User::DefaultSEText},
                          {"seMode", u ? u->seMode : 0},
                          {"character", kompanNameLabel ? kompanNameLabel->GetText() : ""},
                          {"board", boardNameLabel ? boardNameLabel->GetText() : ""},
                          {"name", nameLabel ? nameLabel->GetText() : ""}};
  });
}

void ProfileView::OnDestroy() {
  // A newer copy of this screen may have taken the key over already.
  if (g_stateOwner == this) ScriptState::Remove("profile");
}

bool ProfileView::OnBack() {
  // Goes through the button so that both ways back share one handler. The result is true even
  // without a button, so the back action is always reported as handled.
  if (toTitleViewButton) toTitleViewButton->Press();
  return true;
}

void ProfileView::OnNameEdited(const std::string& typed) {
  std::string masked = Filter(typed);
  // Stored before UpdateNameLabel runs, because that label is filled from the record and would
  // otherwise show the previous name.
  User::UpdateNickname(masked);
  // The masked text replaces what was typed at once.
  if (nameInputField && nameInputField->GetText() != masked) nameInputField->SetText(masked);
  UpdateNameLabel();
}

// Same path as the nickname, but the preview is refreshed directly from the masked text and keeps
// the style already chosen.
void ProfileView::OnPhraseEdited(const std::string& typed) {
  std::string masked = Filter(typed);
  User::UpdateSEText(masked);
  if (effectInputField && effectInputField->GetText() != masked) effectInputField->SetText(masked);
  if (seTextController) seTextController->Show(masked, seTextController->CurrentSeMode());
}

void ProfileView::UpdateNameLabel() {
  // Shows the name as stored, not as typed, so the player sees the result of the filter.
  if (nameLabel) nameLabel->SetText(User::Self ? User::Self->nickname : User::DefaultNickname);
}

// Called on each update, so it remembers the last id and loads a sprite only when the id differs.
// A missing image returns before the id is remembered, so the picture is still loaded if the image
// is bound later.
void ProfileView::ShowCharacter() {
  std::string id = CharacterID::CurrentID();
  if (id == shownIcon_ || !character) return;
  shownIcon_ = id;
  character->SetSprite(Resources::LoadSprite("Characters/" + id + "/basic"));
  character->preserveAspect = true;
  // Build creates the picture in the clear colour, so without this the loaded sprite would stay
  // invisible.
  character->color = Color::White();
}

// Polling replaces a notification: after a choice dialog has changed the record, the next call
// shows the new name, board and picture.
void ProfileView::Update() {
  if (kompanNameLabel) kompanNameLabel->SetText(CharacterID::OfficialName(CharacterID::CurrentID()));
  int board = User::Self ? User::Self->boardID : 0;
  auto it = Board::OfficialNameDictionary.find(static_cast<BoardID>(board));
  // A stored number without a board is shown as the default board. If that is missing too, the
  // label keeps its text.
  if (it == Board::OfficialNameDictionary.end()) it = Board::OfficialNameDictionary.find(BoardID::Default);
  if (boardNameLabel && it != Board::OfficialNameDictionary.end()) boardNameLabel->SetText(it->second);
  ShowCharacter();
}
