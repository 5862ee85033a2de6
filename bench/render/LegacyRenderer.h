#pragma once
// The draw-list renderer as it was before sprites were cached at their drawn
// size and window draws were batched: one SDL call per command, sprites
// scaled (and turned) by SDL on every frame. Kept only so that render_bench
// prints the old and the new cost side by side and compares their pictures.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Sprite.h"
#include "engine/sdl/DrawListRenderer.h"

class LegacyDrawListRenderer {
 public:
  explicit LegacyDrawListRenderer(SDL_Renderer* renderer);
  ~LegacyDrawListRenderer();
  LegacyDrawListRenderer(const LegacyDrawListRenderer&) = delete;
  LegacyDrawListRenderer& operator=(const LegacyDrawListRenderer&) = delete;

  // Draws `list` into the mapped area; the area is first filled with
  // `background` (pass a clear colour to keep transparency).
  void Draw(const DrawList& list, const CanvasMapping& mapping, Color background);

  std::size_t CachedTextLines() const { return texts_.size(); }
  std::size_t CachedSprites() const { return sprites_.size(); }

 private:
  struct SpriteEntry {
    std::weak_ptr<void> owner;
    SDL_Texture* texture = nullptr;
  };
  struct TextEntry {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    std::uint64_t lastUsed = 0;
  };

  void DrawImage(const DrawCommand& cmd, const CanvasMapping& m);
  void DrawText(const DrawCommand& cmd, const CanvasMapping& m);
  void SetClip(const DrawCommand& cmd, const CanvasMapping& m);
  SDL_Texture* SpriteTexture(const Sprite& sprite);
  const TextEntry* TextTexture(const std::string& text, int pixelSize);
  void EvictText();
  // Polygon in the rectangle's unit square (x right, y up), fan-triangulated
  // from its first point.
  bool DrawQuadFast(const DrawCommand& cmd, const CanvasMapping& m, SDL_Texture* tex);
  void DrawUnitPolygon(const DrawCommand& cmd, const CanvasMapping& m, SDL_Texture* tex,
                       const std::vector<Vec2>& polygon);

  SDL_Renderer* renderer_;
  SDL_Texture* white_ = nullptr;
  std::unordered_map<const Sprite*, SpriteEntry> sprites_;
  std::unordered_map<std::string, TextEntry> texts_;
  std::uint64_t frame_ = 0;
  SDL_Rect currentClip_{0, 0, 0, 0};
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
};

