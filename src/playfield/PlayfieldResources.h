#pragma once
// Where the playfield takes its art and sound from. Sprites are looked up by
// resource path ("Skin/Mine/Default", "Pieces/Piece5FA"); a missing sprite
// reads null and the caller draws a plain coloured shape instead.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct Sprite;

class PlayfieldResources {
 public:
  using SpriteSource = std::function<std::shared_ptr<const Sprite>(const std::string& path)>;
  // Installed by whoever owns the resource store; empty: no art at all.
  static SpriteSource spriteSource;
  static std::shared_ptr<const Sprite> LoadSprite(const std::string& path);
  static void ResetForTests() { spriteSource = nullptr; }
};

// The four sound effects of the pieces.
enum class PieceSound { OnBeginDrag, OnEndDrag, OnEndDragFailed, OnRotate };
// The clip name of each effect.
std::string_view PieceSoundClipName(PieceSound sound);
// Every piece sound goes through here.
void PlayPieceSound(PieceSound sound);
