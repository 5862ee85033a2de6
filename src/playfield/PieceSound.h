#pragma once
// The pieces' sound effects. Every one goes through PlayPieceSound, the one
// place that decides how a piece sound is played.

#include <string_view>

enum class PieceSound { OnBeginDrag, OnEndDrag, OnEndDragFailed, OnRotate };

// The clip name of each effect.
std::string_view PieceSoundClipName(PieceSound sound);
void PlayPieceSound(PieceSound sound);
