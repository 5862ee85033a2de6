#pragma once
// How the tutorial's cues appear on a hosting screen: on the shell's guide
// overlay (panels, arrow, tap label, opening panel) and in the shell's
// dialogs (the welcome notice, the rules, the closing message). The main
// screen gives the places of its field and piece stock, its rule button,
// and where to go when the closing message is closed (the title).

#include <functional>

#include "engine/Math.h"
#include "match/tutorial/Tutorial.h"

class GuideOverlay;

struct TutorialPlaces {
  Vec2 field{0, 150};   // the field's centre, canvas units from the centre
  Vec2 stock{0, -620};  // the piece stock's centre
};

std::function<void(const TutorialCue&)> MakeTutorialPresenter(GuideOverlay* overlay, TutorialPlaces places,
                                                              std::function<void(bool)> showRuleButton,
                                                              std::function<void()> onFinished);
