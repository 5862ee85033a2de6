/*
 * Draws a list of commands into a floating-point RGB canvas on the CPU and packs the result as a
 * PNG file. Commands are painted in list order, so later ones blend over earlier ones. Text is
 * broken into small blocks, and these take the same route as plain rectangles: FillRect maps pixel
 * centres back into the command's local space, asks a callback for the colour and hands it to
 * Canvas::Blend. Canvas units have their origin in the middle with y up, while pixels start at the
 * top left with y down.
 */
#include "DrawListPng.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Sprite.h"

namespace {

struct Canvas {
  int w, h;
  float scale;
  Vec2 size;
  std::vector<float> rgb;  // 3 floats per pixel
  // Mixes a straight-alpha colour over the stored one: 0.2 under 1.0 at alpha 0.5 gives 0.6. The
  // test on the next line keeps the index inside the buffer.
  void Blend(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= w || y >= h || c.a <= 0) return;
    float* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
    p[0] = p[0] * (1 - c.a) + c.r * c.a;
    p[1] = p[1] * (1 - c.a) + c.g * c.a;
    p[2] = p[2] * (1 - c.a) + c.b * c.a;
  }
  // For a 200 x 100 canvas at scale 0.5, pixel (25, 25) maps to (-50, 0), and ToPixel maps that
  // back to (25, 25).
  Vec2 ToCanvas(float px, float py) const { return {px / scale - size.x / 2, size.y / 2 - py / scale}; }
  Vec2 ToPixel(Vec2 p) const { return {(p.x + size.x / 2) * scale, (size.y / 2 - p.y) * scale}; }
};

// Fills the local rectangle `r` under `m`, colouring each pixel with `shade`.
template <typename F>
void FillRect(Canvas& cv, const Matrix2D& m, Rect r, bool hasClip, Rect clip, F&& shade) {
  bool ok = false;
  Matrix2D inv = m.Inverse(&ok);
  // A transform that flattens the rectangle has no inverse, so nothing is drawn. Rejecting empty
  // sizes also prevents a division by zero when the shade coordinates are computed.
  if (!ok || r.width <= 0 || r.height <= 0) return;
  Vec2 corners[4] = {m.Apply(r.Min()), m.Apply({r.xMax(), r.y}), m.Apply(r.Max()), m.Apply({r.x, r.yMax()})};
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (Vec2 c : corners) {
    Vec2 p = cv.ToPixel(c);
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  // The bounds are cut to the canvas. A rectangle wholly outside leaves the start above the end,
  // and the loops do not run.
  int ix0 = std::max(0, static_cast<int>(std::floor(x0))), ix1 = std::min(cv.w - 1, static_cast<int>(std::ceil(x1)));
  int iy0 = std::max(0, static_cast<int>(std::floor(y0))), iy1 = std::min(cv.h - 1, static_cast<int>(std::ceil(y1)));
  for (int y = iy0; y <= iy1; ++y) {
    for (int x = ix0; x <= ix1; ++x) {
      Vec2 c = cv.ToCanvas(x + 0.5f, y + 0.5f);
      // The clip is tested in canvas space, before the inverse transform, so it stays upright even
      // when the rectangle is rotated.
      if (hasClip && !clip.Contains(c)) continue;
      Vec2 l = inv.Apply(c);
      // The upper limits are exclusive, so two rectangles sharing an edge under one transform do
      // not both paint a pixel there, which would show with translucent colours.
      if (l.x < r.x || l.x >= r.xMax() || l.y < r.y || l.y >= r.yMax()) continue;
      cv.Blend(x, y, shade((l.x - r.x) / r.width, (l.y - r.y) / r.height));
    }
  }
}

// 3 x 5 block glyphs for digits and capital letters (rows top first).
constexpr std::array<std::uint16_t, 36> kGlyphs{
    0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9, 0x79CF, 0x79EF, 0x7292, 0x7BEF, 0x7BCF,  // 0-9
    0x2BED, 0x6BAE, 0x7927, 0x6B6E, 0x79E7, 0x79E4, 0x796F, 0x5BED, 0x7497, 0x126A,  // A-J
    0x5BAD, 0x4927, 0x5FED, 0x6B6D, 0x2B6A, 0x6BA4, 0x2B7B, 0x6BAD, 0x388E, 0x7492,  // K-T
    0x5B6F, 0x5B6A, 0x5BFD, 0x5AAD, 0x5A92, 0x72A7};                                  // U-Z

// The result must follow the order of kGlyphs, digits first and then letters: 'c' becomes 'C' and
// gives 12. A result of -1 means there is no glyph.
int GlyphIndex(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  if (ch >= 'A' && ch <= 'Z') return 10 + ch - 'A';
  return -1;
}

void DrawText(Canvas& cv, const DrawCommand& cmd) {
  float em = cmd.fontSize;
  // At font size 40 a character advances 20 and a block is 5 wide, so a glyph is 15 x 25 with half
  // a block free on either side, centred on the rectangle's middle height.
  float advance = em * 0.5f;
  float x = cmd.rect.x;
  float baseY = cmd.rect.y + cmd.rect.height * 0.5f;
  for (char ch : cmd.text) {
    // UTF-8 continuation bytes are skipped, so a multi-byte character takes one advance and its
    // lead byte draws one faint box.
    if (static_cast<unsigned char>(ch) >= 0x80 && (static_cast<unsigned char>(ch) & 0xC0) == 0x80) continue;
    int g = GlyphIndex(ch);
    if (g >= 0) {
      float cell = advance / 4;  // 3 columns and a gap
      float top = baseY + 2.5f * cell;
      // Bit 14 is the top left block and bit 0 the bottom right, read row by row.
      for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
          if (kGlyphs[static_cast<std::size_t>(g)] & (1u << (14 - (row * 3 + col))))
            FillRect(cv, cmd.transform, {x + col * cell + cell * 0.5f, top - (row + 1) * cell, cell, cell}, cmd.hasClip,
                     cmd.clip, [&](float, float) { return cmd.color; });
    } else if (ch != ' ') {
      Color faint = cmd.color;
      faint.a *= 0.5f;
      FillRect(cv, cmd.transform, {x + advance * 0.2f, baseY - em * 0.3f, advance * 0.6f, em * 0.6f}, cmd.hasClip,
               cmd.clip, [&](float, float) { return faint; });
    }
    x += advance;
  }
}

// Table-driven CRC-32. The final inversion is left to the caller, so a returned value can be
// passed back in to continue a running sum.
std::uint32_t Crc(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0xFFFFFFFFu) {
  static std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// The length counts the data alone, but the checksum also covers the four type characters, which
// is why both are joined first.
void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  std::vector<std::uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  Put32(out, Crc(body.data(), body.size()) ^ 0xFFFFFFFFu);
}

}  // namespace

bool WriteDrawListPng(const DrawList& list, const std::string& path, float scale) {
  Canvas cv{static_cast<int>(list.canvasSize.x * scale), static_cast<int>(list.canvasSize.y * scale), scale,
            list.canvasSize, {}};
  cv.rgb.assign(static_cast<std::size_t>(cv.w) * cv.h * 3, 0.0f);
  for (int i = 0; i < cv.w * cv.h; ++i) {
    cv.rgb[static_cast<std::size_t>(i) * 3] = list.clearColor.r;
    cv.rgb[static_cast<std::size_t>(i) * 3 + 1] = list.clearColor.g;
    cv.rgb[static_cast<std::size_t>(i) * 3 + 2] = list.clearColor.b;
  }
  for (const DrawCommand& cmd : list.commands) {
    if (cmd.kind == DrawCommand::Kind::TextLine) {
      DrawText(cv, cmd);
      continue;
    }
    Rect r = cmd.rect;
    // Shrinking the size keeps the lower-left corner fixed, so fills grow from the left or from
    // the bottom. Width 200 at 0.25 leaves 50, and an amount of 0 draws nothing.
    if (cmd.filled && cmd.fillMethod == FillMethod::Horizontal) r.width *= cmd.fillAmount;
    if (cmd.filled && cmd.fillMethod == FillMethod::Vertical) r.height *= cmd.fillAmount;
    const Sprite* s = cmd.sprite;
    FillRect(cv, cmd.transform, r, cmd.hasClip, cmd.clip, [&](float u, float v) {
      Color c = cmd.color;
      if (s && s->width > 0 && s->height > 0 && !s->pixels.empty()) {
        int sx = std::clamp(static_cast<int>(u * s->width), 0, s->width - 1);
        // Sprite rows start at the top while v starts at the bottom. With height 4, v = 0.9 picks
        // row 0; v = 0 gives 4, which the clamp brings back to 3.
        int sy = std::clamp(static_cast<int>((1 - v) * s->height), 0, s->height - 1);
        std::uint32_t p = s->pixels[static_cast<std::size_t>(sy) * s->width + sx];
        c = c * Color(((p >> 24) & 0xFF) / 255.0f, ((p >> 16) & 0xFF) / 255.0f, ((p >> 8) & 0xFF) / 255.0f,
                      (p & 0xFF) / 255.0f);
      }
      return c;
    });
  }

  // PNG: 8-bit RGB, zlib "stored" blocks (no compression needed for tests).
  std::vector<std::uint8_t> raw;
  raw.reserve(static_cast<std::size_t>(cv.h) * (cv.w * 3 + 1));
  for (int y = 0; y < cv.h; ++y) {
    // PNG puts a filter byte before each row; 0 means the bytes are stored unchanged.
    raw.push_back(0);
    for (int x = 0; x < cv.w * 3; ++x)
      raw.push_back(static_cast<std::uint8_t>(
          std::clamp(cv.rgb[static_cast<std::size_t>(y) * cv.w * 3 + x], 0.0f, 1.0f) * 255.0f + 0.5f));
  }
  std::vector<std::uint8_t> z{0x78, 0x01};
  std::uint32_t a = 1, b = 0;
  // Adler-32 over the uncompressed bytes, which zlib expects at the end of the stream. The second
  // sum uses the already updated first one, so the order matters.
  for (std::uint8_t v : raw) a = (a + v) % 65521, b = (b + a) % 65521;
  for (std::size_t at = 0; at < raw.size() || at == 0;) {
    // A stored block has a 16-bit length. A 400 x 600 picture gives 720600 bytes: ten full blocks
    // and a last one of 65250.
    std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    bool last = at + n >= raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<std::uint8_t>(n & 0xFF));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    // The length is repeated inverted, low byte first, unlike the big-endian checksum below.
    z.push_back(static_cast<std::uint8_t>(~n & 0xFF));
    z.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xFF));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    if (last) break;
  }
  Put32(z, (b << 16) | a);

  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  Put32(ihdr, static_cast<std::uint32_t>(cv.w));
  Put32(ihdr, static_cast<std::uint32_t>(cv.h));
  // Bit depth 8, colour type 2 for RGB, then default compression, default filtering and no
  // interlacing.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  std::ofstream f(path, std::ios::binary);
  if (!f) return false;
  f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(f);
}
