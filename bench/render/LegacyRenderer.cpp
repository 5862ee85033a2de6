/*
 * Paints a list of draw commands into a pixel rectangle with SDL, in list order. A command is
 * clipped, then turned into a texture and a polygon in the rectangle's unit square; the whole
 * square is tried as a plain copy or fill first, and triangles are the fallback. Sprite and text
 * textures are cached across frames, and a frame counter tells which text lines have gone stale.
 * The textures belong to the SDL renderer passed in, so this object must be destroyed before that
 * renderer.
 */
#include "LegacyRenderer.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/sdl/FontLibrary.h"

namespace {
constexpr float kPi = 3.14159265358979f;

// Clamping comes first because a cast to Uint8 would wrap: 1.2 * 255 = 306 would become 50.
// Rounding takes 0.5 to 128.
SDL_Color ToSdl(Color c) {
  auto ch = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

}  // namespace

LegacyDrawListRenderer::LegacyDrawListRenderer(SDL_Renderer* renderer) : renderer_(renderer) {}

LegacyDrawListRenderer::~LegacyDrawListRenderer() {
  if (white_) SDL_DestroyTexture(white_);
  for (auto& [s, e] : sprites_) SDL_DestroyTexture(e.texture);
  for (auto& [k, e] : texts_) SDL_DestroyTexture(e.texture);
}

void LegacyDrawListRenderer::Draw(const DrawList& list, const CanvasMapping& m, Color background) {
  ++frame_;
  // Blending is off for the background so that its alpha replaces the old pixels instead of mixing
  // with them.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_Color bg = ToSdl(background);
  SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, bg.a);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_RenderFillRect(renderer_, &m.pixels);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  // A negative size matches no real clip, so the first SetClip of the frame reaches SDL, whose own
  // clip was just removed.
  currentClip_ = {0, 0, -1, -1};
  for (const DrawCommand& cmd : list.commands) {
    if (cmd.color.a <= 0.0f) continue;
    SetClip(cmd, m);
    // An empty clip is recorded but never handed to SDL, so the command has to be skipped here or
    // it would draw under the previous clip.
    if (currentClip_.w <= 0 || currentClip_.h <= 0) continue;
    if (cmd.kind == DrawCommand::Kind::TextLine)
      DrawText(cmd, m);
    else
      DrawImage(cmd, m);
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  EvictText();
}

void LegacyDrawListRenderer::SetClip(const DrawCommand& cmd, const CanvasMapping& m) {
  SDL_Rect r = m.pixels;
  if (cmd.hasClip) {
    // Canvas y points up and pixel y down, so the clip's top left corner is (x, yMax). Edges round
    // outwards to keep partly covered pixels: 10.4 to 20.2 becomes start 10, width 11.
    SDL_FPoint a = m.ToPixels({cmd.clip.x, cmd.clip.yMax()});
    SDL_FPoint b = m.ToPixels({cmd.clip.xMax(), cmd.clip.y});
    SDL_Rect c{static_cast<int>(std::floor(a.x)), static_cast<int>(std::floor(a.y)), 0, 0};
    c.w = static_cast<int>(std::ceil(b.x)) - c.x;
    c.h = static_cast<int>(std::ceil(b.y)) - c.y;
    if (!SDL_IntersectRect(&r, &c, &r)) r = {0, 0, 0, 0};
  }
  if (r.x == currentClip_.x && r.y == currentClip_.y && r.w == currentClip_.w && r.h == currentClip_.h) return;
  currentClip_ = r;
  if (r.w > 0 && r.h > 0) SDL_RenderSetClipRect(renderer_, &r);
}

bool LegacyDrawListRenderer::DrawQuadFast(const DrawCommand& cmd, const CanvasMapping& m, SDL_Texture* tex) {
  // Rectangles that stay rectangles (rotation and uniform-sign scale, no
  // skew) go through the renderer's copy and fill paths, which are far
  // cheaper than triangles in the software renderer.
  const Matrix2D& t = cmd.transform;
  // sx and sy are the lengths of the transformed x and y axes. Their dot product is compared
  // relative to sx * sy, so the skew test doesn't depend on scale; a negative determinant means
  // mirroring. Returning false sends the caller to triangles.
  float sx = std::sqrt(t.a * t.a + t.b * t.b), sy = std::sqrt(t.c * t.c + t.d * t.d);
  if (sx < 1e-6f || sy < 1e-6f || std::fabs(t.a * t.c + t.b * t.d) > 1e-4f * sx * sy || t.Determinant() < 0) return false;
  const Rect& r = cmd.rect;
  float w = r.width * sx * m.ScaleX(), h = r.height * sy * m.ScaleY();
  SDL_FPoint centre = m.ToPixels(t.Apply(r.Center()));
  float degrees = std::atan2(t.b, t.a) * 180 / kPi;
  // The rectangle is built unrotated around the transformed centre, because SDL_RenderCopyExF with
  // a null pivot turns it about its middle.
  SDL_FRect dst{centre.x - w / 2, centre.y - h / 2, w, h};
  SDL_Color c = ToSdl(cmd.color);
  bool straight = std::fabs(std::remainder(degrees, 360.0f)) < 0.01f;
  if (!tex && straight) {
    // An opaque fill needs no blending. Blend mode is restored afterwards because untextured
    // triangles use the renderer's draw blend mode.
    SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRectF(renderer_, &dst);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    return true;
  }
  if (!tex) {
    // SDL's fill cannot rotate, so a turned plain rectangle is one white pixel stretched and
    // tinted. It is created on first need and kept.
    if (!white_) {
      white_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
      if (!white_) return false;
      Uint32 px = 0xFFFFFFFFu;
      SDL_UpdateTexture(white_, nullptr, &px, 4);
      SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
    }
    tex = white_;
  }
  // Tint and alpha stay on the texture between calls, and commands can share a texture, so both
  // are set before each copy.
  SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(tex, c.a);
  if (straight) {
    // Text lines are rendered at their drawn size: snapped to whole pixels
    // they are plain copies, which are crisp and cheap.
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    if (std::fabs(dst.w - tw) < 1 && std::fabs(dst.h - th) < 1) {
      SDL_Rect exact{static_cast<int>(std::lround(dst.x)), static_cast<int>(std::lround(dst.y)), tw, th};
      SDL_RenderCopy(renderer_, tex, nullptr, &exact);
    } else {
      SDL_RenderCopyF(renderer_, tex, nullptr, &dst);
    }
  }
  else
    SDL_RenderCopyExF(renderer_, tex, nullptr, &dst, -degrees, nullptr, SDL_FLIP_NONE);
  return true;
}

void LegacyDrawListRenderer::DrawUnitPolygon(const DrawCommand& cmd, const CanvasMapping& m, SDL_Texture* tex,
                                       const std::vector<Vec2>& poly) {
  if (poly.size() < 3) return;
  // Only the exact corner list that DrawImage and DrawText pass takes the shortcut; a partial
  // fill, or a false from DrawQuadFast, continues below.
  if (poly.size() == 4 && poly[0] == Vec2{0, 0} && poly[1] == Vec2{1, 0} && poly[2] == Vec2{1, 1} &&
      poly[3] == Vec2{0, 1} && DrawQuadFast(cmd, m, tex))
    return;
  const Rect& r = cmd.rect;
  SDL_Color color = ToSdl(cmd.color);
  vertices_.clear();
  indices_.clear();
  for (Vec2 p : poly) {
    Vec2 local{r.x + p.x * r.width, r.y + p.y * r.height};
    SDL_Vertex v;
    v.position = m.ToPixels(cmd.transform.Apply(local));
    v.color = color;
    // Texture rows run downwards, so p.y = 1, the top of the rectangle, samples v = 0.
    v.tex_coord = {p.x, 1 - p.y};
    vertices_.push_back(v);
  }
  // Five points give (0,1,2), (0,2,3), (0,3,4), which covers the shape only if all of it is
  // visible from point 0.
  for (int i = 1; i + 1 < static_cast<int>(poly.size()); ++i) indices_.insert(indices_.end(), {0, i, i + 1});
  SDL_RenderGeometry(renderer_, tex, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                     static_cast<int>(indices_.size()));
}

void LegacyDrawListRenderer::DrawImage(const DrawCommand& cmd, const CanvasMapping& m) {
  // A null texture, from no sprite or an unusable one, draws the rectangle in plain colour.
  SDL_Texture* tex = cmd.sprite ? SpriteTexture(*cmd.sprite) : nullptr;
  if (cmd.filled) {
    DrawUnitPolygon(cmd, m, tex, FillPolygon(cmd.fillMethod, cmd.fillAmount, cmd.fillOrigin, cmd.fillClockwise));
    return;
  }
  const Sprite* s = cmd.sprite;
  bool sliced = cmd.sliced && s && s->width > 0 && s->height > 0 &&
                (s->borderLeft > 0 || s->borderRight > 0 || s->borderTop > 0 || s->borderBottom > 0);
  if (!sliced) {
    DrawUnitPolygon(cmd, m, tex, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    return;
  }
  // Nine-slice: borders keep their size (one sprite pixel = one canvas
  // unit), shrunk evenly when the rectangle is smaller than both borders.
  const Rect& r = cmd.rect;
  // Borders of 20 + 20 in a width of 30 give 0.75, so each becomes 15 and the middle column
  // vanishes. The 1e-3 floor avoids dividing by zero when one axis has no borders.
  float fx = std::min(1.0f, r.width / std::max(1e-3f, s->borderLeft + s->borderRight));
  float fy = std::min(1.0f, r.height / std::max(1e-3f, s->borderBottom + s->borderTop));
  float xs[4] = {r.x, r.x + s->borderLeft * fx, r.xMax() - s->borderRight * fx, r.xMax()};
  float ys[4] = {r.y, r.y + s->borderBottom * fy, r.yMax() - s->borderTop * fy, r.yMax()};
  // Texture cuts stay at the sprite's true borders even when the drawn ones shrink: border 16 of
  // width 64 cuts at 0.25. vs falls from 1 to 0 because ys climbs from the bottom.
  float us[4] = {0, s->borderLeft / s->width, 1 - s->borderRight / s->width, 1};
  float vs[4] = {1, 1 - s->borderBottom / s->height, s->borderTop / s->height, 0};
  SDL_Color color = ToSdl(cmd.color);
  vertices_.clear();
  indices_.clear();
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      SDL_Vertex v;
      v.position = m.ToPixels(cmd.transform.Apply({xs[i], ys[j]}));
      v.color = color;
      v.tex_coord = {us[i], vs[j]};
      vertices_.push_back(v);
    }
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      // Vertices lie in rows of four, so a + 4 is the point above a. Cell j = 1, i = 2 starts at 6
      // and gives 6,7,11 and 6,11,10.
      int a = j * 4 + i;
      indices_.insert(indices_.end(), {a, a + 1, a + 5, a, a + 5, a + 4});
    }
  SDL_RenderGeometry(renderer_, tex, vertices_.data(), 16, indices_.data(), static_cast<int>(indices_.size()));
}

void LegacyDrawListRenderer::DrawText(const DrawCommand& cmd, const CanvasMapping& m) {
  if (cmd.text.empty() || cmd.fontSize <= 0) return;
  const Matrix2D& t = cmd.transform;
  float sx = std::sqrt(t.a * t.a + t.b * t.b), sy = std::sqrt(t.c * t.c + t.d * t.d);
  float pixelsPerUnitY = m.ScaleY() * sy;
  if (pixelsPerUnitY <= 1e-4f || sx <= 1e-6f) return;
  // Sizes round to whole pixels so that a line is rendered once per size.
  int pixelSize = static_cast<int>(std::lround(cmd.fontSize * pixelsPerUnitY));
  if (pixelSize < 2) return;
  const TextEntry* e = TextTexture(cmd.text, pixelSize);
  if (!e) return;
  // Converts the texture's pixel size back to local units, so the transform brings it out at that
  // size again: 30 pixels at 0.5 pixels per unit is 60 units high.
  float w = e->width / pixelsPerUnitY, h = e->height / pixelsPerUnitY;
  const Rect& r = cmd.rect;
  // The alignment's remainder by 3 picks left, centre or right; a command without a node or Text
  // component stays left. Vertically the line is always centred.
  int column = 0;
  if (cmd.node)
    if (const Text* text = cmd.node->GetComponent<Text>()) column = static_cast<int>(text->alignment) % 3;
  float x = column == 0 ? r.x : column == 1 ? r.Center().x - w / 2 : r.xMax() - w;
  float y = r.Center().y - h / 2;
  DrawCommand quad = cmd;
  quad.rect = {x, y, w, h};
  DrawUnitPolygon(quad, m, e->texture, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
}

SDL_Texture* LegacyDrawListRenderer::SpriteTexture(const Sprite& sprite) {
  // SDL_UpdateTexture reads width * height pixels, so a shorter buffer is refused. The cast makes
  // the product size_t, not int.
  if (sprite.pixels.empty() || sprite.width <= 0 || sprite.height <= 0 ||
      sprite.pixels.size() < static_cast<std::size_t>(sprite.width) * sprite.height)
    return nullptr;
  // The sprite's token tells a live sprite from a new one at the same address.
  if (!sprite.backendCache) sprite.backendCache = std::make_shared<char>(0);
  auto it = sprites_.find(&sprite);
  if (it != sprites_.end()) {
    // The weak pointer of a dead sprite locks to null, which never equals the fresh token, so its
    // texture is replaced.
    if (it->second.owner.lock() == sprite.backendCache) return it->second.texture;
    SDL_DestroyTexture(it->second.texture);
    sprites_.erase(it);
  }
  SDL_Texture* tex =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_STATIC, sprite.width, sprite.height);
  if (!tex) return nullptr;
  SDL_UpdateTexture(tex, nullptr, sprite.pixels.data(), sprite.width * 4);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  sprites_[&sprite] = {sprite.backendCache, tex};
  // Textures of dead sprites are swept when an insert brings the count to a multiple of 64. The
  // new entry survives, since its sprite holds the token.
  if (sprites_.size() % 64 == 0) {
    for (auto i = sprites_.begin(); i != sprites_.end();) {
      if (i->second.owner.expired()) {
        SDL_DestroyTexture(i->second.texture);
        i = sprites_.erase(i);
      } else {
        ++i;
      }
    }
  }
  return tex;
}

const LegacyDrawListRenderer::TextEntry* LegacyDrawListRenderer::TextTexture(const std::string& text, int pixelSize) {
  std::string key = std::to_string(pixelSize);
  // The separator keeps size and text apart: size 12 with "3" and size 1 with "23" would otherwise
  // share a key.
  key += '\x1f';
  key += text;
  auto it = texts_.find(key);
  if (it != texts_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  TTF_Font* font = FontLibrary::Shared().At(pixelSize);
  if (!font) return nullptr;
  // Rendered in white so that one cached line serves any colour through tinting.
  SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!surface) return nullptr;
  SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, surface);
  TextEntry e{tex, surface->w, surface->h, frame_};
  SDL_FreeSurface(surface);
  if (!tex) return nullptr;
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  // Later inserts leave this pointer valid, but erasing the entry does not, which is why Draw
  // evicts after its command loop.
  return &texts_.emplace(std::move(key), e).first->second;
}

void LegacyDrawListRenderer::EvictText() {
  // Lines unused for a few seconds go once the cache grows large (timers
  // and scores make a new line every second).
  if (texts_.size() < 512) return;
  for (auto it = texts_.begin(); it != texts_.end();) {
    // Age counts Draw calls, not time. Lines used within the last 120 stay, even if the cache
    // remains above 512.
    if (frame_ - it->second.lastUsed > 120) {
      SDL_DestroyTexture(it->second.texture);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
}
