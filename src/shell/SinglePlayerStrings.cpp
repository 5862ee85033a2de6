/*
 * Defines labels as pairs of string literals, Japanese first and English second, following the
 * field order of Phrase. The pairs are constants that hold only pointers to literals, so they need
 * no cleanup and copying one is cheap. TutorialPanel picks its pair by index instead of by name.
 */
#include "shell/SinglePlayerStrings.h"

#include <array>

namespace Str {
const Phrase GameTitle{"BRICK FIELD", "BRICK FIELD"};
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
const Phrase FirstAnswerBody{"次のステージが開放されました！\nもうひとつの答えを見つけたら高得点！",
                             "Next Stage is Open! Find Another Answer to Get High Score!"};
// This and the next label share their Japanese text and differ only in English, where the high
// score line appears here alone.
const Phrase SecondAnswerBody{"新しい答えを見つけました!!\n次のステージへ進みましょう！", "New Answer!!\nYou Got High Score!!"};
const Phrase LaterAnswerBody{"新しい答えを見つけました!!\n次のステージへ進みましょう！", "New Answer!!"};
// Here it is the other way round: the English texts of this pair are equal, and only the Japanese
// one adds a hint to look for another answer.
const Phrase AlreadyFoundOneBody{"すでに見つけた答えです。\nもうひとつの答えを見つけましょう！", "Already Found."};
const Phrase AlreadyFoundBody{"すでに見つけた答えです。", "Already Found."};
const Phrase NewSeasonHeader{"Challenge", "Challenge"};
// Ends in a blank line, so anything appended to it starts below a gap.
const Phrase NewSeasonBody{"New Season has Started!\n\n", "New Season has Started!\n\n"};
// The text says that closing the dialog reconnects, while the next one announces a return to the
// title; what the screens do on closing has to agree with these words.
const Phrase RankingErrorBody{"データを取得できませんでした。\nこれを閉じると再接続します。",
                              "データを取得できませんでした。\nこれを閉じると再接続します。"};

const Phrase RankingGiveUpBody{"データを取得できませんでした。\nタイトルへ戻ります。",
                               "データを取得できませんでした。\nタイトルへ戻ります。"};
const Phrase Locked{"ロック", "Locked"};
// The trailing space is part of the label: with 12 appended it reads "Stage 12".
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

const Phrase& TutorialPanel(int index) {
  // The size is fixed at 5: a sixth entry won't compile until it is raised, and with fewer entries
  // the rest become empty phrases.
  static const std::array<Phrase, 5> panels{{
      {"ピースをフィールドに置いて、すべてのマスを埋めよう。", "Drag the piece onto the field and cover every cell."},
      {"ピースをタップすると回転します。", "Tap a piece to turn it."},
      {"数字は、そのピースが覆う地雷の数です。", "A number tells how many mines its piece covers."},
      {"使わないピースもあります。", "Some pieces are not needed."},
      {"最後の問題です！", "The last puzzle!"},
  }};
  static const Phrase none{};
  // Indexes 0 to 4 give a panel, while -1 or 5 give the empty phrase. The sign is tested before
  // the cast, which would turn -1 into a huge index. Both results are statics, so the returned
  // reference stays valid.
  return index >= 0 && index < static_cast<int>(panels.size()) ? panels[static_cast<std::size_t>(index)] : none;
}
}  // namespace Str
