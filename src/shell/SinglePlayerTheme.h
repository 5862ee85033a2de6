#pragma once
// Sizes and colours of the single-player screens (title, stage select,
// result and their dialogs), in canvas units, next to the shared Theme.

#include "engine/Math.h"

struct SinglePlayerTheme {
  struct Title {
    float logoHeight = 420;
    float logoFont = 130;
    Vec2 levelGauge{720, 44};
    float levelRowHeight = 90;
    float levelFont = 56;
    Vec2 menuButton{760, 130};
    Vec2 smallButton{240, 110};
    float menuSpacing = 28;
    Color gaugeBack = Color::FromRgb(0xD9DEE7);
    Color gaugeFill = Color::FromRgb(0x3CB371);
    Color logo = Color::FromRgb(0x2B2F3A);
    Color bannerBack = Color::FromRgb(0xE3E7EE);
  } title;

  struct StageSelect {
    float cellHeight = 150;
    Vec2 cellButton{560, 120};
    Vec2 medal{90, 90};
    Vec2 rankMedal{120, 120};
    float rankRowHeight = 150;
    float pageRowHeight = 110;
    Vec2 pageButton{220, 90};
    float answerCell = 100;
    Color lockCover{0.15f, 0.16f, 0.2f, 0.6f};
    Color firstMedal = Color::FromRgb(0xE0B040);
    Color secondMedal = Color::FromRgb(0xB8C2CC);
    Color cellBack = Color::FromRgb(0xFFFFFF);
    Color lockedCell = Color::FromRgb(0xBFC5CF);
  } stageSelect;

  struct Result {
    float nameFont = 64;
    float verdictFont = 200;
    float shoutFont = 48;
    float lineHeight = 96;
    float lineFont = 48;
    Vec2 expGauge{620, 48};
    float levelFont = 56;
    Vec2 button{440, 110};
    float slideSeconds = 0.5f;
    float autoTurnSeconds = 5;
    Color winColor = Color::FromRgb(0xE8573F);
    Color loseColor = Color::FromRgb(0x4A6FA5);
    Color slash{1, 1, 1, 0.85f};
    Color panel{1, 1, 1, 0.88f};
  } result;

  struct Review {
    Vec2 tab{160, 66};
    float tabRowHeight = 80;
    float resultHeight = 64;
  } review;

  struct Tutorial {
    // Between the main screen's header and the top of the field.
    Vec2 panel{1000, 130};
    float panelTop = 170;
    Vec2 arrow{120, 90};
    float arrowFont = 72;
    Color arrowColor = Color::FromRgb(0xE8573F);
    Vec2 arrowToField{0, 320};
    // From the first piece's slot: the tip on the piece's upper right, clear
    // of the button row just above the stock, the tap label beside it.
    Vec2 arrowFromStock{60, 90};
    Vec2 tapFromArrow{110, 0};
    float arrowBob = 15;
    float arrowBobSeconds = 0.8f;
    float arrowToFieldSeconds = 1.3f;
  } tutorial;

  static const SinglePlayerTheme& Current();
};
