/*
 * Makes the pictures and texts a player can share, and runs the store review prompt. A share call
 * builds a layout, places it under an off-screen canvas, fills it from the current match or puzzle
 * and starts a sequence that renders it to a PNG and passes it to SharePlatform. The result comes
 * back through onShared to ShowOutcome, which tells the player where the picture and text went.
 * The layouts read global state such as User::Self, Progress, Board and SoloPlayDataBase, so that
 * state must still describe the finished game when a share starts.
 */
#include "screens/share/ShareImages.h"

#include <algorithm>
#include <filesystem>

#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/StoredSettings.h"
#include "engine/Text.h"
#include "match/CharacterID.h"
#include "match/SoloPlayDataBase.h"
#include "platform/AnalyticsManager.h"
#include "platform/AppManager.h"
#include "playfield/Board.h"
#include "playfield/Colors.h"
#include "puzzle/PuzzleData.h"
#include "services/RankingTerm.h"
#include "services/SaveKeys.h"
#include "services/ServiceConfig.h"
#include "services/ServiceConst.h"
#include "services/ServiceDialogs.h"
#include "services/User.h"
#include "services/Version.h"
#include "shell/ModalManager.h"
#include "shell/Modals.h"
#include "shell/ScreenBuilder.h"
#include "shell/Strings.h"
#include "shell/Theme.h"

namespace {

const Theme& T() { return Theme::Current(); }

// Both texts end in a line break because Awake appends the store link directly after them.
constexpr const char* kResultText =
    "‥・━━━━━━・\n #BRICKFIELD\n ランダムマッチ/フレンドマッチ\n・━━━━━━・‥\n\nGood Game！\n\nLet's Play！ #ブリフィ\n";
constexpr const char* kChallengeText =
    "‥・━━━━━━・\n #BRICKFIELD\n チャレンジ\n・━━━━━━・‥\n\nStage『{0}』CLEAR!\n\nLet's Play！ #ブリフィ\n";

// Fills the first "{0}" only; with level 12, 『{0}』 becomes 『12』. A text without the placeholder
// comes back unchanged.
std::string Replace(std::string text, const std::string& value) {
  auto at = text.find("{0}");
  if (at != std::string::npos) text.replace(at, 3, value);
  return text;
}

// The three marks of a puzzle's outcome: solved, not solved, not played.
Color StatusColor(Progress::ProgressStatus s) {
  // Keep the cases in step with StatusMark: the two are used together for one slot, and every
  // status other than Clear and NotClear falls to the grey default.
  switch (s) {
    case Progress::ProgressStatus::Clear: return Color::FromRgb(0x3CB371);
    case Progress::ProgressStatus::NotClear: return Color::FromRgb(0xE8553D);
    default: return Color::FromRgb(0xC9CED8);
  }
}
const char* StatusMark(Progress::ProgressStatus s) {
  switch (s) {
    case Progress::ProgressStatus::Clear: return "○";
    case Progress::ProgressStatus::NotClear: return "×";
    default: return "-";
  }
}

// The share notice's other outcomes (the picture with its text in a file,
// and a text shared alone).
const Phrase kSavedWithTextFile{"画像と文章を保存しました。\n\n{0}", "The picture and its text were saved.\n\n{0}"};
const Phrase kTextOnClipboard{"文章をクリップボードにコピーしました。", "The text was copied to the clipboard."};
const Phrase kTextSaved{"文章を保存しました。\n\n{0}", "The text was saved.\n\n{0}"};

// The challenge picture: the field's side, the strip of pieces below, a
// field cell in drawing units and the largest a piece is drawn (of a cell).
constexpr float kFieldSide = 480;
// Used twice in the challenge layout: as the strip's own height and in the bottom padding that
// keeps the content above it.
constexpr float kPieceStripHeight = 170;
constexpr float kCell = 125;
constexpr float kMaxPieceScale = 0.4f;

// The default size is evaluated at each call, so it follows the current theme. preserveAspect
// keeps a character sprite from being stretched to the box.
Ui::Element Picture(std::string name, Image*& bound, Vec2 size = T().share.character) {
  return Ui::Image(std::move(name), Color::White()).Size(size).Bind(bound)
      .With([](Node* n) { n->GetComponent<Image>()->preserveAspect = true; });
}

// Reuses the stored canvas, or installs one under the engine's root on first use. Returns null
// when there is neither a canvas nor an engine, and the share calls then give up.
Node* CanvasNode() {
  ScreenShotCanvas* canvas = ScreenShotCanvas::StoredInstance();
  if (!canvas && Engine::Current()) canvas = ScreenShotCanvas::Install(Engine::Current()->Root());
  return canvas ? canvas->GetNode() : nullptr;
}

// A fresh copy of a layout under the screenshot canvas; the previous one goes.
template <typename T>
T* PlaceLayout(std::unique_ptr<Node> layout) {
  Node* canvas = CanvasNode();
  if (!canvas) return nullptr;
  // Earlier layouts are destroyed here, so a pointer returned by a previous share must not be used
  // once another share begins.
  for (auto& child : canvas->Children()) child->Destroy();
  Node* node = canvas->AddChild(std::move(layout));
  // The canvas owns the node; the caller gets a plain pointer to the component on the layout's
  // root.
  return node->GetComponent<T>();
}

}  // namespace

// --- The off-screen canvas ---------------------------------------------------------

ScreenShotCanvas* ScreenShotCanvas::Install(Node* sceneRoot) {
  // Calling it again is harmless: the existing canvas is returned and no second one is made.
  if (auto* found = StoredInstance()) return found;
  auto node = std::make_unique<Node>("ScreenShotCanvas");
  // Well outside the 1080 x 1920 canvas: never seen, still laid out and drawn on demand.
  node->SetAnchoredPosition({6000, 0});
  // The same size that Share passes to the renderer, so the layout and the PNG have equal
  // dimensions.
  node->SetSize({static_cast<float>(ShareObject::imageWidth), static_cast<float>(ShareObject::imageHeight)});
  auto* canvas = node->AddComponent<ScreenShotCanvas>();
  // Ownership of the node moves to the scene root. The component pointer taken before the move
  // stays valid, because only the unique_ptr moves and not the node.
  sceneRoot->AddChild(std::move(node));
  return canvas;
}

// --- Share object ------------------------------------------------------------------

std::string ShareObject::StoreLink() {
  const std::string& link = ServiceConfig::Values().storeShortLink;
  // The configured short link wins; when it is empty, the store URL from Version is used.
  return link.empty() ? Version::GetStoreURL() : link;
}

// Prepares titles and texts for both content types. SetText looks them up, so it has to run after
// this; before it, the lookups would find no entry and give empty strings.
void ShareObject::Awake() {
  titleDictionary = {{ContentType::MatchResult, "ブリフィ(BRICK FIELD) Match Result"},
                     {ContentType::Challenge, "ブリフィ(BRICK FIELD) Challenge"}};
  // The stage as it is when the share object is made.
  textDictionary = {{ContentType::MatchResult, kResultText + StoreLink()},
                    {ContentType::Challenge,
                     Replace(kChallengeText, std::to_string(SoloPlayDataBase::TriedLevel)) + StoreLink()}};
}

void ShareObject::SetText(ContentType type) {
  contentType = type;
  // operator[] adds an empty entry for a type missing from the map, so a new ContentType needs an
  // entry in both dictionaries.
  subject = titleDictionary[type];
  body = textDictionary[type];
}

// Returns before the picture exists. The result arrives later in `outcome`, `finished` and the
// onShared callback.
void ShareObject::StartShare() { StartSequence(Share()); }

StepSequence ShareObject::Share() {
  // The wait lets the caller finish filling the layout and gives the new nodes the rest of the
  // frame before they are rendered.
  co_await EndOfFrame();
  std::string path = SharePlatform::TemporaryPicturePath();
  std::error_code ec;
  // The error_code overload reports a failure through ec instead of throwing. ec is not read;
  // whether the picture can be written is decided by the render call below.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // Cleared first so that nothing from an earlier run of the same object remains in the result.
  outcome = ShareOutcome{};
  // renderToPng is a replaceable hook. A missing hook and a failed render take the same path: an
  // error text, and no call to SharePlatform::Share.
  if (!SharePlatform::renderToPng || !SharePlatform::renderToPng(GetNode(), imageWidth, imageHeight, path)) {
    outcome.error = "the picture could not be made";
  } else {
    outcome = SharePlatform::Share(path, subject, body);
  }
  // Only a saved share is counted. The second argument is "match_result" for a match, or the stage
  // number for a challenge, for example "12".
  if (outcome.saved) {
    AnalyticsManager::Share(contentType == ContentType::MatchResult ? "match_result" : "challenge",
                            contentType == ContentType::MatchResult ? "match_result"
                                                                    : std::to_string(SoloPlayDataBase::TriedLevel));
  }
  // Set before the callback, so code running inside onShared already sees the share as finished.
  finished = true;
  if (onShared) onShared(outcome);
}

// --- Match result picture -------------------------------------------------------------

std::unique_ptr<Node> ResultShareImage::Build() {
  const Theme& t = T();
  ResultShareImage* m = nullptr;
  auto root = Ui::Screen("ResultShareImage", m);
  // Builds one player's score row: the name, then six marks. Each mark's background binds to
  // images[i] and its text to texts[i], so SetValue can colour and label them by index; index 5 is
  // the sudden death.
  auto marks = [&](std::string name, std::array<Image*, 6>& images, std::array<Text*, 6>& texts, Text*& nameLabel) {
    std::vector<Ui::Element> row{Ui::Label("Name", "").Font(t.font.title).TextColor(t.color.white)
                                     .Align(TextAnchor::MiddleLeft).SingleLine().Flex().Bind(nameLabel)};
    for (std::size_t i = 0; i < 6; ++i) {
      // The sudden death stands apart from the five puzzles.
      if (i == 5) row.push_back(Ui::Spacer(t.space.section));
      row.push_back(Ui::Stack("Mark" + std::to_string(i), {
          Ui::Label("Text", "").Font(t.font.title).TextColor(t.color.white).Bind(texts[i]),
      }).Size(t.share.scoreMark).Background(t.color.muted).Bind(images[i]));
    }
    return Ui::Row(std::move(name), std::move(row)).Height(t.share.scoreMark.y).Spacing(t.space.grid);
  };
  // The score board's height, and what is left above it for the pictures and names.
  const float edge = t.space.section;
  // Two mark rows plus three edges: the padding above and below and the gap between the rows. With
  // marks 80 high and an edge of 20 that makes 160 + 60 = 220.
  const float scores = 2 * t.share.scoreMark.y + 3 * edge;
  // Takes off the outer padding (two edges), the gap between the two blocks (one edge) and the
  // score board. If the picture were 630 high in the example above, 630 - 40 - 20 - 220 = 350
  // would remain.
  const float top = t.share.picture.y - 2 * edge - edge - scores;
  // Leaves room for the name under the character: the square shrinks when the space above the
  // scores is less than the theme's character height plus one header line.
  const float side = std::min(t.share.character.y, top - t.size.dialogHeaderHeight);
  Ui::Fill(root.get(), Ui::Column("ResultShareImage", {
      Ui::Row("Top", {
          Ui::Column("Me", {
              Picture("Kompan", m->kompan, {side, side}),
              Ui::Label("Name", "").Font(t.font.title).TextColor(t.color.white).Height(t.size.dialogHeaderHeight)
                  .SingleLine().Bind(m->myNameLabel),
          }).Width(t.share.character.x + 40),
          Ui::Column("Board", {
              Ui::Label("Game", Str::GameTitle).Font(t.font.display).TextColor(t.ads.bannerText)
                  .Height(t.size.titleHeight),
              Ui::Label("Match", "").Font(t.font.title).TextColor(t.color.white).Height(t.size.dialogHeaderHeight)
                  .Bind(m->matchLabel),
              Ui::Label("Streak", "").Font(t.font.body).TextColor(t.color.white).Height(t.size.captionHeight)
                  .Bind(m->winningStreakLabel),
          }).Flex().Spacing(t.space.row),
          Ui::Column("Opponent", {
              Picture("OppBro", m->oppBro, {side, side}),
              Ui::Label("Name", "").Font(t.font.title).TextColor(t.color.white).Height(t.size.dialogHeaderHeight)
                  .SingleLine().Bind(m->oppNameLabel),
          }).Width(t.share.character.x + 40),
      }).Height(top).Spacing(edge),
      Ui::Column("Scores", {
          marks("MyScore", m->myScore, m->myScoreMarks, m->myNameLabelInScoreBoard),
          marks("OppScore", m->oppScore, m->oppScoreMarks, m->oppNameLabelInScoreBoard),
      }).Height(scores).Spacing(edge).Padding(edge)
        .Background(Color{1, 1, 1, 0.12f}),
  }).Padding(t.space.section).Spacing(t.space.section).Background(t.share.frame));
  return root;
}

void ResultShareImage::SetValue(GameMode::Mode gameMode, int winningStreak, bool isWin,
                                const std::vector<Progress::ProgressStatus>& myProgress,
                                const std::vector<Progress::ProgressStatus>& oppProgress,
                                Progress::ProgressStatus mySuddenDeathStatus,
                                Progress::ProgressStatus oppSuddenDeathStatus, const std::string& myName,
                                const std::string& myIcon, const std::string& oppName, const std::string& oppIcon) {
  // Chooses the title and text that Share will send; without it subject and body would not match
  // this picture.
  SetText(ContentType::MatchResult);
  if (matchLabel) matchLabel->SetText(gameMode == GameMode::Mode::FriendMatchMode ? "FriendMatch" : "RandomMatch");
  if (winningStreakLabel)
    winningStreakLabel->SetText(winningStreak != 0 ? std::to_string(winningStreak) + " Winning Streak" : "");
  // The two moods are opposites: on a win the player's character is glad and the opponent's sad,
  // and on a loss the reverse.
  if (kompan) kompan->SetSprite(Resources::LoadSprite(ShareImages::CharacterPicture(myIcon, isWin ? "glad" : "sad")));
  if (oppBro) oppBro->SetSprite(Resources::LoadSprite(ShareImages::CharacterPicture(oppIcon, isWin ? "sad" : "glad")));
  for (Text* label : {myNameLabel, myNameLabelInScoreBoard})
    if (label) label->SetText(myName);
  for (Text* label : {oppNameLabel, oppNameLabelInScoreBoard})
    if (label) label->SetText(oppName);
  auto fill = [](const std::vector<Progress::ProgressStatus>& progress, Progress::ProgressStatus suddenDeath,
                 std::array<Image*, 6>& images, std::array<Text*, 6>& texts) {
    for (std::size_t i = 0; i < 5; ++i) {
      // A list shorter than five is allowed: with three entries, slots 3 and 4 count as NotYet and
      // show a grey "-". Entries past the fifth are not drawn.
      auto s = i < progress.size() ? progress[i] : Progress::ProgressStatus::NotYet;
      if (images[i]) images[i]->color = StatusColor(s);
      if (texts[i]) texts[i]->SetText(StatusMark(s));
    }
    // The sudden-death slot is invisible when there was none.
    bool shown = suddenDeath != Progress::ProgressStatus::NotYet;
    // Clearing colour and text instead of hiding the node keeps the slot's width, so both rows
    // stay aligned when only one player has a sudden-death result.
    if (images[5]) images[5]->color = shown ? StatusColor(suddenDeath) : Color::Clear();
    if (texts[5]) texts[5]->SetText(shown ? StatusMark(suddenDeath) : "");
  };
  fill(myProgress, mySuddenDeathStatus, myScore, myScoreMarks);
  fill(oppProgress, oppSuddenDeathStatus, oppScore, oppScoreMarks);
}

// --- Challenge picture ------------------------------------------------------------------

std::unique_ptr<Node> ChallengeShareImage::Build() {
  const Theme& t = T();
  ChallengeShareImage* m = nullptr;
  auto root = Ui::Screen("ChallengeShareImage", m);
  auto line = [&](std::string name, Text*& bound, float font) {
    return Ui::Label(std::move(name), "").Font(font).TextColor(t.color.white).Height(font * 1.6f)
        .Align(TextAnchor::MiddleLeft).SingleLine().Bind(bound);
  };
  const float edge = t.space.section;
  // As wide as the picture less one edge on each side. DrawPieces reads this size back to work out
  // its slots.
  const Vec2 strip{t.share.picture.x - 2 * edge, kPieceStripHeight};
  // The skin starts inactive and the field and piece strip start empty; SetValue fills or hides
  // them. The content's last padding value leaves room for the strip: with an edge of 20, 20 below
  // it, 170 for the strip and 20 above it, 210 in all.
  Ui::Fill(root.get(), Ui::Stack("ChallengeShareImage", {
      Ui::Image("Background", t.share.frame).Bind(m->background),
      Ui::Image("Skin", Color::White()).Active(false).Bind(m->background_skin),
      Ui::Image("Shader", Color{0, 0, 0, 0.35f}).Bind(m->background_shader),
      Ui::Stack("Pieces", {}).Size(strip).Place(Ui::Anchor::Bottom, {0, edge}).Background(Color{1, 1, 1, 0.12f})
          .Bind(m->pieceArea),
      Ui::Row("Content", {
          Ui::Column("Me", {
              Picture("Kompan", m->kompan),
              line("Name", m->myNameLabel, t.font.title),
          }).Width(t.share.character.x + 40),
          Ui::Column("Numbers", {
              Ui::Label("Game", Str::AdPromoChallengeTitle).Font(t.font.heading).TextColor(t.ads.bannerText)
                  .Height(t.size.dialogHeaderHeight).Align(TextAnchor::MiddleLeft).SingleLine(),
              line("Stage", m->stageNumberLabel, t.font.display),
              line("Weekly", m->weeklyPointLabel, t.font.title),
              line("Total", m->totalPointLabel, t.font.body),
              Ui::Label("Term", "").Font(t.font.small).TextColor(t.color.white).Height(3 * t.font.small * 1.3f)
                  .Align(TextAnchor::MiddleLeft).Bind(m->termLabel),
          }).Flex().Spacing(t.space.row),
          Ui::Stack("Field", {}).Size({kFieldSide, kFieldSide}).Bind(m->field),
      }).Padding({edge, edge, edge, 2 * edge + kPieceStripHeight}).Spacing(edge),
  }));
  return root;
}

// Fills the layout from global state. Every label, image and node pointer is tested, and a missing
// user gives the default name and 0 points. With no current puzzle the field and strip are hidden
// and only the numbers remain.
void ChallengeShareImage::SetValue() {
  const std::string icon = User::Self ? User::Self->icon_id : "";
  if (kompan) kompan->SetSprite(Resources::LoadSprite(ShareImages::CharacterPicture(icon, "glad")));
  if (myNameLabel) myNameLabel->SetText(User::Self ? User::Self->nickname : User::DefaultNickname);
  if (stageNumberLabel) stageNumberLabel->SetText("Stage " + std::to_string(SoloPlayDataBase::TriedLevel));
  int weekly = User::Self ? User::Self->stats.soloModeProgress.point : 0;
  int total = User::Self ? User::Self->stats.pointInTotal : 0;
  if (weeklyPointLabel) weeklyPointLabel->SetText(std::to_string(weekly) + " pt");
  if (totalPointLabel) totalPointLabel->SetText(std::to_string(total) + " pt");
  if (termLabel) termLabel->SetText(RankingTerm::WeeklyRankingTerm(true));
  const Board& board = Board::Current();
  if (background) background->color = Colors::ChangeColorCodeToColor(board.BackgroundColor);
  // Every text in the board's legible colour over its background.
  const Color ink = Colors::TextColorOn(board, board.BackgroundColor);
  for (Text* label : {myNameLabel, stageNumberLabel, weeklyPointLabel, totalPointLabel, termLabel})
    if (label) label->color = ink;
  // The game title has no bound member and is found by its node names. They must match those in
  // Build; a miss raises no error and simply leaves the old colour.
  if (Node* game = GetNode()->Find("Content/Numbers/Game"))
    if (auto* text = game->GetComponentInChildren<Text>()) text->color = ink;
  if (background_shader) {
    Color shader = Colors::ChangeColorCodeToColor(board.ShaderColor);
    // The board supplies only the tint. Its alpha is replaced by the theme's, so the strength of
    // the shade is the same for all boards.
    shader.a = T().main.shaderAlpha;
    background_shader->color = shader;
  }
  if (background_skin) {
    std::shared_ptr<const Sprite> skin;
    // Board 0 has no skin looked up. A null sprite, from board 0 or a failed load, also turns the
    // skin node off so the plain background colour shows.
    if (Board::CurrentBoardID() != 0) skin = Resources::LoadSprite(Board::CurrentSkinPath("Background"));
    background_skin->SetSprite(skin);
    background_skin->GetNode()->SetActive(skin != nullptr);
  }
  const PuzzleData* puzzle = PuzzleData::CurrentPuzzleData.get();
  // Both nodes are switched before drawing. The strip also stays hidden when the puzzle has no
  // pieces, which would otherwise leave an empty bar.
  if (field) field->SetActive(puzzle != nullptr);
  if (pieceArea) pieceArea->SetActive(puzzle != nullptr && !puzzle->PiecePackage.empty());
  if (puzzle) {
    DrawField(*puzzle, board);
    DrawPieces(*puzzle);
  }
  SetText(ContentType::Challenge);
}

void ChallengeShareImage::DrawField(const PuzzleData& puzzle, const Board& board) {
  // The solved field: each cell in the colour of the piece on it, with its
  // number or mine, as the player left it.
  const int rows = puzzle.RowCount, cols = puzzle.ColCount;
  // Besides missing tables this stops zero rows or columns, which would divide by zero in the cell
  // size below.
  if (!field || rows <= 0 || cols <= 0 || !puzzle.PanelTypeTable || !puzzle.BombDistributionTable) return;
  const Vec2 size = field->Size();
  // One size for both directions keeps the cells square, with 10 units free at each side. In a 480
  // field with 5 columns and 4 rows: min(460 / 5, 460 / 4) = 92.
  const float cell = std::min((size.x - 20) / static_cast<float>(cols), (size.y - 20) / static_cast<float>(rows));
  const IntTable& placed = SoloPlayDataBase::s_currentAnswerMap;
  const Color open = Colors::ChangeColorCodeToColor(board.HeaderColor);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      if (!(*puzzle.PanelTypeTable)(r, c)) continue;  // not part of the field
      const int value = (*puzzle.BombDistributionTable)(r, c);
      // The answer map is indexed column first, the puzzle tables row first; swapping them would
      // mix up cells on fields that are not square. A cell outside the map counts as uncovered
      // (-1).
      const int piece = placed.Contains(c, r) ? placed(c, r) : -1;
      // A piece's colour comes first, even over a mine. An uncovered cell with value 0 takes the
      // mine colour, and any other uncovered cell the header colour.
      const Color color = piece >= 0 ? Colors::GetPieceColor(piece) : value == 0 ? Colors::MineColor(board) : open;
      // Offsets from the field's centre, with row 0 at the top. With 5 columns, 4 rows and a cell
      // of 92, the first cell lies at x = (0 - 2) * 92 = -184 and y = (1.5 - 0) * 92 = 138.
      const Vec2 at{(static_cast<float>(c) - (cols - 1) / 2.0f) * cell, ((rows - 1) / 2.0f - static_cast<float>(r)) * cell};
      Ui::Add(field, Ui::Stack("Cell", {
          Ui::Label("Number", value <= 0 ? "●" : std::to_string(value)).Font(cell * 0.5f)
              .TextColor(Colors::TextColorOn(board, board.HeaderColor)),
      }).Size({cell - 4, cell - 4}).Place(Ui::Anchor::Center, at).Background(color));
    }
  }
}

void ChallengeShareImage::DrawPieces(const PuzzleData& puzzle) {
  // Every piece of the stage (decoys too) in its own slot, unturned, in its
  // colour: each as large as its slot allows, never above 0.4 of a field cell.
  if (!pieceArea) return;
  const int count = static_cast<int>(puzzle.PiecePackage.size());
  // An empty package must stop here, since the slot width is divided by the count.
  if (count == 0) return;
  const Vec2 area = pieceArea->Size();
  // Equal slots after a margin of 10 at each end: a strip 1000 wide with 4 pieces gives 980 / 4 =
  // 245 each.
  const float slot = (area.x - 20) / static_cast<float>(count);
  for (int i = 0; i < count; ++i) {
    const PiecePtr& piece = puzzle.PiecePackage[static_cast<std::size_t>(i)];
    // A null entry leaves its slot empty; the other pieces keep their places and colours, as both
    // depend on i.
    if (!piece) continue;
    // Inclusive bounds, hence the + 1: blocks from x = 0 to x = 2 are 3 wide. Negative block
    // coordinates work too, as only the difference counts.
    const int wide = piece->MaxX() - piece->MinX() + 1;
    const int high = piece->MaxY() - piece->MinY() + 1;
    // The smallest of three limits. A piece 3 wide and 2 high in a slot of 245 gives min(125 * 0.4
    // = 50, 235 / 3 = 78.3, 150 / 2 = 75) = 50. With 20 pieces in the same strip the slot is 49
    // and the width limit, 39 / 3 = 13, decides.
    const float cell = std::min({kCell * kMaxPieceScale, (slot - 10) / static_cast<float>(wide),
                                 (area.y - 20) / static_cast<float>(high)});
    // The middle of slot i, measured from the strip's centre: for i = 0 in the 1000-wide example,
    // -500 + 10 + 122.5 = -367.5.
    const float cx = -area.x / 2 + 10 + slot * (static_cast<float>(i) + 0.5f);
    // The middle of the bounding box, which may fall between two blocks: bounds 0 and 1 give 0.5.
    // Subtracting it centres the piece in its slot wherever its own origin lies.
    const float midX = (piece->MaxX() + piece->MinX()) / 2.0f, midY = (piece->MaxY() + piece->MinY()) / 2.0f;
    for (const Cell& b : piece->blocks) {
      const Vec2 at{cx + (static_cast<float>(b.x) - midX) * cell, (static_cast<float>(b.y) - midY) * cell};
      Ui::Add(pieceArea, Ui::Image("Block", Colors::GetPieceColor(i)).Size({cell - 3, cell - 3})
                             .Place(Ui::Anchor::Center, at));
    }
  }
}

// --- Entry points -----------------------------------------------------------------------

namespace ShareImages {

// An unknown or empty icon falls back to the first listed character, so there is always a folder
// name. IDList must therefore not be empty.
std::string CharacterPicture(const std::string& icon_id, const char* mood) {
  const std::string id = CharacterID::IsKnown(icon_id) ? icon_id : CharacterID::IDList().front();
  return "Characters/" + id + "/" + mood;
}

std::string SharedFolder(const ShareOutcome& outcome) {
  // The picture's folder is preferred; the text file's is used only when there is no picture. With
  // neither, the result is empty, and ShowOutcome takes that to mean there is no folder to offer.
  const std::string& file = !outcome.picturePath.empty() ? outcome.picturePath : outcome.textPath;
  return file.empty() ? "" : std::filesystem::path(file).parent_path().string();
}

void ShowOutcome(const ShareOutcome& outcome) {
  // A failed share ends here with the error text, so everything below can assume that something
  // was saved.
  if (!outcome.saved) {
    if (auto* m = ModalManager::Open<MessageModal>())
      m->SetValue(ModalMessage{Str::Share.Get(), Str::ShareFailed.Get() + "\n\n" + outcome.error});
    return;
  }
  std::string where = outcome.picturePath;
  // The text path is listed only when the text did not go to the clipboard. With both files,
  // `where` holds the two paths on separate lines; with one, just that path.
  if (!outcome.clipboard && !outcome.textPath.empty()) where += (where.empty() ? "" : "\n") + outcome.textPath;
  // Say what really happened: the text went to the clipboard or into a file.
  const bool picture = !outcome.picturePath.empty();
  // Four outcomes from two questions: was there a picture, and did the text go to the clipboard?
  // The clipboard-only phrase has no "{0}", so the replacement below does nothing for it.
  const Phrase& said = picture ? (outcome.clipboard ? Str::SharedBody : kSavedWithTextFile)
                               : (outcome.clipboard ? kTextOnClipboard : kTextSaved);
  std::string body = said.Get();
  auto at = body.find("{0}");
  if (at != std::string::npos) body.replace(at, 3, where);
  const std::string header = picture ? Str::Shared.Get() : Str::Share.Get();
  const std::string folder = SharedFolder(outcome);
  if (folder.empty()) {
    // Only the clipboard was used: there is no folder to show.
    if (auto* m = ModalManager::Open<MessageModal>()) m->SetValue(ModalMessage{header, body});
    return;
  }
  // The desktop's share sheet ends here: the player may open the folder to
  // send the picture on with whatever program they like.
  auto* m = ModalManager::Open<ConfirmModal>();
  if (!m) return;
  // The callback holds its own copy of the folder, because it runs after this function has
  // returned. The dialog's confirm button opens the folder and the other only closes.
  m->SetValue(ModalMessage{header, body},
              [folder] { ServiceDialogs::OpenURL(SharePlatform::FolderURL(folder)); });
  m->SetButtonLabelWords(Str::OpenFolder.Get(), Str::Close.Get());
}

ResultShareImage* ShareMatchResult(bool isWin) {
  auto* image = PlaceLayout<ResultShareImage>(ResultShareImage::Build());
  if (!image) return nullptr;
  // A plain pointer that is null when nobody is signed in, so the arguments below can choose
  // between real values and defaults. The opponent is handled the same way.
  const User* me = User::Self ? &*User::Self : nullptr;
  const User* opp = User::CurrentOpponentUser ? &*User::CurrentOpponentUser : nullptr;
  image->SetValue(GameMode::CurrentGameMode, me ? me->stats.winningStreak : 0, isWin, Progress::myProgressArray,
                  Progress::opponentProgressArray, Progress::mySuddenDeathStatus, Progress::opponentSuddenDeathStatus,
                  me ? me->nickname : User::DefaultNickname, me ? me->icon_id : "",
                  opp ? opp->nickname : User::DefaultNickname, opp ? opp->icon_id : "");
  // Attached before StartShare so that the callback is in place whenever the sequence finishes.
  image->onShared = &ShowOutcome;
  image->StartShare();
  // The picture is filled at this point but the share is still running; null means that there was
  // no canvas to place it on.
  return image;
}

ShareOutcome ShareText(const std::string& subject, const std::string& body) {
  // No picture and no sequence here: the platform call returns its outcome directly, the player is
  // told, and the caller gets the same outcome.
  ShareOutcome outcome = SharePlatform::ShareText(subject, body);
  ShowOutcome(outcome);
  return outcome;
}

ChallengeShareImage* ShareChallenge() {
  auto* image = PlaceLayout<ChallengeShareImage>(ChallengeShareImage::Build());
  if (!image) return nullptr;
  // Must come before StartShare, since it also sets the subject and text that will be sent.
  image->SetValue();
  image->onShared = &ShowOutcome;
  image->StartShare();
  return image;
}

}  // namespace ShareImages

// --- Store review -----------------------------------------------------------------------

bool Review::ShouldAsk() {
  // Asks only after a good moment: a current streak of at least 1 and at least 3 matches played.
  // RequestReview does not test this itself, so the caller has to.
  return User::Self && User::Self->stats.winningStreak > 0 && User::Self->stats.matchCount > 2;
}

void Review::RequestReview() {
  const std::string key = Const::SaveKeys::IsReviewed();
  if (StoredSettings::HasKey(key)) return;
  // Stored before the dialog opens, so the question comes at most once per saved key, even if the
  // player declines or the dialog cannot be opened.
  StoredSettings::SetInt(key, 1);
  ReviewConfirm();
}

// Shows the question without looking at the stored flag; going through RequestReview is what
// limits it to one time.
void Review::ReviewConfirm() {
  auto* confirm = ModalManager::Open<ConfirmModal>();
  if (!confirm) return;
  confirm->SetValue(ModalMessage{Str::ReviewHeader.Get(), Str::ReviewBody.Get()}, [] { OpenReviewPage(); });
  confirm->SetButtonLabelWords(Str::Yes.jp, Str::No.jp);
}

std::string Review::ReviewPageURL() {
  // The parameters are appended with "?", so the App Store URL must not already carry a query.
  // Every platform other than iOS gets the Google Play page.
  if (AppManager::IsIos()) return Const::AppStoreURL().GetURL() + "?mt=8&action=write-review";
  return Const::GooglePlayURL().GetURL();
}

void Review::OpenReviewPage() { ServiceDialogs::OpenURL(ReviewPageURL()); }
