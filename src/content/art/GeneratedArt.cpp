/*
 * Ties path prefixes to the functions that draw the pictures, and separately lists concrete paths
 * under those prefixes. The two functions share no table, so a new kind of picture needs an entry
 * in both.
 */
#include "content/art/GeneratedArt.h"

#include "engine/Resources.h"
#include "puzzle/PieceType.h"
#include "content/art/ArtPalette.h"
#include "content/art/BoardArt.h"
#include "content/art/CharacterArt.h"
#include "content/art/MedalArt.h"
#include "content/art/PieceArt.h"
#include "content/art/TutorialArt.h"
#include "content/art/UserIconArt.h"

namespace GeneratedArt {

void Register() {
  // The prefix must agree with what the function itself tests: BoardArt and PieceArt match the
  // path with its prefix still on and return null otherwise.
  Resources::RegisterSpriteProvider("Characters/", &CharacterArt::FromPath);
  Resources::RegisterSpriteProvider("Skin/", &BoardArt::FromPath);
  Resources::RegisterSpriteProvider("Medal/", &MedalArt::FromPath);
  Resources::RegisterSpriteProvider("Pieces/", &PieceArt::FromPath);
  Resources::RegisterSpriteProvider("UserIcon/", &UserIconArt::FromPath);
  Resources::RegisterSpriteProvider("Tutorial/", &TutorialArt::FromPath);
}

std::vector<std::string> AllPaths() {
  std::vector<std::string> paths;
  for (const auto& c : ArtPalette::Characters())
    for (const char* mood : {"basic", "glad", "sad"}) paths.push_back("Characters/" + c.id + "/" + mood);
  // The id comes last because BoardArt takes all that follows the kind as the board:
  // "Skin/Mine/Default" gives "Default".
  for (const auto& b : ArtPalette::Boards())
    for (const char* kind : {"Mine", "Background", "Cutin"}) paths.push_back(std::string("Skin/") + kind + "/" + b.id);
  for (int i = 1; i <= 4; ++i) paths.push_back("Medal/medal_" + std::to_string(i));
  // Lists unturned pieces only; PieceArt also answers the same names with "@0" to "@3" appended.
  for (int i = 0; i < PieceTypeCount; ++i) paths.push_back("Pieces/" + std::string(PieceTypeName(*PieceTypeFromInt(i))));
  for (int i = 0; i < 12; ++i) paths.push_back("UserIcon/icon" + std::to_string(i));
  for (const char* language : {"JP", "EN"}) paths.push_back(std::string("Tutorial/Rule/") + language);
  return paths;
}

}  // namespace GeneratedArt
