/*
 * Turns a draw list in canvas units into pixels, through an SDL renderer or by writing into a
 * software surface. Draw() starts after the last opaque cover, then sets the clip and sends each
 * remaining command to the image or text path. With batching, triangles pile up until the texture,
 * blend mode or clip changes and Flush() sends them; otherwise pixels are written by hand or
 * single SDL calls are made. Resampled sprites and text lines are cached, in shared atlas pages
 * when batching, and Evict() trims the caches once the frame is drawn.
 */
#include "engine/sdl/DrawListRenderer.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/sdl/FontLibrary.h"

namespace {
constexpr float kPi = 3.14159265358979f;

SDL_Color ToSdl(Color c) {
  // Clamped before scaling, since a value outside 0..1 would wrap in a byte. 0.5 gives
  // lround(127.5) = 128.
  auto ch = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

// Where a ray from `p` (inside or on the unit square) at `degrees` leaves it.
Vec2 RayToSquare(Vec2 p, float degrees) {
  float rad = degrees * kPi / 180;
  float dx = std::cos(rad), dy = std::sin(rad);
  // Ends as the distance to the nearest side ahead; a direction component below 1e-6 counts as
  // parallel to its sides and is left out. From (0, 0) at 45 degrees both sides give t = 1.414, so
  // the ray leaves at (1, 1).
  float t = 1e9f;
  if (dx > 1e-6f) t = std::min(t, (1 - p.x) / dx);
  if (dx < -1e-6f) t = std::min(t, -p.x / dx);
  if (dy > 1e-6f) t = std::min(t, (1 - p.y) / dy);
  if (dy < -1e-6f) t = std::min(t, -p.y / dy);
  if (t > 1e8f) t = 0;
  return {std::clamp(p.x + dx * t, 0.0f, 1.0f), std::clamp(p.y + dy * t, 0.0f, 1.0f)};
}

// Outlines the wedge swept from `start` by `sweep` degrees, negative meaning clockwise: the pivot,
// the start ray's exit, the corners passed on the way, the end ray's exit. From pivot (0, 0),
// start 0 and sweep 90 give (0, 0), (1, 0), (1, 1), (0, 1). The pivot comes first because
// DrawUnitPolygon builds its triangles around that point.
std::vector<Vec2> RadialPolygon(Vec2 pivot, float start, float sweep) {
  std::vector<Vec2> poly{pivot, RayToSquare(pivot, start)};
  // Corners inside the sweep keep the outline exact.
  std::vector<std::pair<float, Vec2>> corners;
  for (Vec2 c : {Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1}}) {
    Vec2 d = c - pivot;
    // A corner that is the pivot itself has no direction.
    if (d.Length() < 1e-6f) continue;
    float a = std::atan2(d.y, d.x) * 180 / kPi;
    // Degrees travelled from the start ray to this corner, in the direction of the sweep. Adding
    // 720 keeps the argument of fmod positive for the start angles used here, so the result lies
    // in 0..360.
    float offset = sweep >= 0 ? std::fmod(a - start + 720, 360.0f) : std::fmod(start - a + 720, 360.0f);
    // Corners on either end ray are left out, as RayToSquare already yields those points.
    if (offset > 1e-4f && offset < std::fabs(sweep) - 1e-4f) corners.push_back({offset, c});
  }
  std::sort(corners.begin(), corners.end(), [](auto& x, auto& y) { return x.first < y.first; });
  for (auto& [o, c] : corners) poly.push_back(c);
  poly.push_back(RayToSquare(pivot, start + sweep));
  return poly;
}
}  // namespace

// Gives the filled share of the unit square, with y pointing up. An amount of 0 gives an empty
// polygon, which DrawUnitPolygon draws as nothing.
std::vector<Vec2> FillPolygon(FillMethod method, float amount, int origin, bool clockwise) {
  amount = std::clamp(amount, 0.0f, 1.0f);
  if (amount <= 0) return {};
  // Keeps the origin within the four-entry tables below.
  origin &= 3;
  switch (method) {
    case FillMethod::Horizontal: {
      // Origin 1 fills from the far side: an amount of 0.3 covers x from 0.7 to 1, where the other
      // origins cover 0 to 0.3.
      float x0 = origin == 1 ? 1 - amount : 0, x1 = origin == 1 ? 1 : amount;
      return {{x0, 0}, {x1, 0}, {x1, 1}, {x0, 1}};
    }
    case FillMethod::Vertical: {
      float y0 = origin == 1 ? 1 - amount : 0, y1 = origin == 1 ? 1 : amount;
      return {{0, y0}, {1, y0}, {1, y1}, {0, y1}};
    }
    case FillMethod::Radial90: {
      static const Vec2 pivots[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
      static const float lo[] = {0, 270, 180, 90};
      float s = amount * 90;
      // Clockwise starts at the other end of the same quarter and sweeps back. For origin 0 and
      // amount 0.5, counterclockwise covers 0 to 45 degrees and clockwise 90 to 45.
      return clockwise ? RadialPolygon(pivots[origin], lo[origin] + 90, -s) : RadialPolygon(pivots[origin], lo[origin], s);
    }
    case FillMethod::Radial180: {
      // Pivots sit in the middle of a side, bottom, left, top, right, and `lo` is the angle at
      // which the half turn into the square begins.
      static const Vec2 pivots[] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
      static const float lo[] = {0, -90, 180, 90};
      float s = amount * 180;
      return clockwise ? RadialPolygon(pivots[origin], lo[origin] + 180, -s)
                       : RadialPolygon(pivots[origin], lo[origin], s);
    }
    case FillMethod::Radial360: {
      // A full turn is returned as the plain square, in the point order that DrawUnitPolygon
      // recognises as whole.
      if (amount >= 1) return {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      static const float starts[] = {270, 0, 90, 180};
      float s = amount * 360;
      return RadialPolygon({0.5f, 0.5f}, starts[origin], clockwise ? -s : s);
    }
  }
  return {};
}

CanvasMapping CanvasMapping::Letterbox(Vec2 canvasSize, int targetWidth, int targetHeight) {
  CanvasMapping m;
  m.canvasArea = {-canvasSize.x / 2, -canvasSize.y / 2, canvasSize.x, canvasSize.y};
  // The smaller ratio lets the whole canvas fit; the bound of 1 keeps an empty canvas from
  // dividing by zero. A 1080 x 1920 canvas in a 1080 x 2400 target gets scale 1 and starts at y =
  // (2400 - 1920) / 2 = 240.
  float scale = std::min(targetWidth / std::max(canvasSize.x, 1.0f), targetHeight / std::max(canvasSize.y, 1.0f));
  int w = std::max(1, static_cast<int>(std::lround(canvasSize.x * scale)));
  int h = std::max(1, static_cast<int>(std::lround(canvasSize.y * scale)));
  m.pixels = {(targetWidth - w) / 2, (targetHeight - h) / 2, w, h};
  return m;
}

// Scales in two passes, width then height, and turns the result while writing it. outWidth and
// outHeight are the size before the turn, so an odd number of turns returns a picture outHeight
// wide and outWidth high. Null or empty input gives an empty vector.
std::vector<std::uint32_t> ResampleSprite(const std::uint32_t* src, int width, int height, int outWidth,
                                          int outHeight, int turns) {
  std::vector<std::uint32_t> out;
  if (!src || width <= 0 || height <= 0 || outWidth <= 0 || outHeight <= 0) return out;
  // Per axis, which source pixels make each target pixel and how much:
  // area averaging when shrinking (no aliasing), linear between pixel
  // centres when growing (as a GPU's linear filter does).
  struct Tap {
    int index;
    float weight;
  };
  auto taps = [](int from, int to) {
    std::vector<std::vector<Tap>> t(static_cast<std::size_t>(to));
    double scale = static_cast<double>(from) / to;
    for (int o = 0; o < to; ++o) {
      auto& list = t[static_cast<std::size_t>(o)];
      // Shrinking 4 to 2, target pixel 0 spans sources 0 to 2 and takes 0.5 of each. At equal
      // sizes this branch gives each target pixel its own source with weight 1.
      if (scale >= 1) {
        double lo = o * scale, hi = (o + 1) * scale;
        for (int i = static_cast<int>(lo); i < from && i < hi; ++i) {
          double w = std::min<double>(hi, i + 1) - std::max<double>(lo, i);
          if (w > 1e-9) list.push_back({i, static_cast<float>(w / scale)});
        }
      } else {
        // Growing 2 to 4, target pixel 1 has its centre at 1.5 * 0.5 - 0.5 = 0.25, so it takes
        // 0.75 of source 0 and 0.25 of source 1. Near the border the clamps below repeat the edge
        // pixel, so the weights still add up to 1.
        double c = (o + 0.5) * scale - 0.5;
        int i0 = static_cast<int>(std::floor(c));
        double f = c - i0;
        int a = std::clamp(i0, 0, from - 1), b = std::clamp(i0 + 1, 0, from - 1);
        list.push_back({a, static_cast<float>(1 - f)});
        list.push_back({b, static_cast<float>(f)});
      }
    }
    return t;
  };
  auto xs = taps(width, outWidth), ys = taps(height, outHeight);
  // Premultiplied channels, so that transparent pixels do not darken edges.
  std::vector<float> pre(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i) {
    std::uint32_t p = src[i];
    float a = static_cast<float>(p & 0xFF) / 255;
    // Colours stay in 0..255 times alpha while alpha itself is 0..1, so dividing by the summed
    // alpha at the end leads straight back to 0..255.
    pre[i * 4 + 0] = static_cast<float>(p >> 24) * a;
    pre[i * 4 + 1] = static_cast<float>((p >> 16) & 0xFF) * a;
    pre[i * 4 + 2] = static_cast<float>((p >> 8) & 0xFF) * a;
    pre[i * 4 + 3] = a;
  }
  // Rows first (width changes), then columns.
  std::vector<float> rows(static_cast<std::size_t>(outWidth) * height * 4, 0.0f);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < outWidth; ++x) {
      float* d = &rows[(static_cast<std::size_t>(y) * outWidth + x) * 4];
      for (const Tap& t : xs[static_cast<std::size_t>(x)]) {
        const float* s = &pre[(static_cast<std::size_t>(y) * width + t.index) * 4];
        for (int c = 0; c < 4; ++c) d[c] += s[c] * t.weight;
      }
    }
  bool odd = (turns & 1) != 0;
  int rw = odd ? outHeight : outWidth, rh = odd ? outWidth : outHeight;
  out.assign(static_cast<std::size_t>(rw) * rh, 0);
  for (int y = 0; y < outHeight; ++y)
    for (int x = 0; x < outWidth; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (const Tap& t : ys[static_cast<std::size_t>(y)]) {
        const float* s = &rows[(static_cast<std::size_t>(t.index) * outWidth + x) * 4];
        for (int c = 0; c < 4; ++c) acc[c] += s[c] * t.weight;
      }
      std::uint32_t px = 0;
      // Below half an alpha step the pixel would round to transparent anyway, and the division by
      // alpha in `ch` would blow up tiny errors, so it stays 0.
      if (acc[3] > 0.5f / 255) {
        auto ch = [&](float v) {
          return static_cast<std::uint32_t>(std::clamp(std::lround(v / acc[3]), 0L, 255L));
        };
        std::uint32_t a = static_cast<std::uint32_t>(std::clamp(std::lround(acc[3] * 255), 0L, 255L));
        px = ch(acc[0]) << 24 | ch(acc[1]) << 16 | ch(acc[2]) << 8 | a;
      }
      // Quarter turns counterclockwise as seen on screen (rows top first).
      int tx = x, ty = y;
      // One turn sends the top right pixel (outWidth - 1, 0) to (0, 0), the top left.
      switch (turns & 3) {
        case 1: tx = y; ty = outWidth - 1 - x; break;
        case 2: tx = outWidth - 1 - x; ty = outHeight - 1 - y; break;
        case 3: tx = outHeight - 1 - y; ty = x; break;
        default: break;
      }
      out[static_cast<std::size_t>(ty) * rw + tx] = px;
    }
  return out;
}

namespace {
// The software renderer's blend of a modulated source pixel over a
// destination pixel (SDL_BLENDMODE_BLEND), in its own integer steps, so that
// pixels written here match what its blitters write.
inline std::uint32_t BlendOver(std::uint32_t dst, unsigned r, unsigned g, unsigned b, unsigned a) {
  if (a == 0) return dst;
  if (a < 255) {
    r = r * a / 255;
    g = g * a / 255;
    b = b * a / 255;
  }
  unsigned inv = 255 - a;
  unsigned dr = dst >> 24, dg = (dst >> 16) & 0xFF, db = (dst >> 8) & 0xFF, da = dst & 0xFF;
  // Cannot carry into the next channel: the source part is at most a and the rest at most 255 - a.
  // Red 255 with alpha 128 over red 100 gives 128 + 127 * 100 / 255 = 177.
  dr = r + inv * dr / 255;
  dg = g + inv * dg / 255;
  db = b + inv * db / 255;
  da = a + inv * da / 255;
  return dr << 24 | dg << 16 | db << 8 | da;
}

// The smallest rectangle holding every pixel whose alpha (from `alpha`) is
// not zero.
template <typename F>
SDL_Rect InkBounds(int width, int height, F alpha) {
  // Starts as an inside-out box that the first inked pixel turns into a real one; x1 still at -1
  // means none was found.
  int x0 = width, y0 = height, x1 = -1, y1 = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (alpha(x, y)) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  // CopyExact takes a zero size as nothing to draw.
  if (x1 < 0) return {0, 0, 0, 0};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

inline std::uint32_t Pack(SDL_Color c) {
  return static_cast<std::uint32_t>(c.r) << 24 | static_cast<std::uint32_t>(c.g) << 16 |
         static_cast<std::uint32_t>(c.b) << 8 | c.a;
}
}  // namespace

std::size_t DrawListRenderer::SizedKeyHash::operator()(const SizedKey& k) const {
  std::size_t h = std::hash<const void*>()(k.sprite);
  h ^= (static_cast<std::size_t>(k.width) * 0x9E3779B1u) ^ (static_cast<std::size_t>(k.height) << 20) ^
       (static_cast<std::size_t>(k.turns) << 40);
  return h;
}

DrawListRenderer::DrawListRenderer(SDL_Renderer* renderer) : renderer_(renderer) {
  // The software renderer pays per pixel, not per call: it gets exact
  // copies and fills. Every other renderer gets vertex batches.
  SDL_RendererInfo info;
  // A null renderer, or one whose info cannot be read, counts as not batching.
  batching_ = renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && !(info.flags & SDL_RENDERER_SOFTWARE);
}

// Writing pixels by hand needs a software renderer, the 32-bit layout that sprites use, and a
// surface that can be touched without locking. A target that fails one of these is not used, and
// drawing goes through SDL calls.
DrawListRenderer::DrawListRenderer(SDL_Renderer* renderer, SDL_Surface* target) : DrawListRenderer(renderer) {
  if (!batching_ && target && target->format->format == SDL_PIXELFORMAT_RGBA8888 && !SDL_MUSTLOCK(target))
    target_ = target;
}

// The renderer has to outlive this object, since the caches flush through it and free its textures
// here.
DrawListRenderer::~DrawListRenderer() {
  ClearCaches();
  DestroyAtlas();
  if (white_) SDL_DestroyTexture(white_);
}

// Frees the pages alone. Entries refer to pages by index, so a caller has to drop those entries
// too, as ClearCaches does with DropSized.
void DrawListRenderer::DestroyAtlas() {
  for (auto& page : pages_)
    if (page.texture) SDL_DestroyTexture(page.texture);
  pages_.clear();
}

// Copies a picture into an atlas page and returns the page index, with its position in `place`; -1
// means the caller needs a texture of its own. This may reset a page and erase its entries from
// texts_ and sized_, so a pointer to an entry must not be held across the call.
int DrawListRenderer::AtlasPut(int width, int height, const std::uint32_t* rgba, SDL_Rect& place) {
  constexpr int pad = 1;  // a clear texel between pictures
  // The height bound leaves room under the white corner block. A picture too wide to sit beside
  // the block starts at row 3 of a fresh page, so one that passes here fits a page just reset.
  if (!batching_ || width <= 0 || height <= 0 || width + pad > AtlasSize || height + 2 * pad + 2 > AtlasSize) return -1;
  // Fills the page in shelves, left to right. On a fresh page a 20 x 10 picture lands at (3, 0)
  // and moves the cursor to 24; when a later one is too wide for the rest of the row, the next
  // shelf starts at 0 + 10 + 1 = 11.
  auto fits = [&](AtlasPage& p) {
    if (p.cursorX + width + pad > AtlasSize) {
      p.shelfY += p.shelfHeight + pad;
      p.cursorX = 0;
      p.shelfHeight = 0;
    }
    if (p.shelfY + height > AtlasSize) return false;
    place = {p.cursorX, p.shelfY, width, height};
    p.cursorX += width + pad;
    p.shelfHeight = std::max(p.shelfHeight, height);
    return true;
  };
  int chosen = -1;
  // Tries the newest page first and stops at the first that takes the picture.
  for (int i = static_cast<int>(pages_.size()) - 1; i >= 0 && chosen < 0; --i)
    if (fits(pages_[static_cast<std::size_t>(i)])) chosen = i;
  if (chosen < 0 && pages_.size() < MaxAtlasPages && AddPage() && fits(pages_.back()))
    chosen = static_cast<int>(pages_.size()) - 1;
  if (chosen < 0) {
    // Every page is full: the one drawn from longest ago starts over.
    std::size_t oldest = 0;
    for (std::size_t i = 1; i < pages_.size(); ++i)
      if (pages_[i].lastUsed < pages_[oldest].lastUsed) oldest = i;
    ResetPage(static_cast<int>(oldest));
    if (!fits(pages_[oldest])) return -1;
    chosen = static_cast<int>(oldest);
  }
  SDL_UpdateTexture(pages_[static_cast<std::size_t>(chosen)].texture, &place, rgba, width * 4);
  pages_[static_cast<std::size_t>(chosen)].lastUsed = frame_;
  return chosen;
}

// On failure pages_ stays as it was. A new page goes through ResetPage because the contents of a
// fresh texture are undefined.
bool DrawListRenderer::AddPage() {
  AtlasPage page;
  page.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_STATIC, AtlasSize, AtlasSize);
  if (!page.texture) return false;
  SDL_SetTextureBlendMode(page.texture, SDL_BLENDMODE_BLEND);
  // Pictures are copied texel for texel.
  SDL_SetTextureScaleMode(page.texture, SDL_ScaleModeNearest);
  pages_.push_back(page);
  ResetPage(static_cast<int>(pages_.size()) - 1);
  return true;
}

void DrawListRenderer::ResetPage(int index) {
  // Quads already batched may sample this page: send them first.
  Flush();
  ++pageResets_;
  // The page's texels are about to be overwritten, so entries pointing into it must go, and their
  // bytes must leave the total.
  for (auto i = texts_.begin(); i != texts_.end();) {
    if (i->second.page == index) {
      // A line in the atlas can own a texture as well: DrawText makes one when the line is turned
      // or stretched.
      if (i->second.texture) SDL_DestroyTexture(i->second.texture);
      Account(-static_cast<std::ptrdiff_t>(i->second.bytes));
      i = texts_.erase(i);
    } else {
      ++i;
    }
  }
  for (auto i = sized_.begin(); i != sized_.end();) {
    if (i->second.page == index) {
      Account(-static_cast<std::ptrdiff_t>(i->second.bytes));
      i = sized_.erase(i);
    } else {
      ++i;
    }
  }
  AtlasPage& page = pages_[static_cast<std::size_t>(index)];
  // A clear page with a white block in its corner for plain rectangles.
  static const std::vector<std::uint32_t> clear(static_cast<std::size_t>(AtlasSize) * AtlasSize, 0);
  SDL_UpdateTexture(page.texture, nullptr, clear.data(), AtlasSize * 4);
  // Two by two texels, so that a sample taken at their shared corner, as FillAligned does, has
  // white on every side. The pitch of 8 is two texels of 4 bytes.
  const std::uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  SDL_Rect corner{0, 0, 2, 2};
  SDL_UpdateTexture(page.texture, &corner, white, 8);
  // Column 2 stays clear as padding, and a shelf height of 2 makes the next shelf start below the
  // block.
  page.cursorX = 3;
  page.shelfY = 0;
  page.shelfHeight = 2;
}

void DrawListRenderer::ClearCaches() {
  for (auto& [s, e] : sprites_) SDL_DestroyTexture(e.texture);
  sprites_.clear();
  Flush();
  DestroyAtlas();
  // The pages are already gone, so the reset loop in DropSized has nothing to do.
  DropSized();
  bytes_ = 0;
}

// Drops what was made for one scale: text lines, resampled sprites and the record of size changes.
// Whole sprite textures stay, because they hold the sprite at its own size.
void DrawListRenderer::DropSized() {
  [[maybe_unused]] std::size_t before = bytes_;
  for (auto& [k, e] : texts_)
    if (e.texture) SDL_DestroyTexture(e.texture);
  for (auto& [k, e] : sized_)
    if (e.texture) SDL_DestroyTexture(e.texture);
  // Emptied before the pages are reset, so that ResetPage finds no entries and does not subtract
  // their bytes again.
  texts_.clear();
  sized_.clear();
  sizeChanges_.clear();
  bytes_ = 0;
  for (auto& [s, e] : sprites_) bytes_ += e.bytes;
  // Nothing lives in the atlas any more: its pages start over (kept, not
  // freed and made again, which would only churn the driver's memory).
  for (std::size_t i = 0; i < pages_.size(); ++i) ResetPage(static_cast<int>(i));
#if defined(__GLIBC__)
  // Many small textures freed at once stay with the allocator otherwise; a
  // resize should give the memory back.
  if (before > bytes_ + (1u << 20)) malloc_trim(0);
#endif
}

// Looks from the end for the last opaque plain rectangle that covers the whole canvas area.
// Whatever comes before it is hidden, so its colour becomes the background and drawing starts
// behind it: a cover at index 4 returns 5. Without one it returns 0 and leaves `background` alone.
std::size_t DrawListRenderer::FirstVisible(const DrawList& list, const CanvasMapping& m, Color& background) {
  for (std::size_t i = list.commands.size(); i-- > 0;) {
    const DrawCommand& c = list.commands[i];
    if (c.kind != DrawCommand::Kind::Image || c.color.a < 1 || c.filled || c.hasClip) continue;
    // A picture may have transparent pixels, so it does not count as a cover.
    if (c.sprite && !c.sprite->pixels.empty()) continue;
    if (QuarterTurns(c.transform) < 0) continue;
    SDL_FPoint a = m.ToPixels(c.transform.Apply(c.rect.Min())), b = m.ToPixels(c.transform.Apply(c.rect.Max()));
    float x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x), y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    const SDL_Rect& p = m.pixels;
    // Covering every pixel whichever way a renderer rounds its edges.
    constexpr float e = 0.01f;
    if (x0 <= p.x + e && y0 <= p.y + e && x1 >= p.x + p.w - e && y1 >= p.y + p.h - e) {
      background = c.color;
      return i + 1;
    }
  }
  return 0;
}

void DrawListRenderer::Draw(const DrawList& list, const CanvasMapping& m, Color background) {
  ++frame_;
  wantsAnotherFrame_ = false;
  // Text and resampled sprites were made for the old scale.
  float scale = m.ScaleY();
  // Compared relative to the old scale, so rounding noise does not empty the caches; 0 means no
  // frame has been drawn yet.
  if (lastScale_ != 0 && std::fabs(scale - lastScale_) > 1e-6f * lastScale_) DropSized();
  lastScale_ = scale;
  std::size_t first = FirstVisible(list, m, background);
  // The first page's white corner carries plain rectangles from the start.
  if (batching_ && pages_.empty()) AddPage();
  SDL_RenderSetClipRect(renderer_, nullptr);
  currentClip_ = m.pixels;
  FillBackground(m.pixels, ToSdl(background));
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  // A negative size matches no real clip, so the first SetClip of the frame sets the renderer's
  // clip.
  currentClip_ = {0, 0, -1, -1};
  for (std::size_t i = first; i < list.commands.size(); ++i) {
    const DrawCommand& cmd = list.commands[i];
    if (cmd.color.a <= 0.0f) continue;
    SetClip(cmd, m);
    // SetClip does not pass an empty clip on to the renderer, so drawing now would still use the
    // previous one.
    if (currentClip_.w <= 0 || currentClip_.h <= 0) continue;
    if (cmd.kind == DrawCommand::Kind::TextLine)
      DrawText(cmd, m);
    else
      DrawImage(cmd, m);
  }
  // Sent before the clip is lifted, since the batch was gathered under that clip.
  Flush();
  lastBatches_ = batches_;
  batches_ = 0;
  SDL_RenderSetClipRect(renderer_, nullptr);
  // SDL queues its draw commands; any still pending are carried out before the frame counts as
  // done.
  if (rendererPending_) SDL_RenderFlush(renderer_);
  rendererPending_ = false;
  // Comes last, because textures it destroys could otherwise still be needed by queued triangles.
  Evict();
}

// Replaces what is there instead of blending, so a translucent colour is stored as it is on each
// of the paths.
void DrawListRenderer::FillBackground(const SDL_Rect& area, SDL_Color c) {
  if (target_) {
    PixelsWillChange();
    SDL_Rect r;
    SDL_Rect bounds{0, 0, target_->w, target_->h};
    if (!SDL_IntersectRect(&area, &bounds, &r)) return;
    std::uint32_t px = Pack(c);
    for (int y = r.y; y < r.y + r.h; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<char*>(target_->pixels) + y * target_->pitch) + r.x;
      std::fill_n(row, r.w, px);
    }
    return;
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  int w = 0, h = 0;
  // A clear is far cheaper than a fill for a GPU (or its emulation).
  if (batching_ && SDL_GetRendererOutputSize(renderer_, &w, &h) == 0 && area.x <= 0 && area.y <= 0 &&
      area.x + area.w >= w && area.y + area.h >= h)
    SDL_RenderClear(renderer_);
  else
    SDL_RenderFillRect(renderer_, &area);
  RendererWillDraw();
}

// Must run before pixels are written by hand. Commands still queued in SDL would otherwise be
// carried out later and paint over pixels that come after them in the list.
void DrawListRenderer::PixelsWillChange() {
  if (!rendererPending_) return;
  SDL_RenderFlush(renderer_);
  rendererPending_ = false;
}

void DrawListRenderer::SetClip(const DrawCommand& cmd, const CanvasMapping& m) {
  SDL_Rect r = m.pixels;
  if (cmd.hasClip) {
    // Canvas y points up and pixel rows go down, so the top left pixel corner comes from yMax.
    SDL_FPoint a = m.ToPixels({cmd.clip.x, cmd.clip.yMax()});
    SDL_FPoint b = m.ToPixels({cmd.clip.xMax(), cmd.clip.y});
    // Rounded outwards so that partly covered pixels stay inside: edges at 10.3 and 20.2 give x =
    // 10 and a width of 11.
    SDL_Rect c{static_cast<int>(std::floor(a.x)), static_cast<int>(std::floor(a.y)), 0, 0};
    c.w = static_cast<int>(std::ceil(b.x)) - c.x;
    c.h = static_cast<int>(std::ceil(b.y)) - c.y;
    if (!SDL_IntersectRect(&r, &c, &r)) r = {0, 0, 0, 0};
  }
  if (target_) {
    SDL_Rect bounds{0, 0, target_->w, target_->h};
    if (!SDL_IntersectRect(&r, &bounds, &r)) r = {0, 0, 0, 0};
  }
  // An unchanged clip returns before the flush, which lets a batch run on over many commands.
  if (r.x == currentClip_.x && r.y == currentClip_.y && r.w == currentClip_.w && r.h == currentClip_.h) return;
  // Triangles gathered so far belong to the old clip and have to go out under it.
  Flush();
  currentClip_ = r;
  if (r.w > 0 && r.h > 0) SDL_RenderSetClipRect(renderer_, &r);
}

// Tells how many counterclockwise quarter turns the transform makes, 0 to 3. It gives -1 when the
// transform is flat, skewed, mirrored or at another angle, and the caller then has to draw
// triangles or a turned copy.
int DrawListRenderer::QuarterTurns(const Matrix2D& t) {
  float sx = std::sqrt(t.a * t.a + t.b * t.b), sy = std::sqrt(t.c * t.c + t.d * t.d);
  if (sx < 1e-6f || sy < 1e-6f || std::fabs(t.a * t.c + t.b * t.d) > 1e-4f * sx * sy || t.Determinant() < 0) return -1;
  float degrees = std::atan2(t.b, t.a) * 180 / kPi;
  float k = std::round(degrees / 90);
  if (std::fabs(degrees - k * 90) > 0.01f) return -1;
  // atan2 yields -180 to 180 degrees, so k runs from -2 to 2. For -90 degrees, -1 % 4 is -1 and
  // adding 4 gives 3; both 180 and -180 give 2.
  return (static_cast<int>(k) % 4 + 4) % 4;
}

// Made on first use and tinted by colour modulation. After a failure white_ stays null, so the
// next call tries again.
SDL_Texture* DrawListRenderer::White() {
  if (!white_) {
    white_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
    if (!white_) return nullptr;
    Uint32 px = 0xFFFFFFFFu;
    SDL_UpdateTexture(white_, nullptr, &px, 4);
    SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
  }
  return white_;
}

void DrawListRenderer::Flush() {
  if (batchIndices_.empty()) return;
  // Untextured triangles take the renderer's blend mode; textures keep theirs.
  SDL_SetRenderDrawBlendMode(renderer_, batchBlend_);
  SDL_RenderGeometry(renderer_, batchTexture_, batchVertices_.data(), static_cast<int>(batchVertices_.size()),
                     batchIndices_.data(), static_cast<int>(batchIndices_.size()));
  ++batches_;
  // Texture and blend mode are kept, so further triangles that use the same ones join without
  // another state change.
  batchVertices_.clear();
  batchIndices_.clear();
}

// Appends to the current batch, sending it off first when the texture or blend mode differs. The
// vertices are copied, so the caller may reuse its arrays at once.
void DrawListRenderer::AddTriangles(SDL_Texture* tex, const SDL_Vertex* v, int count, const int* indices,
                                    int indexCount, SDL_BlendMode blend) {
  // A texture carries its own blend mode, so the argument is levelled here; otherwise a difference
  // without effect would split the batch.
  if (tex) blend = SDL_BLENDMODE_BLEND;
  if (tex != batchTexture_ || blend != batchBlend_) {
    Flush();
    batchTexture_ = tex;
    batchBlend_ = blend;
  }
  // Indices arrive relative to the caller's own vertices. For a second quad the base is 4, so 0,
  // 1, 2 become 4, 5, 6.
  int base = static_cast<int>(batchVertices_.size());
  batchVertices_.insert(batchVertices_.end(), v, v + count);
  for (int i = 0; i < indexCount; ++i) batchIndices_.push_back(base + indices[i]);
}

void DrawListRenderer::AddQuad(SDL_Texture* tex, const Quad& q, SDL_Color c, SDL_BlendMode blend) {
  SDL_Vertex v[4];
  for (int i = 0; i < 4; ++i) v[i] = {q.p[i], c, q.uv[i]};
  static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
  AddTriangles(tex, v, 4, kIndices, 6, blend);
}

// Draws a picture pixel for pixel with its top left corner at (x, y), leaving out the clear margin
// around its ink. With a target surface it blends by hand; with batching it adds a quad; otherwise
// it makes one SDL copy.
void DrawListRenderer::CopyExact(const Picture& pic, int x, int y, SDL_Color c) {
  if (pic.ink.w <= 0 || pic.ink.h <= 0) return;
  if (target_ && (pic.pixels || pic.coverage)) {
    SDL_Rect dst{x + pic.ink.x, y + pic.ink.y, pic.ink.w, pic.ink.h}, r;
    // SetClip has already cut currentClip_ to the surface, so the loops below stay within its
    // memory.
    if (!SDL_IntersectRect(&dst, &currentClip_, &r)) return;
    PixelsWillChange();
    for (int row = r.y; row < r.y + r.h; ++row) {
      auto* d = reinterpret_cast<std::uint32_t*>(static_cast<char*>(target_->pixels) + row * target_->pitch) + r.x;
      // Position in the picture of the first pixel to draw. For a picture 10 wide at (5, 5), a
      // start at x = 7 in row 6 gives 1 * 10 + 2 = 12.
      std::size_t offset = static_cast<std::size_t>(row - y) * pic.width + (r.x - x);
      if (pic.coverage) {
        // A white line tinted by the colour.
        const std::uint8_t* s = pic.coverage + offset;
        for (int i = 0; i < r.w; ++i) {
          unsigned a = s[i] * c.a / 255u;
          d[i] = BlendOver(d[i], c.r, c.g, c.b, a);
        }
      } else {
        const std::uint32_t* s = pic.pixels + offset;
        // A pure white tint changes nothing, so the multiplications are skipped.
        bool plain = c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
        for (int i = 0; i < r.w; ++i) {
          std::uint32_t p = s[i];
          unsigned sr = p >> 24, sg = (p >> 16) & 0xFF, sb = (p >> 8) & 0xFF, sa = p & 0xFF;
          if (!plain) {
            sr = sr * c.r / 255u;
            sg = sg * c.g / 255u;
            sb = sb * c.b / 255u;
            sa = sa * c.a / 255u;
          }
          d[i] = sa == 255 ? (sr << 24 | sg << 16 | sb << 8 | 0xFFu) : BlendOver(d[i], sr, sg, sb, sa);
        }
      }
    }
    return;
  }
  if (!pic.texture) return;
  const SDL_Rect& k = pic.ink;
  if (batching_) {
    float x0 = static_cast<float>(x + k.x), y0 = static_cast<float>(y + k.y), x1 = x0 + k.w, y1 = y0 + k.h;
    // A texture width of 0 means that the texture holds just this picture; for an atlas page it is
    // the page size.
    float tw = static_cast<float>(pic.textureWidth > 0 ? pic.textureWidth : pic.width);
    float th = static_cast<float>(pic.textureHeight > 0 ? pic.textureHeight : pic.height);
    // With the picture at texel 24 of the page and its ink starting 2 in, u0 is 26 / tw.
    float u0 = (pic.place.x + k.x) / tw, u1 = (pic.place.x + k.x + k.w) / tw;
    float v0 = (pic.place.y + k.y) / th, v1 = (pic.place.y + k.y + k.h) / th;
    AddQuad(pic.texture, {{{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}}, {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}}}, c);
    return;
  }
  // Modulation stays on the texture between draws, so it is set again for each copy.
  SDL_SetTextureColorMod(pic.texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(pic.texture, c.a);
  SDL_Rect dst{x + k.x, y + k.y, k.w, k.h};
  SDL_RenderCopy(renderer_, pic.texture, &k, &dst);
  RendererWillDraw();
}

void DrawListRenderer::FillAligned(const SDL_FRect& f, SDL_Color c) {
  if (batching_) {
    float x0 = f.x, y0 = f.y, x1 = f.x + f.w, y1 = f.y + f.h;
    // With the batch's atlas page, through its white corner: the batch goes on.
    SDL_Texture* page = nullptr;
    // Staying on the page in use avoids a texture change; failing that, the newest page serves,
    // and without pages the quad goes untextured.
    for (const AtlasPage& p : pages_)
      if (p.texture == batchTexture_) page = p.texture;
    if (!page && !pages_.empty()) page = pages_.back().texture;
    if (page) {
      // One texel in from both edges: the shared corner of the page's four white texels.
      float u = 1.0f / AtlasSize;
      AddQuad(page, {{{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}}, {{u, u}, {u, u}, {u, u}, {u, u}}}, c);
      return;
    }
    AddQuad(nullptr, {{{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}}, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}}, c,
            c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    return;
  }
  if (target_) {
    // Edges rounded to the nearest pixel boundary, as a GPU covers pixel
    // centres: rectangles side by side meet without a gap or an overlap.
    int x0 = static_cast<int>(std::lround(f.x)), y0 = static_cast<int>(std::lround(f.y));
    // Edges at 0.4 and 10.6 become 0 and 11, and a neighbour that starts at 10.6 starts at 11 too.
    SDL_Rect dst{x0, y0, static_cast<int>(std::lround(f.x + f.w)) - x0, static_cast<int>(std::lround(f.y + f.h)) - y0},
        r;
    if (!SDL_IntersectRect(&dst, &currentClip_, &r)) return;
    PixelsWillChange();
    std::uint32_t px = Pack(c);
    for (int row = r.y; row < r.y + r.h; ++row) {
      auto* d = reinterpret_cast<std::uint32_t*>(static_cast<char*>(target_->pixels) + row * target_->pitch) + r.x;
      if (c.a == 255) {
        std::fill_n(d, r.w, px);
      } else {
        for (int i = 0; i < r.w; ++i) d[i] = BlendOver(d[i], c.r, c.g, c.b, c.a);
      }
    }
    return;
  }
  SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  SDL_RenderFillRectF(renderer_, &f);
  // Back to the mode that Draw sets for the list.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  RendererWillDraw();
}

// Returns false, with nothing drawn, when the transform is flat, skewed or mirrored or no texture
// can be had; DrawUnitPolygon then falls back to triangles. Unlike QuarterTurns it accepts
// rotation by any angle.
bool DrawListRenderer::DrawQuadSoftware(const DrawCommand& cmd, const CanvasMapping& m, SDL_Texture* tex) {
  // Rectangles that stay rectangles go through the software renderer's copy
  // paths, far cheaper than its triangles.
  const Matrix2D& t = cmd.transform;
  float sx = std::sqrt(t.a * t.a + t.b * t.b), sy = std::sqrt(t.c * t.c + t.d * t.d);
  if (sx < 1e-6f || sy < 1e-6f || std::fabs(t.a * t.c + t.b * t.d) > 1e-4f * sx * sy || t.Determinant() < 0) return false;
  const Rect& r = cmd.rect;
  float w = r.width * sx * m.ScaleX(), h = r.height * sy * m.ScaleY();
  SDL_FPoint centre = m.ToPixels(t.Apply(r.Center()));
  float degrees = std::atan2(t.b, t.a) * 180 / kPi;
  // The unrotated rectangle around the centre, because SDL turns a copy about the middle of dst
  // when no pivot is given.
  SDL_FRect dst{centre.x - w / 2, centre.y - h / 2, w, h};
  SDL_Color c = ToSdl(cmd.color);
  if (!tex) tex = White();
  if (!tex) return false;
  SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(tex, c.a);
  PixelsWillChange();
  // SDL counts angles clockwise and the canvas counterclockwise, hence the minus sign in the
  // turned copy.
  if (std::fabs(std::remainder(degrees, 360.0f)) < 0.01f)
    SDL_RenderCopyF(renderer_, tex, nullptr, &dst);
  else
    SDL_RenderCopyExF(renderer_, tex, nullptr, &dst, -degrees, nullptr, SDL_FLIP_NONE);
  RendererWillDraw();
  return true;
}

// Maps a polygon in the unit square onto the command's rectangle, then through the transform to
// pixels. A null texture gives plain colour.
void DrawListRenderer::DrawUnitPolygon(const DrawCommand& cmd, const CanvasMapping& m, SDL_Texture* tex,
                                       const std::vector<Vec2>& poly) {
  if (poly.size() < 3) return;
  bool whole = poly.size() == 4 && poly[0] == Vec2{0, 0} && poly[1] == Vec2{1, 0} && poly[2] == Vec2{1, 1} &&
               poly[3] == Vec2{0, 1};
  if (!batching_ && whole && DrawQuadSoftware(cmd, m, tex)) return;
  const Rect& r = cmd.rect;
  SDL_Color color = ToSdl(cmd.color);
  vertices_.clear();
  indices_.clear();
  for (Vec2 p : poly) {
    Vec2 local{r.x + p.x * r.width, r.y + p.y * r.height};
    // Sprite rows start at the top while y points up, so p.y = 1 reads texture row 0.
    vertices_.push_back({m.ToPixels(cmd.transform.Apply(local)), color, {p.x, 1 - p.y}});
  }
  // A fan around point 0: five points give triangles 0-1-2, 0-2-3 and 0-3-4. It also holds for
  // radial sweeps past 180 degrees, since their point 0 is the pivot.
  for (int i = 1; i + 1 < static_cast<int>(poly.size()); ++i) indices_.insert(indices_.end(), {0, i, i + 1});
  if (batching_) {
    AddTriangles(tex, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                 static_cast<int>(indices_.size()));
    return;
  }
  PixelsWillChange();
  SDL_RenderGeometry(renderer_, tex, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                     static_cast<int>(indices_.size()));
  RendererWillDraw();
}

void DrawListRenderer::DrawImage(const DrawCommand& cmd, const CanvasMapping& m) {
  const Sprite* s = cmd.sprite;
  // A sprite whose pixel array is too short for its size is drawn as a plain rectangle, so later
  // code can read width * height pixels.
  bool hasPixels = s && s->width > 0 && s->height > 0 &&
                   s->pixels.size() >= static_cast<std::size_t>(s->width) * s->height;
  bool sliced = cmd.sliced && hasPixels &&
                (s->borderLeft > 0 || s->borderRight > 0 || s->borderTop > 0 || s->borderBottom > 0);
  // A horizontal, vertical or full-circle fill at amount 1 is just the rectangle, so it may take
  // the exact-copy path below.
  bool whole = !cmd.filled || (cmd.fillAmount >= 1 && cmd.fillMethod != FillMethod::Radial90 &&
                               cmd.fillMethod != FillMethod::Radial180);
  int turns = QuarterTurns(cmd.transform);
  if (!sliced && whole && turns >= 0) {
    // The common case: an upright (or quarter-turned) rectangle.
    const Rect& r = cmd.rect;
    SDL_FPoint a = m.ToPixels(cmd.transform.Apply(r.Min())), b = m.ToPixels(cmd.transform.Apply(r.Max()));
    // A quarter turn can swap which corner comes out on the left or at the top, so the edges are
    // sorted again.
    float x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x), y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    SDL_Color c = ToSdl(cmd.color);
    if (!hasPixels) {
      FillAligned({x0, y0, x1 - x0, y1 - y0}, c);
      return;
    }
    int px = static_cast<int>(std::lround(x0)), py = static_cast<int>(std::lround(y0));
    // The size comes from the rounded edges, so sprites that share an edge meet: 2.4 and 12.6 give
    // px = 2 and pw = 13 - 2 = 11.
    int pw = static_cast<int>(std::lround(x1)) - px, ph = static_cast<int>(std::lround(y1)) - py;
    if (pw <= 0 || ph <= 0) return;
    bool odd = (turns & 1) != 0;
    // SizedSprite wants the size before the turn, so an odd turn swaps the two. Null means no
    // exact copy is to be had now, and the sprite is drawn through its scaled texture below.
    if (const SizedEntry* e = SizedSprite(*s, odd ? ph : pw, odd ? pw : ph, turns)) {
      Picture pic{e->texture, e->pixels.empty() ? nullptr : e->pixels.data(), nullptr, pw, ph, e->ink};
      if (e->page >= 0) {
        AtlasPage& page = pages_[static_cast<std::size_t>(e->page)];
        // Marks the page as drawn from, which keeps AtlasPut from picking it as the one used
        // longest ago.
        page.lastUsed = frame_;
        pic.texture = page.texture;
        pic.place = e->place;
        pic.textureWidth = pic.textureHeight = AtlasSize;
      }
      CopyExact(pic, px, py, c);
      return;
    }
  }
  SDL_Texture* tex = hasPixels ? SpriteTexture(*s) : nullptr;
  // Tested before slicing, so a command that is both filled and sliced is drawn filled, without
  // borders.
  if (cmd.filled) {
    DrawUnitPolygon(cmd, m, tex, FillPolygon(cmd.fillMethod, cmd.fillAmount, cmd.fillOrigin, cmd.fillClockwise));
    return;
  }
  if (!sliced) {
    DrawUnitPolygon(cmd, m, tex, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    return;
  }
  // Nine-slice: borders keep their size (one sprite pixel = one canvas
  // unit), shrunk evenly when the rectangle is smaller than both borders.
  const Rect& r = cmd.rect;
  // Two borders of 30 in a width of 40 give fx = 40 / 60, so each shrinks to 20 and the middle
  // column to nothing. The 1e-3 keeps a pair of zero borders from dividing by zero.
  float fx = std::min(1.0f, r.width / std::max(1e-3f, s->borderLeft + s->borderRight));
  float fy = std::min(1.0f, r.height / std::max(1e-3f, s->borderBottom + s->borderTop));
  float xs[4] = {r.x, r.x + s->borderLeft * fx, r.xMax() - s->borderRight * fx, r.xMax()};
  float ys[4] = {r.y, r.y + s->borderBottom * fy, r.yMax() - s->borderTop * fy, r.yMax()};
  float us[4] = {0, s->borderLeft / s->width, 1 - s->borderRight / s->width, 1};
  // Runs from 1 to 0 because ys goes from bottom to top while texture rows start at the top.
  float vs[4] = {1, 1 - s->borderBottom / s->height, s->borderTop / s->height, 0};
  SDL_Color color = ToSdl(cmd.color);
  vertices_.clear();
  indices_.clear();
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) vertices_.push_back({m.ToPixels(cmd.transform.Apply({xs[i], ys[j]})), color, {us[i], vs[j]}});
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      // Vertices form a 4 x 4 grid, row by row from the bottom. Cell (0, 0) uses 0, 1, 5 and 0, 5,
      // 4, and the nine cells give 54 indices.
      int a = j * 4 + i;
      indices_.insert(indices_.end(), {a, a + 1, a + 5, a, a + 5, a + 4});
    }
  if (batching_) {
    AddTriangles(tex, vertices_.data(), 16, indices_.data(), static_cast<int>(indices_.size()));
    return;
  }
  PixelsWillChange();
  SDL_RenderGeometry(renderer_, tex, vertices_.data(), 16, indices_.data(), static_cast<int>(indices_.size()));
  RendererWillDraw();
}

// Renders the line at the pixel size it will have on screen, then copies it unscaled when it is
// upright, or stretches and turns it as a textured quad.
void DrawListRenderer::DrawText(const DrawCommand& cmd, const CanvasMapping& m) {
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
  // Back to local units, both by the vertical scale, so the glyphs keep their proportions: 40
  // pixels at 2 pixels per unit are 20 units.
  float w = e->width / pixelsPerUnitY, h = e->height / pixelsPerUnitY;
  const Rect& r = cmd.rect;
  // 0 is left, 1 centre and 2 right; a command whose node has no Text component is aligned left.
  int column = 0;
  if (cmd.node)
    if (const Text* text = cmd.node->GetComponent<Text>()) column = static_cast<int>(text->alignment) % 3;
  float x = column == 0 ? r.x : column == 1 ? r.Center().x - w / 2 : r.xMax() - w;
  float y = r.Center().y - h / 2;
  // Upright lines drawn at their rendered size are plain copies: crisp and cheap.
  if (QuarterTurns(t) == 0) {
    float dw = w * sx * m.ScaleX(), dh = h * sy * m.ScaleY();
    SDL_FPoint centre = m.ToPixels(t.Apply({x + w / 2, y + h / 2}));
    // Less than a pixel of difference counts as the same size. A transform that stretches x and y
    // unequally fails this and takes the quad below.
    if (std::fabs(dw - e->width) < 1 && std::fabs(dh - e->height) < 1) {
      Picture pic{e->texture, nullptr, target_ && !e->coverage.empty() ? e->coverage.data() : nullptr, e->width,
                  e->height, e->ink};
      if (e->page >= 0) {
        AtlasPage& page = pages_[static_cast<std::size_t>(e->page)];
        page.lastUsed = frame_;
        pic.texture = page.texture;
        pic.place = e->place;
        pic.textureWidth = pic.textureHeight = AtlasSize;
      }
      CopyExact(pic, static_cast<int>(std::lround(centre.x - dw / 2)), static_cast<int>(std::lround(centre.y - dh / 2)),
                ToSdl(cmd.color));
      return;
    }
  }
  SDL_Texture* tex = e->texture;
  if (!tex) {
    // Written as pixels so far; a turned or stretched line needs a texture.
    auto* entry = const_cast<TextEntry*>(e);
    std::vector<std::uint32_t> px(entry->coverage.size());
    // Coverage becomes the alpha of a white texel, ready to be tinted.
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = 0xFFFFFF00u | entry->coverage[i];
    entry->texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_STATIC, e->width, e->height);
    if (!entry->texture) return;
    SDL_UpdateTexture(entry->texture, nullptr, px.data(), e->width * 4);
    SDL_SetTextureBlendMode(entry->texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(entry->texture, SDL_ScaleModeLinear);
    std::size_t more = px.size() * 4;
    // Added to the entry and to the total alike, since eviction later subtracts entry.bytes.
    entry->bytes += more;
    Account(static_cast<std::ptrdiff_t>(more));
    tex = entry->texture;
  }
  // DrawUnitPolygon reads its rectangle from the command, so a copy carries the text's own box.
  DrawCommand quad = cmd;
  quad.rect = {x, y, w, h};
  DrawUnitPolygon(quad, m, tex, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
}

// Returns the sprite resampled to exactly this size and turn, from the cache or newly made. Null,
// when the picture is too big, its size is still changing or no texture can be made, sends the
// caller to SpriteTexture.
const DrawListRenderer::SizedEntry* DrawListRenderer::SizedSprite(const Sprite& sprite, int width, int height,
                                                                  int turns) {
  // Pictures larger than the budget allows are scaled by the renderer.
  if (static_cast<std::size_t>(width) * height * 4 > budget_ / 4 || width > 4096 || height > 4096) return nullptr;
  if (!sprite.backendCache) sprite.backendCache = std::make_shared<char>(0);
  SizedKey key{&sprite, width, height, turns};
  auto it = sized_.find(key);
  if (it != sized_.end()) {
    // The entry holds a weak reference to the sprite's token. Once that sprite has died, lock()
    // gives null, which differs from the token of a new sprite.
    if (it->second.owner.lock() == sprite.backendCache) {
      it->second.lastUsed = frame_;
      return &it->second;
    }
    // A new sprite at a dead one's address.
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    Account(-static_cast<std::ptrdiff_t>(it->second.bytes));
    sized_.erase(it);
  }
  // A size that differs from the one asked for in the previous frame is an
  // animation (a scale tween): resampling every frame would cost more than
  // scaling on the fly, so wait until it settles.
  auto [seen, first] = sizeChanges_.try_emplace(&sprite);
  SizeChange& change = seen->second;
  // Asked for 100 wide in frame 10 and 104 in frame 11, the sprite is moving; 104 again in frame
  // 12 counts as settled and is resampled. Two sizes within one frame are not movement, since
  // change.frame then equals frame_.
  bool moving = !first && change.frame + 1 == frame_ &&
                (change.width != width || change.height != height || change.turns != turns);
  change = {frame_, width, height, turns};
  if (moving) {
    // The exact copy is still to be made, which needs one more frame even if the scene stands
    // still.
    wantsAnotherFrame_ = true;
    return nullptr;
  }
  SizedEntry entry;
  entry.owner = sprite.backendCache;
  entry.lastUsed = frame_;
  entry.pixels = sprite.width == width && sprite.height == height && turns == 0
                     ? sprite.pixels
                     : ResampleSprite(sprite.pixels.data(), sprite.width, sprite.height, width, height, turns);
  // The ink scan and the upload below read width * height pixels, so the array is brought to that
  // length whatever it held.
  entry.pixels.resize(static_cast<std::size_t>(width) * height);
  entry.bytes = entry.pixels.size() * 4;
  bool odd = (turns & 1) != 0;
  // After an odd turn the pixels lie in rows of `height`, so the sides swap.
  int tw = odd ? height : width, th = odd ? width : height;
  entry.ink = InkBounds(tw, th, [&](int x, int y) { return (entry.pixels[static_cast<std::size_t>(y) * tw + x] & 0xFF) != 0; });
  // With a target surface the pixels stay in memory for copying by hand. Otherwise they go to the
  // atlas, or to a texture of their own if that refuses. The entry is not yet in sized_, so a page
  // reset inside AtlasPut cannot erase it.
  if (!target_ && (entry.page = AtlasPut(tw, th, entry.pixels.data(), entry.place)) >= 0) {
    entry.pixels.clear();
    entry.pixels.shrink_to_fit();
  } else if (!target_) {
    entry.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_STATIC, tw, th);
    if (!entry.texture) return nullptr;
    SDL_UpdateTexture(entry.texture, nullptr, entry.pixels.data(), tw * 4);
    SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    // Drawn texel for pixel; nearest keeps it exact wherever it lands.
    SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeNearest);
    entry.pixels.clear();
    entry.pixels.shrink_to_fit();
  }
  Account(static_cast<std::ptrdiff_t>(entry.bytes));
  return &(sized_[key] = std::move(entry));
}

// Gives a texture of the whole sprite at its own size, for drawing it scaled, turned, sliced or
// partly filled. Null when the pixels are incomplete or the texture cannot be made.
SDL_Texture* DrawListRenderer::SpriteTexture(const Sprite& sprite) {
  if (sprite.pixels.empty() || sprite.width <= 0 || sprite.height <= 0 ||
      sprite.pixels.size() < static_cast<std::size_t>(sprite.width) * sprite.height)
    return nullptr;
  // The sprite's token tells a live sprite from a new one at the same address.
  if (!sprite.backendCache) sprite.backendCache = std::make_shared<char>(0);
  auto it = sprites_.find(&sprite);
  if (it != sprites_.end()) {
    if (it->second.owner.lock() == sprite.backendCache) {
      it->second.lastUsed = frame_;
      return it->second.texture;
    }
    SDL_DestroyTexture(it->second.texture);
    Account(-static_cast<std::ptrdiff_t>(it->second.bytes));
    sprites_.erase(it);
  }
  SDL_Texture* tex =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_STATIC, sprite.width, sprite.height);
  if (!tex) return nullptr;
  SDL_UpdateTexture(tex, nullptr, sprite.pixels.data(), sprite.width * 4);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  // Linear, because this texture gets stretched, unlike the exact copies.
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  std::size_t bytes = static_cast<std::size_t>(sprite.width) * sprite.height * 4;
  sprites_[&sprite] = {sprite.backendCache, tex, bytes, frame_};
  Account(static_cast<std::ptrdiff_t>(bytes));
  return tex;
}

const DrawListRenderer::TextEntry* DrawListRenderer::TextTexture(const std::string& text, int pixelSize) {
  std::string key = std::to_string(pixelSize);
  // The separator keeps size 1 with text "23" apart from size 12 with text "3".
  key += '\x1f';
  key += text;
  auto it = texts_.find(key);
  if (it != texts_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  TTF_Font* font = FontLibrary::Shared().At(pixelSize);
  if (!font) return nullptr;
  // Rendered in white, so one cached line serves any colour by tinting.
  SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!surface) return nullptr;
  TextEntry e;
  e.width = surface->w;
  e.height = surface->h;
  e.lastUsed = frame_;
  if ((target_ || batching_) && surface->format->BytesPerPixel == 4 && !SDL_MUSTLOCK(surface)) {
    // White glyphs: the alpha channel is all there is to keep.
    e.coverage.resize(static_cast<std::size_t>(e.width) * e.height);
    Uint32 amask = surface->format->Amask;
    int ashift = surface->format->Ashift;
    for (int y = 0; y < e.height; ++y) {
      const auto* row = reinterpret_cast<const Uint32*>(static_cast<const char*>(surface->pixels) + y * surface->pitch);
      for (int x = 0; x < e.width; ++x)
        e.coverage[static_cast<std::size_t>(y) * e.width + x] = static_cast<std::uint8_t>((row[x] & amask) >> ashift);
    }
    e.bytes = e.coverage.size();
    e.ink = InkBounds(e.width, e.height,
                      [&](int x, int y) { return e.coverage[static_cast<std::size_t>(y) * e.width + x] != 0; });
    if (batching_) {
      std::vector<std::uint32_t> rgba(e.coverage.size());
      for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = 0xFFFFFF00u | e.coverage[i];
      e.page = AtlasPut(e.width, e.height, rgba.data(), e.place);
      if (e.page >= 0) {
        // Counts both copies: a 100 x 20 line takes 2000 bytes of coverage, kept for a later
        // turned draw, and 8000 in the atlas.
        e.bytes += rgba.size() * 4;
      } else {
        // No room in the atlas: the line gets its own texture and its coverage is let go.
        e.texture = SDL_CreateTextureFromSurface(renderer_, surface);
        if (e.texture) {
          SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
          SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
          e.bytes += rgba.size() * 4;
        }
        e.coverage.clear();
        e.coverage.shrink_to_fit();
      }
    }
  } else {
    if (surface->format->BytesPerPixel == 4 && SDL_LockSurface(surface) == 0) {
      Uint32 amask = surface->format->Amask;
      e.ink = InkBounds(e.width, e.height, [&](int x, int y) {
        return (reinterpret_cast<const Uint32*>(static_cast<const char*>(surface->pixels) + y * surface->pitch)[x] &
                amask) != 0;
      });
      SDL_UnlockSurface(surface);
    } else {
      // Without readable pixels the whole line counts as ink.
      e.ink = {0, 0, e.width, e.height};
    }
    e.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    if (e.texture) {
      SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
    }
    e.bytes = static_cast<std::size_t>(e.width) * e.height * 4;
  }
  SDL_FreeSurface(surface);
  // A line that left nothing to draw from is not cached, so the next request tries again.
  if (!e.texture && e.coverage.empty() && e.page < 0) return nullptr;
  Account(static_cast<std::ptrdiff_t>(e.bytes));
  return &texts_.emplace(std::move(key), std::move(e)).first->second;
}

void DrawListRenderer::Evict() {
  // Textures of dead sprites go now and then (their sprites are gone for good).
  if (frame_ % 64 == 0) {
    for (auto i = sprites_.begin(); i != sprites_.end();) {
      if (i->second.owner.expired()) {
        SDL_DestroyTexture(i->second.texture);
        Account(-static_cast<std::ptrdiff_t>(i->second.bytes));
        i = sprites_.erase(i);
      } else {
        ++i;
      }
    }
    for (auto i = sized_.begin(); i != sized_.end();) {
      if (i->second.owner.expired()) {
        // An entry in the atlas has no texture here; its texels stay taken until the page is
        // reset.
        if (i->second.texture) SDL_DestroyTexture(i->second.texture);
        Account(-static_cast<std::ptrdiff_t>(i->second.bytes));
        i = sized_.erase(i);
      } else {
        ++i;
      }
    }
    // A record older than the previous frame can no longer make SizedSprite see movement, so
    // dropping it changes nothing.
    for (auto i = sizeChanges_.begin(); i != sizeChanges_.end();)
      i = i->second.frame + 1 < frame_ ? sizeChanges_.erase(i) : std::next(i);
  }
  // Over the budget (or with more lines than a screen shows: timers and
  // scores make a new line every second) the least recently used textures
  // not drawn in this frame go, down to three quarters of the bound.
  constexpr std::size_t kMaxTextLines = 1024;
  if (bytes_ <= budget_ && texts_.size() <= kMaxTextLines) return;
  // `key` points at the key inside the map's entry, or is the sprite pointer itself, so it holds
  // until that entry is erased; each victim is looked up once.
  struct Victim {
    std::uint64_t lastUsed;
    int kind;  // 0 text, 1 sized sprite, 2 whole sprite
    const void* key;
  };
  std::vector<Victim> victims;
  for (auto& [k, e] : texts_)
    if (e.lastUsed < frame_) victims.push_back({e.lastUsed, 0, &k});
  for (auto& [k, e] : sized_)
    if (e.lastUsed < frame_) victims.push_back({e.lastUsed, 1, &k});
  for (auto& [k, e] : sprites_)
    if (e.lastUsed < frame_) victims.push_back({e.lastUsed, 2, k});
  std::sort(victims.begin(), victims.end(), [](const Victim& a, const Victim& b) { return a.lastUsed < b.lastUsed; });
  for (const Victim& v : victims) {
    // Stopping at three quarters, 768 lines for the text bound, leaves room so that the next few
    // entries do not start another sweep.
    bool overBytes = bytes_ > budget_ / 4 * 3, overLines = texts_.size() > kMaxTextLines / 4 * 3;
    if (!overBytes && !overLines) break;
    // When just the number of lines is too high, sprites are spared.
    if (!overBytes && v.kind != 0) continue;
    if (v.kind == 0) {
      auto it = texts_.find(*static_cast<const std::string*>(v.key));
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      Account(-static_cast<std::ptrdiff_t>(it->second.bytes));
      texts_.erase(it);
    } else if (v.kind == 1) {
      auto it = sized_.find(*static_cast<const SizedKey*>(v.key));
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      Account(-static_cast<std::ptrdiff_t>(it->second.bytes));
      sized_.erase(it);
    } else {
      auto it = sprites_.find(static_cast<const Sprite*>(v.key));
      SDL_DestroyTexture(it->second.texture);
      Account(-static_cast<std::ptrdiff_t>(it->second.bytes));
      sprites_.erase(it);
    }
  }
}
