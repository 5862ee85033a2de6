#pragma once
// Sprites and sound clips by path ("Characters/Amber/glad",
// "Pieces/Piece5FA", clip names). Providers are registered for a path
// prefix; the longest matching prefix wins and its result is cached.
//
//   Resources::RegisterSpriteProvider("Pieces/", [](const std::string& path) {
//     return MakePieceSprite(path);   // nullptr when it does not know it
//   });
//   auto sprite = Resources::LoadSprite("Pieces/Piece5FA");

#include <functional>
#include <memory>
#include <string>

#include "engine/Sprite.h"

class Resources {
 public:
  using SpriteProvider = std::function<std::shared_ptr<const Sprite>(const std::string& path)>;
  using ClipProvider = std::function<std::shared_ptr<const AudioClip>(const std::string& name)>;

  static void RegisterSpriteProvider(const std::string& prefix, SpriteProvider provider);
  static void RegisterClipProvider(const std::string& prefix, ClipProvider provider);
  // Registers one ready-made sprite or clip under its exact path.
  static void AddSprite(const std::string& path, std::shared_ptr<const Sprite> sprite);
  static void AddClip(const std::string& name, std::shared_ptr<const AudioClip> clip);

  // nullptr when no provider knows the path.
  static std::shared_ptr<const Sprite> LoadSprite(const std::string& path);
  static std::shared_ptr<const AudioClip> LoadClip(const std::string& name);

  static void ClearCache();
  static void ResetForTests();
};
