#pragma once
// Every fixed label of the screens and dialogs, in Japanese and English.
// A label built from a Phrase follows the device language and the
// development language toggle (LocalizeText); code that builds a text at run
// time asks Phrase::Get() where it builds it.

#include <string>
#include <vector>

struct Phrase {
  const char* jp = "";
  const char* en = "";
  // The text for the device language.
  std::string Get() const;
  std::string Get(bool japanese) const { return japanese ? jp : en; }
};

namespace Str {
// The game's name: the title logo, the launcher, shared pictures and house adverts.
extern const Phrase GameTitle;
// Dialog buttons.
extern const Phrase Ok, Yes, No, Close, Back;
// Dialog titles and texts.
extern const Phrase Notice, Loading, Faq, FaqBody, Licenses, LicensesBody, Privacy, PrivacyBody, Terms, TermsBody;
extern const Phrase Welcome, WelcomeBody, HowToPlay;
// The launcher.
extern const Phrase LauncherSubtitle, Dialogs, Transitions, Screens, SecondView;
// The practice screen.
extern const Phrase Practice, Generate, NextPuzzle, Reset, Answer, Clear, ClearBanner, TermNeedsDigits, GenerationFailed;
// The main screen.
extern const Phrase Surrender, ToStages, HowToPlayShort, Leave, ClearMessage, SuddenDeath, BotMatch;

// --- Profile, ranking, settings, sharing, house adverts -------------------
// The profile screen and its dialogs.
extern const Phrase Profile, Nickname, ShoutPhrase, PhraseZoom, PhraseLoop, Character, BoardLabel, Statistics,
    NameRule, NameRuleHeader, NameRuleBody, ChooseCharacter, ChooseBoard, InUse;
extern const Phrase StatsRandomMatch, StatsWinStreak, StatsTriedPuzzle, StatsAnsweredPuzzle, StatsAnsweredTime,
    StatsStages, StatsSoloAnswers, StatsFriendMatch;
// The ranking screen.
extern const Phrase Ranking, RankingLevel, RankingRating, RankingWeekly, RankingTotal, RankingMaintenance, YourPlace;
// The settings dialog.
extern const Phrase Settings, UserIdLabel, VersionLabel, Tutorial, TutorialQuestion, Contact, SocialAccount,
    ContactSubject, Debug, DebugStageMode, DebugStageCount, DebugExp, DebugLevel, On, Off;
// Sharing and the store review.
extern const Phrase Share, Shared, SharedBody, ShareFailed, OpenFolder, ReviewHeader, ReviewBody;
// The house adverts of the desktop build.
extern const Phrase AdLabel, AdCloseIn, AdPromoRandomTitle, AdPromoRandomBody, AdPromoChallengeTitle,
    AdPromoChallengeBody, AdPromoFriendTitle, AdPromoFriendBody;

// --- Single-player screens: title, stage select, result, tutorial, review --
// The title screen.
extern const Phrase RandomMatch, FriendMatch, Challenge, Rules, LevelCaption, ComingSoon, ComingSoonBody,
    NoRecordLevel;
// The stage select screen and its dialogs.
extern const Phrase StageSelectTitle, PreviousPage, NextPage, WeeklyRank, WeeklyPoints, StageClear, ContinueStage,
    BackToStages, FirstAnswerBody, SecondAnswerBody, LaterAnswerBody, AlreadyFoundOneBody, AlreadyFoundBody,
    NewSeasonHeader, NewSeasonBody, RankingErrorBody, RankingGiveUpBody, Locked, StageCaption;
// The result screen.
extern const Phrase Win, Lose, Versus, ExpParticipation, ExpWinning, ExpWalkOff, ExpNoMistake, ExpPuzzles, ExpTotal,
    ToTitle, PlayAgain, Review, EarnedExp, TapToContinue, LevelShort, Winner, Loser;
// The tutorial and the review.
extern const Phrase TutorialOpening, TutorialTap, TutorialFinished, ShowAnswer, TutorialRuleCaption, SoloHowToPlay;
// Online matches: the other device broke the rules; the other player left.
extern const Phrase PeerBrokeRules, OpponentLeftHeader, OpponentLeftBody;
// One of the tutorial's five panels (an empty Phrase past the last).
const Phrase& TutorialPanel(int index);
}  // namespace Str

// One page of the rules dialog.
struct RulePagePhrases {
  Phrase title;
  Phrase body;
};
const std::vector<RulePagePhrases>& RulePagePhraseList();
// The pages of the solo challenge's how-to dialog.
const std::vector<RulePagePhrases>& SoloHowToPhraseList();
