#pragma once
// A board skin: the fixed colour codes ("#RRGGBB") the screens, the field,
// the stock areas and the pieces take their colours from.

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "playfield/BoardID.h"

class Board {
 public:
  Board(std::string headerColor, std::string backgroundColor, std::string shaderColor, std::string blockAreaColor,
        std::string edgeColor, std::string textColor, std::string numberColor, std::string cellColor,
        std::string progressColor, std::array<std::string, 8> pieceColorCodeList);

  const std::string HeaderColor;
  const std::string BackgroundColor;
  const std::string ShaderColor;
  const std::string BlockAreaColor;
  const std::string EdgeColor;
  const std::string TextColor;
  const std::string NumberColor;
  const std::string CellColor;
  const std::string ProgressColor;
  const std::array<std::string, 8> PieceColorCodeList;  // piece i uses entry i mod 8

  static const Board defaultBoard;
  static const Board duneBoard;
  static const Board garnetBoard;
  static const Board juniperBoard;
  // Display names for the board choice and profile screens.
  static const std::map<BoardID, std::string> OfficialNameDictionary;

  // 1 Dune, 2 Garnet, 3 Juniper, anything else the default board.
  static const Board& Get(int boardID);
  static const Board& Get(BoardID boardID) { return Get(static_cast<int>(boardID)); }

  // The local player's chosen board: `boardID` of the player's record
  // (User::Self), 0 while there is none. A screen that previews another
  // board sets `currentBoardIDSource` while it is open and puts the previous
  // value back when it closes; empty means "the player's record".
  static std::function<int()> currentBoardIDSource;
  static int CurrentBoardID();
  // The record's board, whatever a screen previews.
  static int PlayerBoardID();
  static const Board& Current() { return Get(CurrentBoardID()); }
  static void ResetForTests() { currentBoardIDSource = nullptr; }

  // Resource path of a board's skin art: "Skin/{kind}/{Board}", kind one of
  // "Mine", "Background", "Cutin" (e.g. "Skin/Mine/Dune").
  static std::string SkinPath(std::string_view kind, int boardID);
  static std::string CurrentSkinPath(std::string_view kind) { return SkinPath(kind, CurrentBoardID()); }
};
