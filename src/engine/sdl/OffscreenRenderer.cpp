/*
 * Draws a draw list into a temporary SDL surface and copies the result into a plain pixel array.
 * RenderNode() gets the list from the running engine and chooses the canvas area, and Render()
 * maps that area onto the whole picture. Surface, renderer and drawer live for one call, so
 * nothing is cached between pictures. `out` is written only after drawing, so a call that returns
 * false leaves it as it was.
 */
#include "engine/sdl/OffscreenRenderer.h"

#include <SDL.h>

#include <algorithm>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/sdl/DrawListRenderer.h"

bool OffscreenRenderer::Render(const DrawList& list, const Rect& area, int width, int height, RgbaPicture& out,
                               Color background) {
  // Pictures beyond 8192 pixels a side are a caller's mistake, not a picture.
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
    Debug::LogError("offscreen: picture size " + std::to_string(width) + " x " + std::to_string(height) +
                    " is out of range");
    return false;
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA8888);
  if (!surface) {
    Debug::LogError(std::string("offscreen: no surface: ") + SDL_GetError());
    return false;
  }
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  if (!renderer) {
    Debug::LogError(std::string("offscreen: no software renderer: ") + SDL_GetError());
    SDL_FreeSurface(surface);
    return false;
  }
  {
    // This scope ends the drawer before the renderer is destroyed, because its textures belong to
    // that renderer.
    DrawListRenderer drawer(renderer, surface);
    CanvasMapping mapping;
    mapping.canvasArea = area;
    mapping.pixels = {0, 0, width, height};
    drawer.Draw(list, mapping, background);
    // SDL may queue drawing commands; presenting carries them out, so the surface is complete
    // before its pixels are read.
    SDL_RenderPresent(renderer);
  }
  SDL_DestroyRenderer(renderer);
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<std::size_t>(width) * height);
  SDL_LockSurface(surface);
  for (int y = 0; y < height; ++y) {
    // Rows are copied one at a time because pitch counts bytes and may be larger than width * 4.
    // RGBA8888 is a packed format, so each 32-bit value already reads 0xRRGGBBAA.
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(surface->pixels) + y * surface->pitch);
    std::copy(row, row + width, out.pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
  }
  SDL_UnlockSurface(surface);
  SDL_FreeSurface(surface);
  return true;
}

// All four corners are transformed, so a turned node gets the upright box around it: 100 x 50
// after a quarter turn gives 50 x 100.
Rect OffscreenRenderer::CanvasBounds(const Node* node) {
  Rect r = node->GetRect();
  Vec2 corners[] = {{r.x, r.y}, {r.xMax(), r.y}, {r.xMax(), r.yMax()}, {r.x, r.yMax()}};
  Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  for (Vec2 c : corners) {
    Vec2 p = node->LocalToWorld(c);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool OffscreenRenderer::RenderNode(const Node* node, int width, int height, RgbaPicture& out) {
  Engine* engine = Engine::Current();
  if (!engine) {
    Debug::LogError("offscreen: no running engine");
    return false;
  }
  DrawList list = engine->BuildDrawList(node);
  bool whole = node == nullptr || node == engine->Root();
  Vec2 canvas = engine->CanvasSize();
  // The canvas origin lies at its centre: a canvas 1000 wide runs from -500 to 500.
  Rect area = whole ? Rect{-canvas.x / 2, -canvas.y / 2, canvas.x, canvas.y} : CanvasBounds(node);
  if (area.width <= 0 || area.height <= 0) {
    Debug::LogError("offscreen: node '" + node->Name() + "' has no area to render");
    return false;
  }
  // A subtree gets a transparent background; the whole canvas keeps the list's own clear colour.
  return Render(list, area, width, height, out, whole ? list.clearColor : Color::Clear());
}

bool RenderToPng(const Node* node, int width, int height, const std::string& path) {
  RgbaPicture picture;
  if (!OffscreenRenderer::RenderNode(node, width, height, picture)) return false;
  return PngFile::Write(path, picture);
}
