// Kept apart from the sprite code: the audio and sprite headers each declare
// their own clip type.
#include "engine/Audio.h"
#include "playfield/PieceSound.h"

std::string_view PieceSoundClipName(PieceSound sound) {
  switch (sound) {
    case PieceSound::OnBeginDrag: return "Piece_move_up_pixta_81317018";
    case PieceSound::OnEndDrag: return "put_piece_pixta_44792485";
    case PieceSound::OnEndDragFailed: return "Piece_move_back_pixta_81316993";
    case PieceSound::OnRotate: return "rotate_piece_pixta_80879070";
  }
  return "";
}

void PlayPieceSound(PieceSound sound) {
  AudioClip clip;
  clip.name = std::string(PieceSoundClipName(sound));
  CurrentAudioOutput().PlayEffect(clip);
}
