#pragma once
// The 88 piece shapes, in catalogue order.

#include <optional>
#include <string_view>

// X-list of every shape in value order; the cells are in PieceCatalogue.cpp.
#define BF_PIECE_TYPES(X) \
  X(Piece2) \
  X(Piece3A) \
  X(Piece3B) \
  X(Piece4I) \
  X(Piece4J) \
  X(Piece4L) \
  X(Piece4O) \
  X(Piece4S) \
  X(Piece4Z) \
  X(Piece4T) \
  X(Piece5FA) \
  X(Piece5FB) \
  X(Piece5LA) \
  X(Piece5LB) \
  X(Piece5NA) \
  X(Piece5NB) \
  X(Piece5PA) \
  X(Piece5PB) \
  X(Piece5YA) \
  X(Piece5YB) \
  X(Piece5ZA) \
  X(Piece5ZB) \
  X(Piece5T) \
  X(Piece5U) \
  X(Piece5V) \
  X(Piece5W) \
  X(Piece5I) \
  X(Piece5X) \
  X(Piece6_1) \
  X(Piece6_2A) \
  X(Piece6_2B) \
  X(Piece6_3A) \
  X(Piece6_3B) \
  X(Piece6_4) \
  X(Piece6_5A) \
  X(Piece6_5B) \
  X(Piece6_6A) \
  X(Piece6_6B) \
  X(Piece6_7) \
  X(Piece6_8A) \
  X(Piece6_8B) \
  X(Piece6_9) \
  X(Piece6_10A) \
  X(Piece6_10B) \
  X(Piece6_11) \
  X(Piece6_12A) \
  X(Piece6_12B) \
  X(Piece6_13A) \
  X(Piece6_13B) \
  X(Piece6_14A) \
  X(Piece6_14B) \
  X(Piece6_15A) \
  X(Piece6_15B) \
  X(Piece6_16) \
  X(Piece6_17A) \
  X(Piece6_17B) \
  X(Piece6_18A) \
  X(Piece6_18B) \
  X(Piece6_19A) \
  X(Piece6_19B) \
  X(Piece6_20A) \
  X(Piece6_20B) \
  X(Piece6_21A) \
  X(Piece6_21B) \
  X(Piece6_22A) \
  X(Piece6_22B) \
  X(Piece6_23A) \
  X(Piece6_23B) \
  X(Piece6_24A) \
  X(Piece6_24B) \
  X(Piece6_25A) \
  X(Piece6_25B) \
  X(Piece6_26) \
  X(Piece6_27) \
  X(Piece6_28A) \
  X(Piece6_28B) \
  X(Piece6_29A) \
  X(Piece6_29B) \
  X(Piece6_30A) \
  X(Piece6_30B) \
  X(Piece6_31) \
  X(Piece6_32A) \
  X(Piece6_32B) \
  X(Piece6_33) \
  X(Piece6_34A) \
  X(Piece6_34B) \
  X(Piece6_35A) \
  X(Piece6_35B) \

enum class PieceType : int {
#define BF_PIECE_ENUM(name) name,
  BF_PIECE_TYPES(BF_PIECE_ENUM)
#undef BF_PIECE_ENUM
};

inline constexpr int PieceTypeCount = 88;

// The type's name as written in the catalogue ("Piece5FA").
std::string_view PieceTypeName(PieceType type);
// The type of a catalogue value, or nothing for a value outside 0..87.
std::optional<PieceType> PieceTypeFromInt(int value);
