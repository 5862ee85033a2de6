/*
 * Holds four fixed colour sets and turns a board number into one of them, or into the path of its
 * skin art. The number comes from an installed source function when there is one, otherwise from
 * the user record, and both the colour and the art lookups go through that same choice, so they
 * agree on the board. Numbers outside 1 to 3 end at the default board in either lookup.
 */
#include "playfield/Board.h"

#include "services/User.h"

// The names are string literals, so the returned view stays valid for the whole run. They form the
// last part of a resource path, so changing one changes which art is looked up.
std::string_view BoardIDName(BoardID id) {
  switch (id) {
    case BoardID::Dune: return "Dune";
    case BoardID::Garnet: return "Garnet";
    case BoardID::Juniper: return "Juniper";
    default: return "Default";
  }
}

// The codes are stored as text and not checked here; an unreadable one only shows when a colour is
// parsed from it. The members are const, so a board cannot be altered or assigned to once built.
Board::Board(std::string headerColor, std::string backgroundColor, std::string shaderColor, std::string blockAreaColor,
             std::string edgeColor, std::string textColor, std::string numberColor, std::string cellColor,
             std::string progressColor, std::array<std::string, 8> pieceColorCodeList)
    : HeaderColor(std::move(headerColor)), BackgroundColor(std::move(backgroundColor)),
      ShaderColor(std::move(shaderColor)), BlockAreaColor(std::move(blockAreaColor)), EdgeColor(std::move(edgeColor)),
      TextColor(std::move(textColor)), NumberColor(std::move(numberColor)), CellColor(std::move(cellColor)),
      ProgressColor(std::move(progressColor)), PieceColorCodeList(std::move(pieceColorCodeList)) {}

const Board Board::defaultBoard{"#06C3B4", "#09E0B5", "#0E9B9A", "#CAF2E7", "#002D47", "#323232", "#002D47",
                                "#CAF2E7", "#A5E8D1",
                                {"#FF7C00", "#A2DB00", "#00BE86", "#16BCF0", "#853EF7", "#DD3FEA", "#F52F83", "#E81940"}};
const Board Board::duneBoard{"#24C4D6", "#05416B", "#0D5F75", "#24C4D6", "#0086C9", "#323232", "#002E49",
                             "#C5F7F9", "#24C4D6",
                             {"#8026EA", "#6A28E8", "#5624ED", "#3C49EF", "#3C62EF", "#3E8EED", "#3FB6EA", "#42D4E8"}};
const Board Board::garnetBoard{"#EDC8A6", "#F7EAD5", "#EDDCC5", "#DDB08C", "#380E04", "#323232", "#380E04",
                               "#EDC8A6", "#EDC8A6",
                               {"#00A37D", "#A0A000", "#C1AE02", "#E29E05", "#E57403", "#DD5100", "#BA251E", "#9B1212"}};
const Board Board::juniperBoard{"#BC0D33", "#60131D", "#665658", "#3A0C16", "#EA113F", "#FFD7D7", "#040000",
                                "#EF9E9E", "#BC0D33",
                                {"#ED8406", "#EA6003", "#E53F05", "#EA063D", "#E51A8E", "#D316D3", "#AC1BE2", "#851BE2"}};

// Separate from BoardIDName: the default board is shown as "Normal" here but stays "Default" in
// paths.
const std::map<BoardID, std::string> Board::OfficialNameDictionary{
    {BoardID::Default, "Normal"}, {BoardID::Dune, "Dune"}, {BoardID::Garnet, "Garnet"}, {BoardID::Juniper, "Juniper"}};

std::function<int()> Board::currentBoardIDSource;

// The cases must match the values of BoardID, since the overload taking the enum casts to int and
// lands here. The reference is to a static object, so callers may keep it.
const Board& Board::Get(int boardID) {
  switch (boardID) {
    case 1: return duneBoard;
    case 2: return garnetBoard;
    case 3: return juniperBoard;
    default: return defaultBoard;
  }
}

int Board::PlayerBoardID() { return User::Self ? User::Self->boardID : 0; }

int Board::CurrentBoardID() { return currentBoardIDSource ? currentBoardIDSource() : PlayerBoardID(); }

// SkinPath("Mine", 2) gives "Skin/Mine/Garnet", and id 7 gives "Skin/Mine/Default".
std::string Board::SkinPath(std::string_view kind, int boardID) {
  // Unknown ids read as the default board, as Get does.
  BoardID id = boardID >= 1 && boardID <= 3 ? static_cast<BoardID>(boardID) : BoardID::Default;
  return "Skin/" + std::string(kind) + "/" + std::string(BoardIDName(id));
}
