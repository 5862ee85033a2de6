#pragma once
// Draws an engine draw list with an SDL_Renderer: the window's renderer or a
// software renderer over a surface (off-screen pictures). Rectangles go out
// as transformed quads (rotation and scale included), partial fills as
// polygons, nine-slice sprites as nine quads, text lines as cached textures
// rendered with SDL2_ttf. Each renderer keeps its own uploads.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Sprite.h"

// Which part of the canvas lands where in the target, in pixels.
struct CanvasMapping {
  Rect canvasArea;       // canvas units (y up)
  SDL_Rect pixels{0, 0, 0, 0};  // target pixels (y down)

  float ScaleX() const { return canvasArea.width > 0 ? pixels.w / canvasArea.width : 1; }
  float ScaleY() const { return canvasArea.height > 0 ? pixels.h / canvasArea.height : 1; }
  SDL_FPoint ToPixels(Vec2 canvas) const {
    return {pixels.x + (canvas.x - canvasArea.x) * ScaleX(), pixels.y + (canvasArea.yMax() - canvas.y) * ScaleY()};
  }
  // The whole canvas of `list` fitted into `target`, centred, aspect kept.
  static CanvasMapping Letterbox(Vec2 canvasSize, int targetWidth, int targetHeight);
};

class DrawListRenderer {
 public:
  explicit DrawListRenderer(SDL_Renderer* renderer);
  ~DrawListRenderer();
  DrawListRenderer(const DrawListRenderer&) = delete;
  DrawListRenderer& operator=(const DrawListRenderer&) = delete;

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

// The filled part of a unit square for the engine's fill methods, as a
// polygon (unit square coordinates, y up); empty when nothing is filled.
std::vector<Vec2> FillPolygon(FillMethod method, float amount, int origin, bool clockwise);
