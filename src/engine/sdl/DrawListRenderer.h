#pragma once
// Draws an engine draw list with an SDL_Renderer: the window's renderer or a
// software renderer over a surface (off-screen pictures).
//
// The common case is made cheap, because it is most of every frame:
//   - sprites drawn upright or in quarter turns are resampled once to the
//     pixel size they are drawn at (and turned), so drawing them is a plain
//     copy; text lines are rendered with SDL2_ttf at their pixel size;
//   - with a window's (GPU) renderer those pictures share atlas pages,
//     whose white corner also serves plain rectangles, and every quad goes
//     into one vertex batch per texture, blend mode and clip, sent with
//     SDL_RenderGeometry: a screen is one batch per clip rectangle;
//   - drawing into a surface (off-screen pictures), fills and those copies
//     are written straight into the surface's pixels, with the software
//     renderer's own blend arithmetic (its per-call cost is far above the
//     pixels' for the small rectangles of a screen);
//   - whatever an opaque rectangle over the whole picture hides is skipped,
//     and that rectangle becomes the clear colour;
//   - sprites turned by other angles, partial fills and nine-slices take the
//     general path (triangles, or SDL's rotated copy).
// Textures made for one size (text lines, resampled sprites) and whole-sprite
// uploads live in one cache bounded in bytes, least recently used first out;
// a change of the canvas scale (a window resize) empties the sized part.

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
  // 48 MB of textures: a screen's text and art many times over.
  static constexpr std::size_t DefaultCacheBytes = 48u << 20;

  explicit DrawListRenderer(SDL_Renderer* renderer);
  // A software renderer over `target` (a 32-bit RGBA8888 surface, or its
  // pixels are left to the renderer alone).
  DrawListRenderer(SDL_Renderer* renderer, SDL_Surface* target);
  ~DrawListRenderer();
  DrawListRenderer(const DrawListRenderer&) = delete;
  DrawListRenderer& operator=(const DrawListRenderer&) = delete;

  // Draws `list` into the mapped area; the area is first filled with
  // `background` (pass a clear colour to keep transparency).
  void Draw(const DrawList& list, const CanvasMapping& mapping, Color background);

  // A sprite whose drawn size changes from frame to frame (a scale tween)
  // is drawn by the general path instead of being resampled every frame;
  // when that happened the last frame is worth drawing once more, after the
  // size settled, to get the resampled picture.
  bool WantsAnotherFrame() const { return wantsAnotherFrame_; }

  // Cache bound in bytes of texture pixels (4 per pixel).
  void SetCacheBudget(std::size_t bytes) { budget_ = bytes; }
  std::size_t CacheBudget() const { return budget_; }
  std::size_t CachedBytes() const { return bytes_; }
  std::size_t CachedTextLines() const { return texts_.size(); }
  std::size_t CachedSprites() const { return sprites_.size(); }
  std::size_t CachedSizedSprites() const { return sized_.size(); }
  std::size_t AtlasPages() const { return pages_.size(); }
  // Vertex batches sent in the last Draw (GPU renderers).
  std::size_t LastBatches() const { return lastBatches_; }
  std::size_t AtlasPageResets() const { return pageResets_; }
  // Frees every cached texture.
  void ClearCaches();
  // Whether quads are batched into vertex lists (GPU renderers) or drawn as
  // copies and fills (the software renderer).
  bool Batching() const { return batching_; }
  bool WritesPixels() const { return target_ != nullptr; }

 private:
  struct SpriteEntry {
    std::weak_ptr<void> owner;
    SDL_Texture* texture = nullptr;
    std::size_t bytes = 0;
    std::uint64_t lastUsed = 0;
  };
  // Text lines and resampled sprites: a texture, or (writing pixels) the
  // line's coverage and the sprite's pixels.
  struct TextEntry {
    SDL_Texture* texture = nullptr;
    std::vector<std::uint8_t> coverage;
    int width = 0, height = 0;
    SDL_Rect ink{0, 0, 0, 0};  // the part with any coverage
    std::uint64_t lastUsed = 0;
    std::size_t bytes = 0;
    int page = -1;  // atlas page holding it (GPU), or -1
    SDL_Rect place{0, 0, 0, 0};
  };
  struct SizedKey {
    const Sprite* sprite;
    int width, height, turns;
    bool operator==(const SizedKey&) const = default;
  };
  struct SizedKeyHash {
    std::size_t operator()(const SizedKey& k) const;
  };
  struct SizedEntry {
    std::weak_ptr<void> owner;
    SDL_Texture* texture = nullptr;
    std::vector<std::uint32_t> pixels;
    SDL_Rect ink{0, 0, 0, 0};  // the part that is not transparent
    std::uint64_t lastUsed = 0;
    std::size_t bytes = 0;
    int page = -1;
    SDL_Rect place{0, 0, 0, 0};
  };
  // What a copy draws: a texture, or pixels (RGBA) or coverage (white) to
  // write into the target.
  struct Picture {
    SDL_Texture* texture = nullptr;
    const std::uint32_t* pixels = nullptr;
    const std::uint8_t* coverage = nullptr;
    int width = 0, height = 0;
    // Only this part is drawn: the rest is transparent, and a GPU would
    // blend it for nothing.
    SDL_Rect ink{0, 0, 0, 0};
    // Where the picture lies in `texture` (an atlas page) and that
    // texture's size; zero sizes: the whole texture is the picture.
    SDL_Rect place{0, 0, 0, 0};
    int textureWidth = 0, textureHeight = 0;
  };
  // GPU pictures share a few large textures, so that a screen's text, art
  // and plain rectangles go out in one batch. Shelves of rows; a full set of
  // pages gives up the one used longest ago (its pictures are made again).
  struct AtlasPage {
    SDL_Texture* texture = nullptr;
    int cursorX = 0, shelfY = 0, shelfHeight = 0;
    std::uint64_t lastUsed = 0;
  };
  static constexpr int AtlasSize = 1024;
  static constexpr std::size_t MaxAtlasPages = 4;
  struct SizeChange {
    std::uint64_t frame = 0;
    int width = 0, height = 0, turns = 0;
  };
  // Four corners in target pixels (bottom-left, bottom-right, top-right,
  // top-left of the local rectangle) with their texture coordinates.
  struct Quad {
    SDL_FPoint p[4];
    SDL_FPoint uv[4];
  };

  void DrawImage(const DrawCommand& cmd, const CanvasMapping& m);
  void DrawText(const DrawCommand& cmd, const CanvasMapping& m);
  void SetClip(const DrawCommand& cmd, const CanvasMapping& m);
  // Upright or quarter-turned, unskewed, not mirrored: the number of
  // quarter turns (0..3), else -1.
  static int QuarterTurns(const Matrix2D& t);
  // A sprite at `width` x `height` target pixels, turned `turns` quarter
  // turns counterclockwise; null when the general path should draw it.
  const SizedEntry* SizedSprite(const Sprite& sprite, int width, int height, int turns);
  SDL_Texture* SpriteTexture(const Sprite& sprite);
  SDL_Texture* White();
  const TextEntry* TextTexture(const std::string& text, int pixelSize);
  // An exact copy of a picture (its own size) with its top-left at `x`, `y`.
  void CopyExact(const Picture& picture, int x, int y, SDL_Color c);
  void FillAligned(const SDL_FRect& r, SDL_Color c);
  void FillBackground(const SDL_Rect& area, SDL_Color c);
  void AddQuad(SDL_Texture* tex, const Quad& q, SDL_Color c, SDL_BlendMode blend = SDL_BLENDMODE_BLEND);
  void AddTriangles(SDL_Texture* tex, const SDL_Vertex* v, int count, const int* indices, int indexCount,
                    SDL_BlendMode blend = SDL_BLENDMODE_BLEND);
  void Flush();
  // Before the renderer draws (general path) and before pixels are written.
  void RendererWillDraw() { rendererPending_ = true; }
  void PixelsWillChange();
  // The index of the first command that is not hidden under an opaque
  // rectangle covering the whole mapped area, and that rectangle's colour.
  static std::size_t FirstVisible(const DrawList& list, const CanvasMapping& m, Color& background);
  // The general path: a polygon of the rectangle's unit square (x right,
  // y up), fan-triangulated from its first point.
  void DrawUnitPolygon(const DrawCommand& cmd, const CanvasMapping& m, SDL_Texture* tex,
                       const std::vector<Vec2>& polygon);
  bool DrawQuadSoftware(const DrawCommand& cmd, const CanvasMapping& m, SDL_Texture* tex);
  void Evict();
  void DropSized();
  // A place for a width x height picture in an atlas page (page index, or
  // -1 when it does not fit a page), filled with `rgba` (width per row).
  int AtlasPut(int width, int height, const std::uint32_t* rgba, SDL_Rect& place);
  void ResetPage(int page);
  bool AddPage();
  void DestroyAtlas();
  void Account(std::ptrdiff_t delta) { bytes_ = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(bytes_) + delta); }

  SDL_Renderer* renderer_;
  SDL_Surface* target_ = nullptr;
  bool batching_ = false;
  bool rendererPending_ = false;
  SDL_Texture* white_ = nullptr;
  std::unordered_map<const Sprite*, SpriteEntry> sprites_;
  std::unordered_map<std::string, TextEntry> texts_;
  std::unordered_map<SizedKey, SizedEntry, SizedKeyHash> sized_;
  std::unordered_map<const Sprite*, SizeChange> sizeChanges_;
  std::vector<AtlasPage> pages_;
  std::size_t pageResets_ = 0;
  std::size_t batches_ = 0, lastBatches_ = 0;
  std::size_t bytes_ = 0;
  std::size_t budget_ = DefaultCacheBytes;
  std::uint64_t frame_ = 0;
  float lastScale_ = 0;
  bool wantsAnotherFrame_ = false;
  SDL_Rect currentClip_{0, 0, 0, 0};
  // The open batch.
  SDL_Texture* batchTexture_ = nullptr;
  SDL_BlendMode batchBlend_ = SDL_BLENDMODE_BLEND;
  std::vector<SDL_Vertex> batchVertices_;
  std::vector<int> batchIndices_;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
};

// The filled part of a unit square for the engine's fill methods, as a
// polygon (unit square coordinates, y up); empty when nothing is filled.
std::vector<Vec2> FillPolygon(FillMethod method, float amount, int origin, bool clockwise);

// `src` (width x height, 0xRRGGBBAA, top row first) resampled to
// outWidth x outHeight by area averaging (alpha-weighted, so transparent
// pixels do not darken edges), then turned `turns` quarter turns
// counterclockwise; the result's size is outWidth x outHeight, or swapped
// for odd turns.
std::vector<std::uint32_t> ResampleSprite(const std::uint32_t* src, int width, int height, int outWidth,
                                          int outHeight, int turns);
