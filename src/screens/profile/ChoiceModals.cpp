/*
 * Builds the two choice dialogs and the statistics dialog as node trees, then wires them when
 * their components wake. In a choice dialog each grid entry carries its own component, which a
 * build callback gives an id and pointers to its parts; Awake reads those to set the caption, the
 * mark and the tap handler. A tap writes to the player record through User first and then moves
 * the mark, with a static reference per entry type remembering which entry holds it. The
 * statistics dialog has no such state: it formats the record's numbers once, when it wakes.
 */
#include "screens/profile/ChoiceModals.h"

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/Text.h"
#include "match/StatsTexts.h"
#include "playfield/Colors.h"
#include "services/User.h"
#include "shell/ModalManager.h"
#include "shell/ModalTemplates.h"
#include "shell/ScreenBuilder.h"
#include "shell/Strings.h"
#include "shell/Theme.h"

// Shared by all entries of the type and kept between openings of the dialog, hence a Ref and not a
// plain pointer: the entry it names may have been destroyed with its dialog.
Ref<CharacterSelectButton> CharacterSelectButton::currentSelectedButton;
Ref<BoardSelectButton> BoardSelectButton::currentSelectedButton;

namespace {

const Theme& T() { return Theme::Current(); }

using ModalTemplates::Backdrop;

// Starts inactive, so an entry shows no mark until its Awake has compared its id with the record.
// The mark lies over the button, and PassTouches keeps it from swallowing taps meant for that
// button.
Ui::Element Mark(std::string name) {
  return Ui::Stack(std::move(name), {
      Ui::Label("Text", Str::InUse).Font(T().font.tiny).TextColor(T().color.white),
  }).Size(T().profile.mark).Place(Ui::Anchor::TopRight).Background(T().profile.markColor).PassTouches().Active(false);
}

// The button fills the entry and comes first; the picture lies on top of it and lets touches
// through, so a tap on the picture still selects the character.
Ui::Element CharacterButton(CharacterID::ID id) {
  std::string name = CharacterID::NameOf(id);
  return Ui::Stack("Chara_" + name, {
      Ui::Button("Button", "").Background(T().color.white),
      Ui::Image("Picture", T().color.white).Size(T().profile.choicePicture).Place(Ui::Anchor::Top, {0, -15})
          .PassTouches().With([name](Node* n) {
            auto* image = n->GetComponent<Image>();
            image->SetSprite(Resources::LoadSprite("Characters/" + name + "/basic"));
            image->preserveAspect = true;
          }),
      Ui::Label("Name", CharacterID::OfficialName(name)).Font(T().font.small).Height(T().size.captionHeight)
          .Place(Ui::Anchor::Bottom, {0, 10}),
      Mark("Mark"),
  }).Size(T().profile.choiceButton).With([id](Node* n) {
    // Awake depends on everything assigned here: the id decides whether the entry stays and
    // whether it is marked. The names given to Find must match the element names above, so rename
    // both together.
    auto* b = n->AddComponent<CharacterSelectButton>();
    b->id = id;
    b->button = n->Find("Button")->GetComponent<Button>();
    b->charaImage = n->Find("Picture")->GetComponent<Image>();
    b->nameLabel = n->Find("Name")->GetComponentInChildren<Text>();
    b->kompanMark = n->Find("Mark");
  });
}

// The id must be a key of OfficialNameDictionary, since at() throws for a missing one. The caption
// colour is computed from the board's own background colour, so each entry previews its board.
Ui::Element BoardButton(BoardID id) {
  const Board& board = Board::Get(id);
  return Ui::Stack("Board_" + std::to_string(static_cast<int>(id)), {
      Ui::Button("Button", Board::OfficialNameDictionary.at(id)).Font(T().font.button)
          .Background(Colors::ChangeColorCodeToColor(board.BackgroundColor))
          .TextColor(Colors::TextColorOn(board, board.BackgroundColor)),
      Mark("Mark"),
  }).Size(T().profile.boardChoiceButton).With([id](Node* n) {
    auto* b = n->AddComponent<BoardSelectButton>();
    b->id = id;
    b->button = n->Find("Button")->GetComponent<Button>();
    // There is no separate name label here as there is for characters: the button's own caption
    // serves as the label.
    b->nameLabel = n->Find("Button")->GetComponentInChildren<Text>();
    b->myBoardMark = n->Find("Mark");
  });
}

// Shared frame of both choice dialogs. The close parameter is a reference to the modal's member,
// so that Bind can fill it in; the modal must therefore exist before this is called.
Ui::Element ChoicePanel(std::string title, std::vector<Ui::Element> buttons, Button*& close, Vec2 cell, int columns,
                        Vec2 panel) {
  return Ui::Stack("", {
      // The backdrop only takes touches: these dialogs close with their button.
      Backdrop(nullptr),
      Ui::Column("Body", {
          Ui::Label("Header", Ui::Caption(title)).Font(T().font.title).Height(T().size.dialogHeaderHeight),
          Ui::Grid("Buttons", std::move(buttons)).Cells(cell, columns).Spacing(T().space.grid).Flex(),
          Ui::Button("CloseButton", Str::Close).Size(T().size.dialogButton).Bind(close),
      }).Size(panel).Place(Ui::Anchor::Center).Background(T().color.paper)
        .Padding(T().space.dialogEdge).Spacing(T().space.buttons),
  });
}

}  // namespace

// --- Character choice --------------------------------------------------------

bool CharacterSelectButton::IsAvailable(CharacterID::ID id) {
  // Only Kestrel depends on the record. Without a player record it counts as not obtained and is
  // not offered.
  if (id != CharacterID::ID::Kestrel) return true;
  return User::Self && User::Self->stats.hasGotCharacter_kestrel;
}

void CharacterSelectButton::Awake() {
  if (!IsAvailable(id)) {
    // Leaves the dialog (hidden now, gone at the end of the frame).
    GetNode()->SetActive(false);
    // Returning right after this matters: no handler is attached and the mark is left alone, so an
    // entry about to vanish can never become the current one.
    GetNode()->Destroy();
    return;
  }
  const std::string name = CharacterID::NameOf(id);
  if (nameLabel) nameLabel->SetText(CharacterID::OfficialName(name));
  // Runs for each entry as the dialog opens. Entries that are not in use pass false, which leaves
  // the shared reference untouched; the one in use passes true and claims it. Without a record no
  // entry is marked.
  SetActiveKompanMark(User::Self && User::Self->icon_id == name);
  if (button) button->onClick += [this] {
    ChangeIconID();
    SetActiveKompanMark(true);
  };
}

void CharacterSelectButton::ChangeIconID() { User::UpdateIconID(CharacterID::NameOf(id)); }

// The mark node's active flag is the only record of the selection on this entry, so there is no
// second value to keep in step.
bool CharacterSelectButton::MarkOn() const { return kompanMark && kompanMark->ActiveSelf(); }

// Turning a mark on also turns off the one that had it. With Amber marked and another entry
// tapped, that entry calls this on Amber with false; the inner call stops at the early return, so
// the recursion is one level deep, and only then does the reference move to the tapped entry.
void CharacterSelectButton::SetActiveKompanMark(bool isKompan) {
  if (kompanMark) kompanMark->SetActive(isKompan);
  if (!isKompan) return;
  CharacterSelectButton* current = currentSelectedButton.Get();
  // The comparison with this keeps a second tap on the marked entry from switching its own mark
  // off again.
  if (current && current != this) current->SetActiveKompanMark(false);
  currentSelectedButton = Ref<CharacterSelectButton>(this);
}

std::unique_ptr<Node> CharacterSelectModal::Build() {
  CharacterSelectModal* m = nullptr;
  auto root = Ui::Screen("CharacterSelectModal", m);
  std::vector<Ui::Element> buttons;
  // Casting the loop index relies on the enum running from 0 to NameCount() - 1 without gaps.
  // Entries are built for locked characters as well; they remove themselves in Awake.
  for (int i = 0; i < CharacterID::NameCount(); ++i) buttons.push_back(CharacterButton(static_cast<CharacterID::ID>(i)));
  Ui::Fill(root.get(), ChoicePanel(Str::ChooseCharacter.Get(), std::move(buttons), m->closeButton,
                                   T().profile.choiceButton, 3, T().profile.choiceDialog));
  // One button fills both roles, so leaving by the back action and by the close button goes
  // through the same handler.
  m->backButton = m->closeButton;
  return root;
}

void CharacterSelectModal::Awake() {
  if (closeButton) closeButton->onClick += [this] {
    // A second tap while the dialog is already on its way out must not start closing it again.
    if (!IsClosing()) Close();
  };
}

// --- Board choice ------------------------------------------------------------

void BoardSelectButton::Awake() {
  if (nameLabel) nameLabel->SetText(Board::OfficialNameDictionary.at(id));
  // The record holds the board as a plain int, so the enum is cast for the comparison. A stored
  // number that matches no entry simply leaves the whole dialog unmarked.
  SetActiveMyBoardMark(User::Self && User::Self->boardID == static_cast<int>(id));
  if (button) button->onClick += [this] {
    ChangeBoardID();
    SetActiveMyBoardMark(true);
  };
}

void BoardSelectButton::ChangeBoardID() { User::UpdateBoardID(static_cast<int>(id)); }

bool BoardSelectButton::MarkOn() const { return myBoardMark && myBoardMark->ActiveSelf(); }

// Same hand-over as for the characters, with its own static reference, so marks in the two dialogs
// never affect each other.
void BoardSelectButton::SetActiveMyBoardMark(bool isMyBoard) {
  if (myBoardMark) myBoardMark->SetActive(isMyBoard);
  if (!isMyBoard) return;
  BoardSelectButton* current = currentSelectedButton.Get();
  if (current && current != this) current->SetActiveMyBoardMark(false);
  currentSelectedButton = Ref<BoardSelectButton>(this);
}

std::unique_ptr<Node> BoardSelectModal::Build() {
  BoardSelectModal* m = nullptr;
  auto root = Ui::Screen("BoardSelectModal", m);
  std::vector<Ui::Element> buttons;
  // The dictionary decides which boards are offered and in what order; a board added there appears
  // here without further changes.
  for (const auto& [id, name] : Board::OfficialNameDictionary) buttons.push_back(BoardButton(id));
  Ui::Fill(root.get(), ChoicePanel(Str::ChooseBoard.Get(), std::move(buttons), m->closeButton,
                                   T().profile.boardChoiceButton, 2, T().profile.boardDialog));
  m->backButton = m->closeButton;
  return root;
}

void BoardSelectModal::Awake() {
  if (closeButton) closeButton->onClick += [this] {
    if (!IsClosing()) Close();
  };
}

// --- Statistics --------------------------------------------------------------

std::unique_ptr<Node> StatsModal::Build() {
  StatsModal* m = nullptr;
  auto root = Ui::Screen("StatsModal", m);
  // The value parameter is a reference to a pointer member of the modal, which Bind fills. The row
  // is only a caption and an empty text until Refresh writes into it.
  auto line = [](std::string name, const Phrase& caption, Text*& value) {
    return Ui::Row(name, {
        Ui::Label("Caption", caption).Font(T().font.small).Align(TextAnchor::MiddleLeft).Flex(),
        Ui::Label("Value", "").Font(T().font.small).Align(TextAnchor::MiddleRight).Flex().Bind(value),
    }).Height(T().profile.rowHeight);
  };
  Ui::Fill(root.get(), Ui::Stack("", {
      Backdrop(&m->background),
      Ui::Column("Body", {
          Ui::Label("Header", Str::Statistics).Font(T().font.title).Height(T().size.dialogHeaderHeight),
          line("RandomMatch", Str::StatsRandomMatch, m->randomMatchLabel),
          line("WinStreak", Str::StatsWinStreak, m->winStreakLabel),
          line("TriedPuzzle", Str::StatsTriedPuzzle, m->triedPuzzleLabel),
          line("AnsweredPuzzle", Str::StatsAnsweredPuzzle, m->answeredPuzzleLabel),
          line("AnsweredTime", Str::StatsAnsweredTime, m->answeredTimeLabel),
          line("Stage", Str::StatsStages, m->stageLabel),
          line("SoloModeAnswer", Str::StatsSoloAnswers, m->soloModeAnswerLabel),
          line("FriendMatch", Str::StatsFriendMatch, m->friendMatchLabel),
          Ui::Spacer().Flex(),
          Ui::Button("CloseButton", Str::Close).Size(T().size.dialogButton).Bind(m->closeButton),
      }).Size(T().profile.statsDialog).Place(Ui::Anchor::Center).Background(T().color.paper)
        .Padding(T().space.dialogEdge).Spacing(T().space.row),
  }));
  m->backButton = m->closeButton;
  return root;
}

void StatsModal::Awake() {
  // Unlike the choice dialogs, the backdrop here is bound to a button, so a tap outside the panel
  // closes the dialog too. Either pointer may be null and is then skipped.
  for (Button* b : {closeButton, background})
    if (b) b->onClick += [this] {
      if (!IsClosing()) Close();
    };
  Refresh();
}

// Works on a copy of the statistics, or on a value-initialized set when there is no record, so the
// formatting below needs no null checks.
void StatsModal::Refresh() {
  ::Stats stats = User::Self ? User::Self->stats : ::Stats{};
  // Pairs each label with its finished text, so a new statistic needs an entry here as well as a
  // line in Build. All texts are formatted even if a label is missing; only the assignment is
  // skipped.
  const std::pair<Text*, std::string> texts[] = {
      {randomMatchLabel, StatsTexts::RandomMatchCount(stats)}, {winStreakLabel, StatsTexts::WinStreak(stats)},
      {triedPuzzleLabel, StatsTexts::TriedPuzzle(stats)},      {answeredPuzzleLabel, StatsTexts::AnsweredPuzzle(stats)},
      {answeredTimeLabel, StatsTexts::AnsweredTime(stats)},    {stageLabel, StatsTexts::Stage(stats)},
      {soloModeAnswerLabel, StatsTexts::SoloModeAnswer(stats)}, {friendMatchLabel, StatsTexts::FriendMatchCount(stats)}};
  for (const auto& [label, text] : texts)
    if (label) label->SetText(text);
}
