/*
 * Builds the node trees of the dialogs and lists them as named templates. Each builder calls
 * MakeFrame for the root, backdrop and panel, fills the panel through Widgets, stores pointers to
 * the parts its modal component needs, and returns the root, which the caller then owns. Language
 * is chosen through DeviceInfo::IsJapanese during building, so a dialog already built keeps its
 * captions. The rules dialog takes its pages from the RulePages table.
 */
#include "ui/ModalTemplates.h"

#include "engine/DeviceInfo.h"
#include "engine/Graphic.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "ui/Modals.h"
#include "ui/RuleModal.h"
#include "ui/Widgets.h"

namespace ModalTemplates {
namespace {

constexpr Vec2 kButton{360, 100};

// root owns the whole tree, while body and background only point into it. Moving root out leaves
// the nodes where they are, so these pointers stay valid.
struct Frame {
  std::unique_ptr<Node> root;
  Node* body = nullptr;
  Button* background = nullptr;
};

// Root filling the dialog layer; a dimming backdrop (a button, so that a
// tap on it can close the dialog) and a panel of the given size.
template <typename T>
Frame MakeFrame(const std::string& name, Vec2 panelSize, T** out) {
  Frame f;
  f.root = std::make_unique<Node>(name);
  f.root->Stretch();
  *out = f.root->AddComponent<T>();
  // Created before Body, so the panel is the later sibling and lies above the dimmed area.
  Image* backdrop = Widgets::Panel(f.root.get(), "Background", Widgets::Dim);
  f.background = backdrop->GetNode()->AddComponent<Button>();
  f.background->targetGraphic = backdrop;
  f.background->pressedColor = Color::White();
  f.body = Widgets::Box(f.root.get(), "Body", panelSize, {0, 0}, Widgets::Paper)->GetNode();
  return f;
}

// The width leaves 40 on each side: a 900 wide panel gets a header of 820. top is the header's
// centre, measured up from the panel's centre.
Text* Header(Node* body, const std::string& text, float top) {
  return Widgets::Label(body, "Header", text, 56, {body->SizeDelta().x - 80, 90}, {0, top});
}

// Positions are centres measured from the panel's centre, and the panel reaches 320 up and down.
// The header covers 185 to 275, the text -130 to 170 and the button -280 to -180, so nothing
// overlaps.
std::unique_ptr<Node> BuildMessage() {
  MessageModal* m;
  Frame f = MakeFrame("MessageModal", {900, 640}, &m);
  m->headerLabel = Header(f.body, "", 230);
  m->bodyLabel = Widgets::Label(f.body, "BodyText", "", 40, {800, 300}, {0, 20});
  m->closeButton = Widgets::MakeButton(f.body, "CloseButton", "OK", kButton, {0, -230});
  // root is a member of f, not a local variable, so a plain return would try to copy the
  // unique_ptr and fail to compile.
  return std::move(f.root);
}

// The buttons are 360 wide and centred at 200 and -200, so they cover 20 to 380 and -380 to -20,
// with a gap of 40 between them.
std::unique_ptr<Node> BuildConfirm() {
  ConfirmModal* m;
  Frame f = MakeFrame("ConfirmModal", {900, 640}, &m);
  m->headerLabel = Header(f.body, "", 230);
  m->bodyLabel = Widgets::Label(f.body, "BodyText", "", 40, {800, 300}, {0, 20});
  bool jp = DeviceInfo::IsJapanese();
  m->acceptButton = Widgets::MakeButton(f.body, "AcceptButton", jp ? "はい" : "Yes", kButton, {200, -230});
  m->denyButton = Widgets::MakeButton(f.body, "DenyButton", jp ? "いいえ" : "No", kButton, {-200, -230},
                                      Widgets::Muted);
  // MakeButton names its caption child "Label" but returns only the button, so the text is looked
  // up by that name; a rename there must be repeated here.
  m->acceptButtonLabel = m->acceptButton->GetNode()->Find("Label")->GetComponent<Text>();
  m->denyButtonLabel = m->denyButton->GetNode()->Find("Label")->GetComponent<Text>();
  return std::move(f.root);
}

// The notch is a child of the spinner and sits off its centre, against the top edge, so turning
// the spinner node carries it round and makes the motion visible.
std::unique_ptr<Node> BuildLoading() {
  LoadingModal* m;
  Frame f = MakeFrame("LoadingModal", {320, 320}, &m);
  Node* spinner = Widgets::Box(f.body, "Spinner", {160, 160}, {0, 30}, Widgets::Accent)->GetNode();
  Widgets::Box(spinner, "Notch", {40, 40}, {0, 60}, Widgets::Paper);
  Widgets::Label(f.body, "Caption", "Loading...", 36, {300, 60}, {0, -110}, Widgets::Muted);
  m->spinner = spinner;
  return std::move(f.root);
}

// A static information page: a header, a text and a close button.
template <typename T>
std::unique_ptr<Node> BuildPage(const std::string& name, const std::string& jpTitle, const std::string& enTitle,
                                const std::string& jpBody, const std::string& enBody) {
  // T must be a component with closeButton and background members, because both are assigned
  // below. The header and text labels are not passed to it.
  T* m;
  Frame f = MakeFrame(name, {960, 1500}, &m);
  bool jp = DeviceInfo::IsJapanese();
  Header(f.body, jp ? jpTitle : enTitle, 640);
  Text* body = Widgets::Label(f.body, "BodyText", jp ? jpBody : enBody, 36, {860, 1100}, {0, 20}, Widgets::Ink,
                              TextAnchor::UpperLeft);
  (void)body;
  m->closeButton = Widgets::MakeButton(f.body, "CloseButton", jp ? "閉じる" : "Close", kButton, {0, -640});
  m->background = f.background;
  return std::move(f.root);
}

std::unique_ptr<Node> BuildSimple() {
  return BuildPage<SimpleModal>("SimpleModal", "お知らせ", "Notice", "", "");
}

// The order is Japanese title, English title, Japanese body, English body. All are strings, so a
// swap would compile unnoticed.
std::unique_ptr<Node> BuildFaq() {
  return BuildPage<FAQModal>(
      "FAQModal", "よくある質問", "FAQ",
      "Q. 対戦相手が見つかりません。\nA. しばらく待つと、あなたと同じくらいの強さのボットと対戦します。\n\n"
      "Q. 途中で通信が切れました。\nA. その対戦は負けとして記録されます。最初の1回だけは記録されません。\n\n"
      "Q. チャレンジモードの問題はいつ変わりますか？\nA. 毎週、新しいシーズンが始まると変わります。同じ週の問題は誰でも同じです。\n\n"
      "Q. 音を消したい。\nA. タイトル画面のスピーカーのボタンを押すたびに音量が変わります（4段階）。",
      "Q. I cannot find an opponent.\nA. After a short wait you play a bot of about your strength.\n\n"
      "Q. The connection dropped during a match.\nA. The match counts as lost; the very first time it is forgiven.\n\n"
      "Q. When do the challenge puzzles change?\nA. Every week, when a new season starts. Everyone gets the same "
      "puzzles in a season.\n\n"
      "Q. How do I turn the sound down?\nA. Each tap on the speaker button on the title screen moves to the next of "
      "four volume levels.");
}

std::unique_ptr<Node> BuildLicense() {
  const char* text =
      "BRICK FIELD uses the following open source software.\n\n"
      "SDL2, SDL2_ttf, SDL2_mixer — zlib License\n"
      "nlohmann/json — MIT License\n"
      "Noto Sans CJK — SIL Open Font License 1.1\n"
      "Boost — Boost Software License 1.0\n"
      "SQLite — public domain\n\n"
      "The full licence texts are installed with the game in its documentation folder.";
  return BuildPage<LicenseModal>("LicenseModal", "ライセンス", "Licenses", text, text);
}

std::unique_ptr<Node> BuildPrivacy() {
  return BuildPage<PrivacyModal>(
      "PrivacyModal", "プライバシーポリシー", "Privacy Policy",
      "このゲームが保存するのは、ニックネーム、ひとこと、選んだキャラクター、対戦成績とランキングの記録だけです。\n\n"
      "これらはゲームのサーバーに保存され、ランキングや対戦相手の画面に表示されます。\n\n"
      "利用状況（どの画面を開いたか、対戦の開始と結果）を匿名のIDとともに記録し、ゲームの改善にのみ使います。\n\n"
      "個人を特定する情報（名前、メールアドレス、位置情報）は集めません。",
      "The game stores only your nickname, your short phrase, your chosen character, your match record and your "
      "ranking entries.\n\n"
      "These are kept on the game's server and shown in rankings and to your opponents.\n\n"
      "Usage events (screens opened, matches started and their results) are recorded with an anonymous id and used "
      "only to improve the game.\n\n"
      "No personal details (real name, e-mail address, location) are collected.");
}

std::unique_ptr<Node> BuildTerms() {
  return BuildPage<TermsOfServiceModal>(
      "TermsOfServiceModal", "利用規約", "Terms of Service",
      "1. このゲームは無料で遊べます。\n\n"
      "2. 他のプレイヤーを不快にさせるニックネームやひとことは使わないでください。不適切な言葉は自動的に伏せられます。\n\n"
      "3. 不正な手段で成績やランキングを変えることを禁止します。\n\n"
      "4. サービスの内容は予告なく変更または終了することがあります。\n\n"
      "5. ゲームを遊ぶことで、これらの規約に同意したものとみなします。",
      "1. The game is free to play.\n\n"
      "2. Do not use nicknames or phrases that offend other players; unsuitable words are masked automatically.\n\n"
      "3. Changing records or rankings by unfair means is forbidden.\n\n"
      "4. The service may change or end without notice.\n\n"
      "5. By playing the game you accept these terms.");
}

// Both message texts go to the modal and the label starts empty, unlike the header, which is
// chosen here. The label is 40 smaller than the image each way around the same centre, leaving a
// margin of 20 on every side.
std::unique_ptr<Node> BuildFirstMessage() {
  FirstMessageModal* m;
  Frame f = MakeFrame("FirstMessageModal", {900, 900}, &m);
  bool jp = DeviceInfo::IsJapanese();
  m->headerLabel = Header(f.body, jp ? "ようこそ" : "Welcome", 360);
  m->messageImage = Widgets::Box(f.body, "MessageImage", {800, 520}, {0, 20}, Color::White());
  m->messageLabel = Widgets::Label(f.body, "MessageText", "", 40, {760, 480}, {0, 20});
  m->JPText = "まずはチュートリアルで遊び方を覚えましょう。\nピースを盤面にドラッグして、すべてのマスを埋めてください。";
  m->ENText = "Let's learn the game with the tutorial first.\nDrag the pieces onto the field until every cell is covered.";
  m->closeButton = Widgets::MakeButton(f.body, "CloseButton", "OK", kButton, {0, -360});
  return std::move(f.root);
}

// The pages are stacked at the viewport's centre, each as large as the viewport, and RectMask
// clips what is moved outside it. Pages and dots come from the same table in the same order, so
// pages[i] and circles[i] belong together.
std::unique_ptr<Node> BuildRules() {
  RuleModal* m;
  Frame f = MakeFrame("RuleModal", {960, 1400}, &m);
  bool jp = DeviceInfo::IsJapanese();
  m->background = f.background;
  Header(f.body, jp ? "遊び方" : "How to Play", 600);
  Node* viewport = f.body->CreateChild("Pages");
  viewport->SetSizeDelta({900, 1000});
  viewport->SetAnchoredPosition({0, 20});
  viewport->AddComponent<RectMask>();
  const auto& texts = RulePages();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    Image* pageImage = Widgets::Box(viewport, "Page" + std::to_string(i + 1), {900, 1000}, {0, 0},
                                    Color::FromRgb(0xFFFFFF));
    Node* page = pageImage->GetNode();
    auto* p = page->AddComponent<RuleModalPage>();
    p->rectTransform = page;
    Widgets::Label(page, "Title", jp ? texts[i].titleJp : texts[i].titleEn, 52, {820, 90}, {0, 420});
    Widgets::Label(page, "Text", jp ? texts[i].bodyJp : texts[i].bodyEn, 38, {820, 700}, {0, -20}, Widgets::Ink,
                   TextAnchor::UpperLeft);
    Node* block = page->CreateChild("BlockArea");
    block->Stretch();
    p->blockArea = block;
    // The page's little animation: its title pops in whenever it is centred.
    p->animator = page->AddComponent<Animator>();
    Node* title = page->Find("Title");
    // Trigger names count from 1, so the first page answers to "page1". The raw title pointer may
    // be kept because title is a child of the node that holds the animator.
    p->animator->AddTrigger("page" + std::to_string(i + 1),
                            [title](Animator& a) {
                              // Starts from the small size on each trigger, so the pop can be
                              // repeated; OutBack overshoots 1 slightly before settling.
                              title->SetLocalScale(0.85f);
                              a.Play(Tweens::Scale(title, 1, 0.25f).SetEase(Ease::OutBack));
                            });
    m->pages.push_back(p);
  }
  Node* dots = f.body->CreateChild("NavigationBar");
  dots->SetSizeDelta({600, 40});
  dots->SetAnchoredPosition({0, -520});
  m->navigationBar = dots->AddComponent<NavigationBar>();
  float spacing = 56;
  // Centres the row: with five pages first is -56 * 4 / 2 = -112, so the dots lie at -112, -56, 0,
  // 56 and 112.
  float first = -spacing * (static_cast<float>(texts.size()) - 1) / 2;
  for (std::size_t i = 0; i < texts.size(); ++i)
    m->navigationBar->circles.push_back(
        Widgets::Box(dots, "Dot" + std::to_string(i + 1), {28, 28}, {first + spacing * i, 0}, Widgets::Muted));
  m->closeButton = Widgets::MakeButton(f.body, "CloseButton", jp ? "閉じる" : "Close", kButton, {0, -620});
  return std::move(f.root);
}

}  // namespace

// Built on the first call and kept for the rest of the program, so the reference stays valid.
// BuildRules derives pages, triggers and dots from the table's size, so a new entry needs no
// change there. The times and counts in the match text are plain words, not read from the match
// code.
const std::vector<RulePageText>& RulePages() {
  static const std::vector<RulePageText> pages = {
      {"パズルを解こう", "盤面のマスをすべてピースで覆うとクリアです。\n\n灰色のマスは盤面の外なので、ピースを置けません。",
       "Solve the puzzle", "Cover every cell of the field with pieces to clear the puzzle.\n\nGrey cells are not part "
                           "of the field: no piece may cover them."},
      {"数字と地雷", "数字のマスは、そのマスを覆うピースの下にある地雷の数です。\n\nピースは、覆う数字がすべてその数と"
                     "合うときだけ置けます。",
       "Numbers and mines", "A number tells how many mines lie under the piece that covers it.\n\nA piece can be "
                            "dropped only where every number under it matches."},
      {"ピースの動かし方", "ピースをドラッグして盤面に置きます。\n\nピースをタップすると90度回転します。\n\n置けない場所では"
                           "元の場所に戻ります。",
       "Moving pieces", "Drag a piece onto the field to place it.\n\nTap a piece to turn it a quarter turn.\n\nA piece "
                        "dropped where it does not fit goes back."},
      {"使わないピース", "答えに必要のないピースが混ざっていることがあります。\n\nすべてのマスが埋まれば、ピースが残って"
                         "いてもクリアです。",
       "Spare pieces", "Some pieces may not be needed at all.\n\nOnce every cell is covered the puzzle is solved, even "
                       "with pieces left over."},
      {"対戦", "対戦は5問。1問60秒で、同じ問題を同時に解きます。\n\n先に解かれると、残り時間は5秒になります。\n\n多く解い"
               "た方の勝ち。同点ならサドンデスで決着します。",
       "Matches", "A match is five puzzles of 60 seconds each; both players solve the same puzzles at once.\n\nWhen one "
                  "side solves a puzzle, the other has 5 seconds left.\n\nWhoever solves more wins; a tie goes to "
                  "sudden death."},
  };
  return pages;
}

// The builders are passed as function pointers, not called here. Each name repeats the one its
// builder gives the root node.
std::vector<NodeTemplate> All() {
  return {
      NodeTemplate("MessageModal", &BuildMessage),
      NodeTemplate("ConfirmModal", &BuildConfirm),
      NodeTemplate("LoadingModal", &BuildLoading),
      NodeTemplate("SimpleModal", &BuildSimple),
      NodeTemplate("FAQModal", &BuildFaq),
      NodeTemplate("LicenseModal", &BuildLicense),
      NodeTemplate("PrivacyModal", &BuildPrivacy),
      NodeTemplate("TermsOfServiceModal", &BuildTerms),
      NodeTemplate("FirstMessageModal", &BuildFirstMessage),
      NodeTemplate("RuleModal", &BuildRules),
  };
}

}  // namespace ModalTemplates
