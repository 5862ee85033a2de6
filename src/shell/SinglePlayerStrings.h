#pragma once
// Fixed labels of the single-player screens (title, stage select, result,
// stage clear dialog, tutorial and review), in Japanese and English. Kept
// beside Strings.h so those screens can grow without touching the shared
// table.

#include "shell/Strings.h"

namespace Str {
// The title screen.
extern const Phrase GameTitle, RandomMatch, FriendMatch, Challenge, Rules,
    LevelCaption, ComingSoon, ComingSoonBody, NoRecordLevel;
// The stage select screen and its dialogs.
extern const Phrase StageSelectTitle, PreviousPage, NextPage, WeeklyRank, WeeklyPoints, StageClear, ContinueStage,
    BackToStages, FirstAnswerBody, SecondAnswerBody, LaterAnswerBody, AlreadyFoundOneBody, AlreadyFoundBody,
    NewSeasonHeader, NewSeasonBody, RankingErrorBody, RankingGiveUpBody, Locked, StageCaption;
// The result screen.
extern const Phrase Win, Lose, Versus, ExpParticipation, ExpWinning, ExpWalkOff, ExpNoMistake, ExpPuzzles, ExpTotal,
    ToTitle, PlayAgain, Review, EarnedExp, TapToContinue, LevelShort, Winner, Loser;
// The tutorial and the review.
extern const Phrase TutorialOpening, TutorialTap, TutorialFinished, ShowAnswer;
const Phrase& TutorialPanel(int index);
}  // namespace Str
