/*
 * Holds fixed ids for screens and sounds, with the clip names AudioManager works from. It loads
 * the effects named in SEdictionary on wake and accepts only music named in BGMNames, so a name
 * absent from these tables makes playing by name throw.
 */
#pragma once
// The presentation shell's constants: screens, music and sound effects.

#include <map>
#include <string>
#include <vector>

namespace Const {

enum class View { Title = 0, Main = 1, StageSelect = 2, Result = 3, Profile = 4, None = 5 };

// Music is addressed by clip name; this enumeration is only declared.
enum class BGM { Title = 0, Main = 1, None = 2 };

// A new effect needs a value here and an entry in SEdictionary, because `at` throws
// std::out_of_range for a value without one. The map sorts by these numbers, so they also set the
// order in which the effect names are listed and loaded, whatever the order of the entries in the
// source.
enum class SE {
  LevelUp = 0,
  OnBeginDrag = 1,
  OnEndDrag = 2,
  OnEndDragFailed = 3,
  OnRotate = 4,
  CutIn = 5,
  HurryUpTimerTick = 6,
  Matching = 7,
  CompletePuzzle = 8,
  Clear = 9,
  NotClear = 10,
  GetScore = 11,
  ClickButton = 12,
  ClickCancelButton = 13,
  CountDown = 14,
  SolvedPuzzle = 15,
  GetFirstMedal = 16,
  GetSecondMedal = 17,
  AlertModal = 18,
  StartBattle = 19,
  BattleResultPopup = 20,
};

// Clip name of every sound effect: AudioManager::PlayOneShot(Const::SEdictionary.at(Const::SE::ClickButton)).
inline const std::map<SE, std::string> SEdictionary = {
    {SE::LevelUp, "Levelup_pixta_33982829"},
    {SE::OnBeginDrag, "Piece_move_up_pixta_81317018"},
    {SE::OnEndDrag, "put_piece_pixta_44792485"},
    {SE::OnEndDragFailed, "Piece_move_back_pixta_81316993"},
    {SE::OnRotate, "rotate_piece_pixta_80879070"},
    {SE::CutIn, "Opponent_cutin_pixta_34052908"},
    {SE::HurryUpTimerTick, "timer_tick"},
    {SE::Matching, "Matching_pixta_77762995"},
    {SE::CompletePuzzle, "LiveResult_pixta_68275571"},
    {SE::Clear, "live_result_win_pixta_34024541"},
    {SE::NotClear, "live_result_lose_pixta_33982829"},
    {SE::GetScore, "GetScore"},
    {SE::ClickButton, "Button_click_pixta_33986379"},
    {SE::ClickCancelButton, "Button_cancel_pixta_77066245"},
    {SE::CountDown, "countDown_pixta_79927317"},
    {SE::SolvedPuzzle, "clear_puzzle"},
    {SE::GetFirstMedal, "get_first_medal"},
    {SE::GetSecondMedal, "get_second_medal"},
    {SE::AlertModal, "modal_popup"},
    {SE::StartBattle, "start_battle_pixta_84456293"},
    {SE::BattleResultPopup, "battle_result_popup"},
};

// The music clips the screens ask for.
inline const std::vector<std::string> BGMNames = {"Title", "Main_Random", "Main_ChallengeMode", "Tutorial",
                                                  "Main_SuddenDeath"};

}  // namespace Const
