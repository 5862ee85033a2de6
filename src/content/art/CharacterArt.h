#pragma once
// The characters' pictures: a round flat-coloured creature per character
// (its own colour and silhouette feature) in three moods: "basic" (calm
// smile), "glad" (closed happy eyes, open mouth, sparkles) and "sad"
// (worried brows, frown, a tear). 256 x 256, transparent around.

#include <memory>
#include <string>

#include "engine/Sprite.h"

namespace CharacterArt {
constexpr int Size = 256;
enum class Mood { Basic, Glad, Sad };
// Null for an unknown character id.
std::shared_ptr<Sprite> Draw(const std::string& id, Mood mood, const std::string& path);
// "Characters/{ID}/{basic|glad|sad}" to a picture; null when unknown.
std::shared_ptr<Sprite> FromPath(const std::string& path);
}  // namespace CharacterArt
