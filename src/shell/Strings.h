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
// Dialog buttons.
extern const Phrase Ok, Yes, No, Close, Back;
// Dialog titles and texts.
extern const Phrase Notice, Loading, Faq, FaqBody, Licenses, LicensesBody, Privacy, PrivacyBody, Terms, TermsBody;
extern const Phrase Welcome, WelcomeBody, HowToPlay;
// The launcher.
extern const Phrase LauncherTitle, LauncherSubtitle, Dialogs, Transitions, Screens, SecondView;
// The practice screen.
extern const Phrase Practice, Generate, NextPuzzle, Reset, Answer, Clear, ClearBanner, TermNeedsDigits, GenerationFailed;
// The main screen.
extern const Phrase Surrender, ToStages, HowToPlayShort, Leave, ReviewTitle, ClearMessage, SuddenDeath, BotMatch;
}  // namespace Str

// One page of the rules dialog.
struct RulePagePhrases {
  Phrase title;
  Phrase body;
};
const std::vector<RulePagePhrases>& RulePagePhraseList();
