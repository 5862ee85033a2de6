/*
 * Serves sprites and sound clips from two separate stores that share one lookup routine. A load
 * tries the ready-made entries first, then earlier results, and finally the provider registered
 * for the longest matching prefix. The stores are file-level globals, so registrations made
 * anywhere affect later loads everywhere.
 */
#include "engine/Resources.h"

#include <map>

namespace {
template <typename T>
struct Store {
  std::map<std::string, std::function<std::shared_ptr<const T>(const std::string&)>> providers;
  std::map<std::string, std::shared_ptr<const T>> fixed, cache;

  std::shared_ptr<const T> Load(const std::string& path) {
    if (auto it = fixed.find(path); it != fixed.end()) return it->second;
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    const std::function<std::shared_ptr<const T>(const std::string&)>* best = nullptr;
    std::size_t bestLength = 0;
    for (auto& [prefix, provider] : providers) {
      // With "Pieces/" and "Pieces/Piece5" registered, "Pieces/Piece5FA" matches both, and length
      // 13 beats 7.
      if (path.compare(0, prefix.size(), prefix) == 0 && (best == nullptr || prefix.size() >= bestLength)) {
        best = &provider;
        bestLength = prefix.size();
      }
    }
    // Shorter prefixes are no fallback: if the chosen provider returns null, so does the load.
    if (!best) return nullptr;
    auto result = (*best)(path);
    // A null result is not stored, so the next load asks the provider again.
    if (result) cache[path] = result;
    return result;
  }
};
Store<Sprite> g_sprites;
Store<AudioClip> g_clips;
}  // namespace

void Resources::RegisterSpriteProvider(const std::string& prefix, SpriteProvider provider) {
  g_sprites.providers[prefix] = std::move(provider);
}
void Resources::RegisterClipProvider(const std::string& prefix, ClipProvider provider) {
  g_clips.providers[prefix] = std::move(provider);
}
void Resources::AddSprite(const std::string& path, std::shared_ptr<const Sprite> sprite) {
  g_sprites.fixed[path] = std::move(sprite);
}
void Resources::AddClip(const std::string& name, std::shared_ptr<const AudioClip> clip) {
  g_clips.fixed[name] = std::move(clip);
}
std::shared_ptr<const Sprite> Resources::LoadSprite(const std::string& path) { return g_sprites.Load(path); }
std::shared_ptr<const AudioClip> Resources::LoadClip(const std::string& name) { return g_clips.Load(name); }
// Ready-made entries and providers stay, and callers keep the objects they hold.
void Resources::ClearCache() {
  g_sprites.cache.clear();
  g_clips.cache.clear();
}
void Resources::ResetForTests() {
  g_sprites = {};
  g_clips = {};
}
