#pragma once
// Sizes, type sizes and colours of every screen and dialog, in canvas units
// (the canvas is 1080 x 1920). Screens name a role ("a dialog button", "the
// header") instead of writing numbers, so one change here restyles them all.

#include "engine/Math.h"

struct Theme {
  struct Colors {
    Color ink = Color::FromRgb(0x2B2F3A);
    Color paper = Color::FromRgb(0xFAF7F0);
    Color accent = Color::FromRgb(0x3C8DDE);
    Color muted = Color::FromRgb(0x9AA3B2);
    Color dim{0, 0, 0, 0.55f};
    Color white = Color::White();
    Color clear = Color::Clear();
    // Light buttons drawn over a board's colours.
    Color toolButton{1, 1, 1, 0.9f};
    Color toolButtonText{0.2f, 0.2f, 0.2f, 1};
    Color indicatorOff = Color::FromRgb(0xC9CED8);
    Color secondBackground = Color::FromRgb(0xE8F0FA);
    Color banner{0.08f, 0.09f, 0.12f, 0.72f};
    Color bannerText = Color::FromRgb(0xFFD84A);
  } color;

  struct Fonts {
    float banner = 150;   // a cleared puzzle's banner
    float display = 96;   // the launcher's title
    float title = 56;     // screen and dialog headers
    float heading = 52;   // page titles inside dialogs
    float button = 44;
    float body = 40;
    float page = 38;      // text of a rule page
    float small = 36;
    float caption = 34;
    float tiny = 28;
  } font;

  struct Sizes {
    Vec2 dialogButton{360, 100};
    Vec2 screenButton{440, 96};
    Vec2 compactButton{320, 96};
    Vec2 toolButton{240, 80};
    Vec2 iconButton{100, 80};
    Vec2 backButton{160, 80};
    Vec2 boardButton{240, 76};
    Vec2 soundButton{150, 110};
    Vec2 termField{260, 80};
    float headerTitleWidth = 300;
    float headerHeight = 160;
    float toolRowHeight = 90;
    float captionHeight = 60;
    float titleHeight = 140;
    float dialogHeaderHeight = 90;
    // Dialog panels.
    Vec2 messageDialog{900, 640};
    Vec2 loadingDialog{320, 320};
    Vec2 noticeDialog{900, 900};
    Vec2 pageDialog{960, 1500};
    Vec2 rulesDialog{960, 1400};
    Vec2 rulePage{900, 1000};
    Vec2 tutorialRuleDialog{900, 1020};
    Vec2 tutorialRulePicture{760, 420};
    Vec2 spinner{160, 160};
    Vec2 notch{40, 40};
    float dot = 28;
  } size;

  struct Spacing {
    float screenEdge = 20;
    float row = 5;
    float buttons = 20;
    float grid = 16;
    float dialogEdge = 40;
    float dialogTop = 45;
    float section = 40;
    float dot = 28;
    float screenBottom = 15;
  } space;

  // Where the practice screen lays out the playfield (centres in canvas
  // units from the screen's centre).
  struct PracticeField {
    Vec2 fieldCenter{0, 100};
    Vec2 stockCenter{0, -650};
    Vec2 stockSize{1040, 420};
    Vec2 answerButtonCenter{400, -900};
    Vec2 bannerCenter{0, 100};
    Vec2 bannerSize{1080, 300};
  } practice;

  // The main screen: where the playfield lies and the sizes of its parts.
  struct Main {
    Vec2 fieldCenter{0, 110};
    Vec2 stockCenter{0, -640};
    Vec2 stockSize{1040, 400};
    Vec2 opponentStockCenter{0, 705};
    Vec2 answerButtonCenter{420, -900};
    Vec2 cutInCenter{0, 480};
    Vec2 cutInSize{1080, 220};
    Vec2 scoreMark{36, 36};
    Vec2 medal{100, 100};
    Vec2 character{360, 360};
    float scoreWidth = 300;
    float nameHeight = 56;
    float levelHeight = 44;
    float gaugeHeight = 24;
    float shoutHeight = 200;
    float countDownHeight = 320;
    float progressCell = 120;
    float progressRow = 70;
    float shaderAlpha = 0.35f;
    float reviewTabsHeight = 80;
    Color gaugeTrack{0, 0, 0, 0.18f};
  } main;

  // --- Profile, ranking, settings, sharing, house adverts ----------------
  struct Profile {
    Vec2 character{300, 300};
    Vec2 choiceButton{300, 300};
    Vec2 choicePicture{190, 190};
    Vec2 boardChoiceButton{420, 200};
    Vec2 choiceDialog{1000, 1640};
    Vec2 boardDialog{1000, 820};
    Vec2 statsDialog{960, 1240};
    Vec2 mark{110, 50};
    Vec2 toggle{200, 80};
    float fieldHeight = 100;
    float rowHeight = 110;
    float labelWidth = 300;
    Color field = Color::FromRgb(0xFFFFFF);
    Color markColor = Color::FromRgb(0xE8553D);
  } profile;

  struct Ranking {
    float rowHeight = 140;
    Vec2 icon{110, 110};
    Vec2 medal{110, 110};
    Vec2 tabButton{250, 96};
    float rankWidth = 130;
    float statusWidth = 260;
    float selfHeight = 160;
    Color tabNormal = Color::FromRgb(0xC9CED8);
    Color tabPushed = Color::FromRgb(0x3C8DDE);
    Color row = Color::FromRgb(0xFFFFFF);
    Color rowAlt = Color::FromRgb(0xF0F3F8);
    Color self = Color::FromRgb(0xFFF4D6);
  } ranking;

  struct Settings {
    Vec2 dialog{960, 1500};
    Vec2 debugDialog{900, 1000};
    Vec2 button{760, 96};
    float infoHeight = 70;
  } settings;

  struct Share {
    Vec2 picture{1419, 800};
    Vec2 character{300, 300};
    Vec2 scoreMark{100, 100};
    Vec2 noticeDialog{900, 760};
    float nameWidth = 420;
    Color frame = Color::FromRgb(0x2B2F3A);
  } share;

  struct Ads {
    float bannerAspect = 50.0f / 320.0f;   // height / width of a banner
    float tabletBannerShare = 0.4f;        // of the screen width on tablet-shaped screens
    float bannerRoom = 1080 * 50.0f / 320.0f;  // the strip a screen with a banner keeps free at its bottom
    float bannerSeconds = 30;              // a banner is replaced this often
    float closeDelay = 3;                  // seconds before an interstitial may be closed
    Vec2 panel{900, 1300};
    Vec2 closeButton{320, 96};
    Color banner = Color::FromRgb(0x1E2A3A);
    Color bannerText = Color::FromRgb(0xFFD84A);
    Color panelColor = Color::FromRgb(0x1E2A3A);
  } ads;

  // --- Single-player screens: title, stage select, result, tutorial, review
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
    float answerEdge = 6;  // the piece outlines of a found answer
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

  // The review's tab row is main.reviewTabsHeight high.
  struct Review {
    Vec2 tab{160, 66};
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

  static const Theme& Current();
};
