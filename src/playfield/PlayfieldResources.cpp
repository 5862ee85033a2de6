/*
 * Fetches sprites through a replaceable function; with none installed, every lookup gives null.
 */
#include "playfield/PlayfieldResources.h"

#include "engine/Sprite.h"

PlayfieldResources::SpriteSource PlayfieldResources::spriteSource;

std::shared_ptr<const Sprite> PlayfieldResources::LoadSprite(const std::string& path) {
  return spriteSource ? spriteSource(path) : nullptr;
}
