/*
 * Holds display text as pairs, Japanese first and English second, and picks one of the two when
 * asked. Callers pass a Phrase around and call Get, which asks DeviceInfo each time, so no
 * language is remembered here. Single texts are constants in Str, while the tutorial panels and
 * how-to pages are tables built inside functions on the first call and returned by reference.
 * Several texts state game rules in prose, such as times and points, and nothing ties them to the
 * code that applies those rules.
 */
#include "shell/Strings.h"

#include <array>

#include "engine/DeviceInfo.h"

// The result is a separate string in the language reported at this moment. A label that stores it
// must ask again to follow a later change of language.
std::string Phrase::Get() const { return Get(DeviceInfo::IsJapanese()); }

namespace Str {
// A const at namespace scope is private to its file unless an extern declaration came first. A new
// phrase therefore needs one in a header included here, or other files that use it will not link.
const Phrase GameTitle{"BRICK FIELD", "BRICK FIELD"};

const Phrase Ok{"OK", "OK"};
const Phrase Yes{"はい", "Yes"};
const Phrase No{"いいえ", "No"};
const Phrase Close{"閉じる", "Close"};
const Phrase Back{"Back", "Back"};

const Phrase Notice{"お知らせ", "Notice"};
const Phrase Loading{"Loading...", "Loading..."};
const Phrase Faq{"よくある質問", "FAQ"};
// Adjacent literals join with nothing between them, so a piece that stops in mid-sentence must end
// in a space: without it "the same " and "puzzles" would run together. The comma after the last
// Japanese piece is what separates the languages; dropping it would merge both into one literal.
// The answers repeat behaviour found elsewhere, such as the four volume levels and the weekly
// change of puzzles, and need editing along with it.
const Phrase FaqBody{
    "Q. 対戦相手が見つかりません。\nA. しばらく待つと、あなたと同じくらいの強さのボットと対戦します。\n\n"
    "Q. 途中で通信が切れました。\nA. その対戦は負けとして記録されます。最初の1回だけは記録されません。\n\n"
    "Q. チャレンジモードの問題はいつ変わりますか？\nA. 毎週、新しいシーズンが始まると変わります。同じ週の問題は誰でも同じです。\n\n"
    "Q. 音を消したい。\nA. タイトル画面のスピーカーのボタンを押すたびに音量が変わります（4段階）。",
    "Q. I cannot find an opponent.\nA. After a short wait you play a bot of about your strength.\n\n"
    "Q. The connection dropped during a match.\nA. The match counts as lost; the very first time it is forgiven.\n\n"
    "Q. When do the challenge puzzles change?\nA. Every week, when a new season starts. Everyone gets the same "
    "puzzles in a season.\n\n"
    "Q. How do I turn the sound down?\nA. Each tap on the speaker button on the title screen moves to the next of "
    "four volume levels."};
const Phrase Licenses{"ライセンス", "Licenses"};
// A macro because both language slots take the same text and literals can only be joined at
// compile time. Each line but the last needs its trailing backslash, and each piece its own
// newline. A library added to or dropped from the game has to be added or dropped here by hand.
#define BF_LICENSE_TEXT                                                   \
  "BRICK FIELD uses the following open source software.\n\n"              \
  "SDL2, SDL2_ttf, SDL2_mixer — zlib License\n"                           \
  "nlohmann/json — MIT License\n"                                         \
  "Noto Sans CJK — SIL Open Font License 1.1\n"                           \
  "Boost — Boost Software License 1.0\n"                                  \
  "SQLite — public domain\n\n"                                            \
  "The full licence texts are installed with the game in its documentation folder."
const Phrase LicensesBody{BF_LICENSE_TEXT, BF_LICENSE_TEXT};
#undef BF_LICENSE_TEXT
const Phrase Privacy{"プライバシーポリシー", "Privacy Policy"};
// This is a statement to players about what is stored, shown and recorded. A change to the saved
// data or to the usage events has to be reflected here, in both languages.
const Phrase PrivacyBody{
    "このゲームが保存するのは、ニックネーム、ひとこと、選んだキャラクター、対戦成績とランキングの記録だけです。\n\n"
    "これらはゲームのサーバーに保存され、ランキングや対戦相手の画面に表示されます。\n\n"
    "利用状況（どの画面を開いたか、対戦の開始と結果）を匿名のIDとともに記録し、ゲームの改善にのみ使います。\n\n"
    "個人を特定する情報（名前、メールアドレス、位置情報）は集めません。",
    "The game stores only your nickname, your short phrase, your chosen character, your match record and your "
    "ranking entries.\n\n"
    "These are kept on the game's server and shown in rankings and to your opponents.\n\n"
    "Usage events (screens opened, matches started and their results) are recorded with an anonymous id and used "
    "only to improve the game.\n\n"
    "No personal details (real name, e-mail address, location) are collected."};
const Phrase Terms{"利用規約", "Terms of Service"};
// The clause numbers are part of the text, so inserting a clause means renumbering the later ones
// in both languages.
const Phrase TermsBody{
    "1. このゲームは無料で遊べます。\n\n"
    "2. 他のプレイヤーを不快にさせるニックネームやひとことは使わないでください。不適切な言葉は自動的に伏せられます。\n\n"
    "3. 不正な手段で成績やランキングを変えることを禁止します。\n\n"
    "4. サービスの内容は予告なく変更または終了することがあります。\n\n"
    "5. ゲームを遊ぶことで、これらの規約に同意したものとみなします。",
    "1. The game is free to play.\n\n"
    "2. Do not use nicknames or phrases that offend other players; unsuitable words are masked automatically.\n\n"
    "3. Changing records or rankings by unfair means is forbidden.\n\n"
    "4. The service may change or end without notice.\n\n"
    "5. By playing the game you accept these terms."};
const Phrase Welcome{"ようこそ", "Welcome"};
const Phrase WelcomeBody{
    "まずはチュートリアルで遊び方を覚えましょう。\nピースを盤面にドラッグして、すべてのマスを埋めてください。",
    "Let's learn the game with the tutorial first.\nDrag the pieces onto the field until every cell is covered."};
const Phrase HowToPlay{"遊び方", "How to Play"};

const Phrase LauncherSubtitle{"ダイアログと画面切り替えの確認", "Dialogs and view transitions"};
const Phrase Dialogs{"Dialogs", "Dialogs"};
const Phrase Transitions{"Transitions", "Transitions"};
const Phrase Screens{"Screens", "Screens"};
const Phrase SecondView{"Second view", "Second view"};

const Phrase Practice{"Practice", "Practice"};
const Phrase Generate{"Generate", "Generate"};
const Phrase NextPuzzle{"Next", "Next"};
const Phrase Reset{"Reset", "Reset"};
const Phrase Answer{"Answer", "Answer"};
const Phrase Clear{"clear", "clear"};
const Phrase ClearBanner{"クリア！", "Clear!"};
const Phrase TermNeedsDigits{"The term needs digits", "The term needs digits"};
const Phrase GenerationFailed{"Generation failed", "Generation failed"};

const Phrase Surrender{"降参", "Surrender"};
const Phrase ToStages{"ステージ選択", "Stages"};
// Shares its Japanese with HowToPlay but has a shorter English text. Pairs that match in one
// language only are kept apart throughout this table, since merging them would change the other
// language.
const Phrase HowToPlayShort{"遊び方", "Rules"};
const Phrase Leave{"退室", "Leave"};
const Phrase ClearMessage{"CLEAR!", "CLEAR!"};
const Phrase SuddenDeath{"SUDDEN DEATH", "SUDDEN DEATH"};
const Phrase BotMatch{"Bot match", "Bot match"};

// --- Profile, ranking, settings, sharing, house adverts -------------------
const Phrase Nickname{"ニックネーム", "Nickname"};
const Phrase ShoutPhrase{"ひとこと", "Shout"};
// These two name the modes of SeText: zoom pulses the phrase, loop scrolls it as a band.
const Phrase PhraseZoom{"ズーム", "Zoom"};
const Phrase PhraseLoop{"ループ", "Loop"};
const Phrase Character{"キャラクター", "Character"};
const Phrase BoardLabel{"ボード", "Board"};
const Phrase Statistics{"戦績", "Statistics"};
const Phrase NameRule{"入力できる文字", "Allowed characters"};
const Phrase NameRuleHeader{"入力可能な文字について", "入力可能な文字について"};
const Phrase NameRuleBody{"BRICK FIELDでは以下の文字がご使用いただけます\n\n■全角ひらがな・カタカナ\n■英数字\n■一部記号",
                          "BRICK FIELDでは以下の文字がご使用いただけます\n\n■全角ひらがな・カタカナ\n■英数字\n■一部記号"};
const Phrase ChooseCharacter{"キャラクター選択", "Choose a character"};
const Phrase ChooseBoard{"ボード選択", "Choose a board"};
const Phrase InUse{"使用中", "In use"};
const Phrase StatsRandomMatch{"ランダムマッチ", "Random matches"};
const Phrase StatsWinStreak{"連勝", "Winning streak"};
const Phrase StatsTriedPuzzle{"挑戦した問題", "Puzzles tried"};
const Phrase StatsAnsweredPuzzle{"解いた問題", "Puzzles solved"};
const Phrase StatsAnsweredTime{"平均解答時間", "Mean solving time"};
const Phrase StatsStages{"解放したステージ", "Stages open"};
const Phrase StatsSoloAnswers{"見つけた答え", "Answers found"};
const Phrase StatsFriendMatch{"フレンドマッチ", "Friend matches"};

const Phrase RankingLevel{"レベル", "Level"};
const Phrase RankingRating{"レート", "Rating"};
const Phrase RankingWeekly{"週間", "Weekly"};
// ExpTotal is also "Total" in English, but its Japanese means the sum of one list, while this one
// means a running total over time.
const Phrase RankingTotal{"累計", "Total"};
const Phrase RankingMaintenance{"ただいまメンテナンス中です。\nしばらくお待ちください。",
                                "The ranking is under maintenance.\nPlease wait a while."};
const Phrase YourPlace{"あなたの順位", "Your place"};

const Phrase UserIdLabel{"ユーザーID", "User ID"};
const Phrase VersionLabel{"バージョン", "Version"};
const Phrase TutorialQuestion{"チュートリアルを開始しますか？", "チュートリアルを開始しますか？"};
const Phrase Contact{"お問い合わせ", "Contact"};
const Phrase SocialAccount{"公式アカウント", "Official account"};
const Phrase ContactSubject{"お問い合わせ", "お問い合わせ"};
const Phrase Debug{"Debug", "Debug"};
const Phrase DebugStageMode{"ステージ数の上書き", "Override stage count"};
const Phrase DebugStageCount{"ステージ数", "Stage count"};
const Phrase DebugExp{"EXP", "EXP"};
const Phrase DebugLevel{"Level", "Level"};
const Phrase On{"on", "on"};
const Phrase Off{"off", "off"};

const Phrase Shared{"画像を保存しました", "Picture saved"};
// The {0} is a slot for the caller to fill; nothing in this file replaces it. A translation that
// loses it would lose the inserted text too.
const Phrase SharedBody{"画像を保存し、文章をクリップボードにコピーしました。\n\n{0}",
                        "The picture was saved and the text copied to the clipboard.\n\n{0}"};
const Phrase ShareFailed{"画像を保存できませんでした。", "The picture could not be saved."};
const Phrase OpenFolder{"フォルダを開く", "Open folder"};
const Phrase ReviewHeader{"レビューのお願い", "Enjoying BRICK FIELD?"};
// The English "it" refers to the game named in ReviewHeader, so the body reads properly only
// beneath that header.
const Phrase ReviewBody{"いつもご利用ありがとうございます。\nBRICK FIELDを気に入っていただけたら、\nストアでのレビューにご協力ください。",
                        "Would you rate it on the store?"};

const Phrase AdLabel{"BRICK FIELD のおすすめ", "From BRICK FIELD"};
const Phrase AdCloseIn{"閉じる ({0})", "Close ({0})"};
const Phrase AdPromoRandomTitle{"ランダムマッチ", "Random match"};
// The five puzzles are also stated in the last page of RulePagePhraseList; change both together.
const Phrase AdPromoRandomBody{"同じくらいの強さの相手と5問勝負！", "Five puzzles against a player of your strength!"};
const Phrase AdPromoChallengeTitle{"チャレンジ", "Challenge"};
const Phrase AdPromoChallengeBody{"毎週かわるステージで週間ランキング上位をめざそう", "New stages every week: climb the weekly ranking"};
const Phrase AdPromoFriendTitle{"フレンドマッチ", "Friend match"};
const Phrase AdPromoFriendBody{"ルーム番号を伝えて友だちと対戦しよう", "Share a room number and play a friend"};

// Shared by the title and the profile, ranking and settings screens.
const Phrase Profile{"プロフィール", "Profile"};
const Phrase Ranking{"ランキング", "Ranking"};
const Phrase Settings{"設定", "Settings"};
const Phrase Tutorial{"チュートリアル", "Tutorial"};
const Phrase Share{"シェア", "Share"};

// --- Single-player screens: title, stage select, result, tutorial, review --
const Phrase RandomMatch{"ランダムマッチ", "Random Match"};
const Phrase FriendMatch{"フレンドマッチ", "Friend Match"};
const Phrase Challenge{"チャレンジ", "Challenge"};
const Phrase Rules{"ルール", "Rules"};
const Phrase LevelCaption{"Level", "Level"};
const Phrase ComingSoon{"準備中", "Coming soon"};
const Phrase ComingSoonBody{"この画面はまだ準備中です。", "This screen is not ready yet."};
const Phrase NoRecordLevel{"-", "-"};

const Phrase StageSelectTitle{"チャレンジ", "Challenge"};
const Phrase PreviousPage{"前へ", "Prev"};
const Phrase NextPage{"次へ", "Next"};
const Phrase WeeklyRank{"今週の順位", "Weekly rank"};
const Phrase WeeklyPoints{"ポイント", "Points"};
const Phrase StageClear{"ステージクリア", "Stage Clear"};
const Phrase ContinueStage{"もう一度", "Continue"};
const Phrase BackToStages{"ステージ選択へ", "Stages"};
// Agrees with the second page of SoloHowToPhraseList, where the first answer opens the next stage
// and the second earns the larger share of points.
const Phrase FirstAnswerBody{"次のステージが開放されました！\nもうひとつの答えを見つけたら高得点！",
                             "Next Stage is Open! Find Another Answer to Get High Score!"};
const Phrase SecondAnswerBody{"新しい答えを見つけました!!\n次のステージへ進みましょう！", "New Answer!!\nYou Got High Score!!"};
// The Japanese equals SecondAnswerBody. The English leaves out the high score, as the how-to pages
// award points for the first two answers only.
const Phrase LaterAnswerBody{"新しい答えを見つけました!!\n次のステージへ進みましょう！", "New Answer!!"};
// Differs from AlreadyFoundBody in Japanese alone, where it goes on to ask for another answer. In
// English the two cases cannot be told apart on screen.
const Phrase AlreadyFoundOneBody{"すでに見つけた答えです。\nもうひとつの答えを見つけましょう！", "Already Found."};
const Phrase AlreadyFoundBody{"すでに見つけた答えです。", "Already Found."};
const Phrase NewSeasonHeader{"Challenge", "Challenge"};
// Ends in a blank line, so text appended to it starts a new paragraph.
const Phrase NewSeasonBody{"New Season has Started!\n\n", "New Season has Started!\n\n"};
const Phrase RankingErrorBody{"データを取得できませんでした。\nこれを閉じると再接続します。",
                              "データを取得できませんでした。\nこれを閉じると再接続します。"};
const Phrase RankingGiveUpBody{"データを取得できませんでした。\nタイトルへ戻ります。",
                               "データを取得できませんでした。\nタイトルへ戻ります。"};
const Phrase Locked{"ロック", "Locked"};
// The trailing space is deliberate spacing for a number joined on: "Stage " and 7 give "Stage 7".
// LevelShort has none, so it gives "Lv.7".
const Phrase StageCaption{"Stage ", "Stage "};

const Phrase Win{"WIN", "WIN"};
const Phrase Lose{"LOSE", "LOSE"};
const Phrase Versus{"VS", "VS"};
const Phrase ExpParticipation{"参加", "Participation"};
const Phrase ExpWinning{"勝利", "Winning"};
const Phrase ExpWalkOff{"ストレート勝ち", "Walk-off"};
const Phrase ExpNoMistake{"ノーミス", "No mistake"};
const Phrase ExpPuzzles{"パズル", "Puzzles"};
const Phrase ExpTotal{"合計", "Total"};
const Phrase ToTitle{"タイトルへ", "Title"};
const Phrase PlayAgain{"もう一度", "Play Again"};
// Means looking back over the play, as the Japanese says, not the store review that ReviewHeader
// and ReviewBody ask for.
const Phrase Review{"ふりかえり", "Review"};
const Phrase EarnedExp{"獲得経験値", "EXP earned"};
const Phrase TapToContinue{"タップで次へ", "Tap to continue"};
const Phrase LevelShort{"Lv.", "Lv."};
const Phrase Winner{"勝者", "Winner"};
const Phrase Loser{"敗者", "Loser"};

const Phrase TutorialOpening{"BRICK FIELD へようこそ", "Welcome to BRICK FIELD"};
const Phrase TutorialTap{"TAP!", "TAP!"};
const Phrase TutorialFinished{"チュートリアル終了！\n\nBRICK FIELDの\n世界へようこそ！",
                              "Tutorial complete !\n\nWelcome to BRICK FIELD !"};
const Phrase ShowAnswer{"答え", "Answer"};
// The line breaks are set by hand, three lines in Japanese and two in English, so a box for this
// caption must have room for the taller one.
const Phrase TutorialRuleCaption{
    "数字は、そのマスを覆うピースの\n下にある地雷の数。\nすべての数字が合うときだけ置けます。",
    "A number counts the mines under the piece that covers it.\nA piece goes down only where every number matches."};
// Promises an unchanged record, unlike a dropped connection, which FaqBody says counts as a loss
// after the first time. The code that ends the match has to keep the two cases apart.
const Phrase PeerBrokeRules{"相手の端末から正しくないデータが届いたため、\n対戦を終了しました。\n記録は変わりません。",
                             "The other device sent something against the rules, so the match has ended.\nYour record is unchanged."};
const Phrase OpponentLeftHeader{"接続切れ", "Opponent left"};
const Phrase OpponentLeftBody{"フレンドの接続が切れました。\nタイトルへ戻ります。",
                              "The other player has left the match.\nBack to the title."};
const Phrase SoloHowToPlay{"チャレンジの遊び方", "How the challenge works"};

// Accepts any index: 0 to 4 give a panel, and anything else, such as -1 or 5, gives a default
// Phrase instead of reading outside the array.
const Phrase& TutorialPanel(int index) {
  // The size is written out, so a sixth panel without changing the 5 fails to compile, whereas
  // removing one leaves a default Phrase at the end that still counts as in range.
  static const std::array<Phrase, 5> panels{{
      {"ピースをフィールドに置いて、すべてのマスを埋めよう。", "Drag the piece onto the field and cover every cell."},
      {"ピースをタップすると回転します。", "Tap a piece to turn it."},
      {"数字は、そのピースが覆う地雷の数です。", "A number tells how many mines its piece covers."},
      {"使わないピースもあります。", "Some pieces are not needed."},
      {"最後の問題です！", "The last puzzle!"},
  }};
  // Static because the function returns a reference; a local object would be gone by the time the
  // caller read it.
  static const Phrase none{};
  // The size is cast to int so that both sides of the comparison are signed.
  return index >= 0 && index < static_cast<int>(panels.size()) ? panels[static_cast<std::size_t>(index)] : none;
}
}  // namespace Str

// Each entry pairs a heading with a body, and each of those is a Phrase in both languages. The
// points add up to 10 for a stage, 1 for the first answer and 9 for the second; these figures are
// plain text and must follow any change in scoring.
const std::vector<RulePagePhrases>& SoloHowToPhraseList() {
  // Built once, on the first call, and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::vector<RulePagePhrases> pages = {
      {{"答えを見つけよう", "Find the answers"},
       {"どのステージにも答えが2つ以上あります。時間制限はありません。\n\n盤面のマスをすべて覆うと答えになります。",
        "Every stage has at least two answers, and no clock.\n\nCover every cell of the field to find one."}},
      {{"メダルとポイント", "Medals and points"},
       {"1つ目の答えで1ポイントと銅メダル、次のステージが開きます。\n\n別の2つ目の答えでさらに9ポイントと金メダル。\n\n"
        "ステージは毎週変わり、ポイントは週間ランキングに入ります。",
        "Your first answer earns 1 point and the bronze medal, and opens the next stage.\n\nA second, different "
        "answer earns 9 more and the gold medal.\n\nThe stages change every week; your points count in the weekly "
        "ranking."}},
  };
  return pages;
}

// The general rules, in the same form as the solo pages. The last page quotes the match settings
// as text: five puzzles, 60 seconds each, and 5 seconds left once the other side has solved one.
// Changing a setting in the match code leaves this page out of date until it is edited too.
const std::vector<RulePagePhrases>& RulePagePhraseList() {
  // The vector's order is the only page order there is; entries carry no number, so inserting one
  // shifts the index of those after it.
  static const std::vector<RulePagePhrases> pages = {
      {{"パズルを解こう", "Solve the puzzle"},
       {"盤面のマスをすべてピースで覆うとクリアです。\n\n灰色のマスは盤面の外なので、ピースを置けません。",
        "Cover every cell of the field with pieces to clear the puzzle.\n\nGrey cells are not part of the field: no "
        "piece may cover them."}},
      {{"数字と地雷", "Numbers and mines"},
       {"数字のマスは、そのマスを覆うピースの下にある地雷の数です。\n\nピースは、覆う数字がすべてその数と合うときだけ"
        "置けます。",
        "A number tells how many mines lie under the piece that covers it.\n\nA piece can be dropped only where every "
        "number under it matches."}},
      {{"ピースの動かし方", "Moving pieces"},
       {"ピースをドラッグして盤面に置きます。\n\nピースをタップすると90度回転します。\n\n置けない場所では元の場所に"
        "戻ります。",
        "Drag a piece onto the field to place it.\n\nTap a piece to turn it a quarter turn.\n\nA piece dropped where "
        "it does not fit goes back."}},
      {{"使わないピース", "Spare pieces"},
       {"答えに必要のないピースが混ざっていることがあります。\n\nすべてのマスが埋まれば、ピースが残っていてもクリアです"
        "。",
        "Some pieces may not be needed at all.\n\nOnce every cell is covered the puzzle is solved, even with pieces "
        "left over."}},
      {{"対戦", "Matches"},
       {"対戦は5問。1問60秒で、同じ問題を同時に解きます。\n\n先に解かれると、残り時間は5秒になります。\n\n多く解いた方"
        "の勝ち。同点ならサドンデスで決着します。",
        "A match is five puzzles of 60 seconds each; both players solve the same puzzles at once.\n\nWhen one side "
        "solves a puzzle, the other has 5 seconds left.\n\nWhoever solves more wins; a tie goes to sudden death."}},
  };
  return pages;
}
