/*
 * Maps piece types to their names and raw integers to types. The name table is expanded from the
 * same list as the enum, so a type's value is its index.
 */
#include "puzzle/PieceType.h"

#include <array>

namespace {
constexpr std::array<std::string_view, PieceTypeCount> kNames{
#define BF_PIECE_NAME(name) #name,
    BF_PIECE_TYPES(BF_PIECE_NAME)
#undef BF_PIECE_NAME
};
}  // namespace

std::string_view PieceTypeName(PieceType type) {
  auto index = static_cast<std::size_t>(type);
  return index < kNames.size() ? kNames[index] : std::string_view{};
}

std::optional<PieceType> PieceTypeFromInt(int value) {
  if (value < 0 || value >= PieceTypeCount) return std::nullopt;
  return static_cast<PieceType>(value);
}
