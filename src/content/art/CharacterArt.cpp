/*
 * Paints a character in layers on one square canvas: ground shadow, head feature, body, face
 * patch, gem or beak, and the mood's face last. Later paint covers earlier paint, so the order of
 * the calls is the layering. FromPath splits a resource path into id and mood, and Draw takes the
 * colours and feature for that id from ArtPalette. Shapes are signed distances, negative inside:
 * min joins shapes, max intersects them, and a negated distance cuts one away. Positions are fixed
 * pixels on the 256 canvas with y growing downward.
 */
#include "content/art/CharacterArt.h"

#include <algorithm>
#include <cmath>

#include "content/art/ArtCanvas.h"
#include "content/art/ArtPalette.h"

namespace CharacterArt {
namespace {
using F = CharacterLook::Feature;
using Sdf = ArtCanvas::Sdf;
// Pixels added outside a shape, so an outlined shape needs this much free room on every side.
constexpr float kOutline = 6;

// Shapes drawn through the painter get an outline; inner details go straight to `c` and get none.
// It holds the canvas by reference and must not outlive it.
struct Painter {
  ArtCanvas& c;
  Color outline;
  // A shape with the character's outline around it.
  void Shape(const Sdf& sdf, ArtCanvas::Box box, Color fill) {
    // The outline is the same shape grown by kOutline and painted first, so the fill leaves only
    // the rim showing. The box has to grow with it or the rim would be cut off.
    c.Fill([&](Vec2 p) { return sdf(p) - kOutline; }, ArtCanvas::Grow(box, kOutline), outline);
    c.Fill(sdf, box, fill);
  }
  void Circle(Vec2 m, float r, Color fill) {
    Shape([=](Vec2 p) { return ArtCanvas::CircleSdf(p, m, r); }, {m.x - r, m.y - r, m.x + r, m.y + r}, fill);
  }
  void Poly(std::vector<Vec2> pts, Color fill) {
    // The box starts inside out, so the first point sets all four sides.
    ArtCanvas::Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (Vec2 p : pts) b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
    // Slightly rounded corners read friendlier at small sizes.
    Shape([pts](Vec2 p) { return ArtCanvas::PolygonSdf(p, pts) - 3; }, ArtCanvas::Grow(b, 3), fill);
  }
  void Stroke(Vec2 a, Vec2 b, float width, Color fill) {
    float h = width / 2;
    Shape([=](Vec2 p) { return ArtCanvas::SegmentSdf(p, a, b, h); },
          {std::min(a.x, b.x) - h, std::min(a.y, b.y) - h, std::max(a.x, b.x) + h, std::max(a.y, b.y) + h}, fill);
  }
  // A leaf or petal: the lens between two circles.
  void Lens(Vec2 a, Vec2 b, float bulge, Color fill) {
    // Two equal circles pass through both tips, and their overlap is `bulge` wide on each side of
    // the line a-b. With half = 30 and bulge = 10, r = (900 + 100) / 20 = 50 and the centres lie
    // 40 off the line. `bulge` must be above zero because it is a divisor.
    Vec2 mid = (a + b) * 0.5f, d = b - a;
    // The lower limit keeps the division finite when both tips coincide.
    Vec2 n = Vec2{-d.y, d.x} / std::max(d.Length(), 1e-3f);
    float half = d.Length() / 2;
    float r = (half * half + bulge * bulge) / (2 * bulge);
    Vec2 c1 = mid + n * (r - bulge), c2 = mid - n * (r - bulge);
    Shape([=](Vec2 p) { return std::max(ArtCanvas::CircleSdf(p, c1, r), ArtCanvas::CircleSdf(p, c2, r)); },
          {std::min(a.x, b.x) - bulge, std::min(a.y, b.y) - bulge, std::max(a.x, b.x) + bulge, std::max(a.y, b.y) + bulge},
          fill);
  }
};

// Runs before the body is painted. The shapes reach down past the body's upper edge (y = 68 in the
// middle), so the body hides where they join. Paired features are mirrored about x = 128, which
// means their x values add up to 256.
void DrawFeature(Painter& pt, const CharacterLook& look) {
  Color body = look.body, accent = look.accent, dark = ArtColor::Shade(look.body, -0.25f);
  switch (look.feature) {
    case F::CatEars:
      pt.Poly({{50, 108}, {62, 34}, {116, 72}}, body);
      pt.Poly({{206, 108}, {194, 34}, {140, 72}}, body);
      pt.c.Polygon({{66, 92}, {72, 52}, {100, 74}}, accent);
      pt.c.Polygon({{190, 92}, {184, 52}, {156, 74}}, accent);
      break;
    case F::BearEars:
      pt.Circle({66, 82}, 30, body);
      pt.Circle({190, 82}, 30, body);
      pt.c.Circle({66, 82}, 15, accent);
      pt.c.Circle({190, 82}, 15, accent);
      break;
    case F::BunnyEars:
      pt.Stroke({98, 96}, {84, 32}, 38, body);
      pt.Stroke({158, 96}, {172, 32}, 38, body);
      pt.c.Line({96, 84}, {86, 38}, 16, accent);
      pt.c.Line({160, 84}, {170, 38}, 16, accent);
      break;
    case F::LeafSprout:
      pt.Stroke({128, 80}, {128, 44}, 7, dark);
      pt.Lens({128, 46}, {84, 22}, 14, accent);
      pt.Lens({128, 46}, {170, 18}, 16, ArtColor::Shade(accent, -0.15f));
      break;
    case F::Antenna:
      pt.Stroke({128, 80}, {128, 36}, 7, dark);
      // The glow has radius 22 and the bulb with its outline covers 19, so a faint ring 3 pixels
      // wide remains.
      pt.c.Circle({128, 30}, 22, ArtColor::WithAlpha(accent, 0.35f));
      pt.Circle({128, 30}, 13, accent);
      break;
    case F::Flame: {
      Color outer = ArtColor::Shade(body, 0.1f);
      // The four parts are joined into one distance so that a single outline runs around the whole
      // flame. Drawn one by one, each would show its rim across its neighbours.
      pt.Shape([](Vec2 p) {
        return std::min({ArtCanvas::CircleSdf(p, {128, 76}, 34),
                         ArtCanvas::PolygonSdf(p, {{98, 66}, {128, 12}, {158, 66}}),
                         ArtCanvas::PolygonSdf(p, {{94, 80}, {84, 30}, {118, 60}}),
                         ArtCanvas::PolygonSdf(p, {{162, 80}, {172, 30}, {138, 60}})});
      }, {80, 10, 176, 112}, outer);
      pt.c.Fill([](Vec2 p) {
        return std::min(ArtCanvas::CircleSdf(p, {128, 74}, 18), ArtCanvas::PolygonSdf(p, {{112, 70}, {128, 34}, {144, 70}}));
      }, {108, 30, 148, 94}, accent);
      break;
    }
    case F::RockSpikes:
      pt.Poly({{78, 92}, {86, 36}, {112, 78}}, dark);
      pt.Poly({{108, 78}, {128, 20}, {148, 78}}, ArtColor::Shade(body, -0.1f));
      pt.Poly({{144, 78}, {170, 36}, {178, 92}}, dark);
      pt.c.Polygon({{120, 70}, {128, 34}, {132, 70}}, ArtColor::WithAlpha(accent, 0.8f));
      break;
    case F::Horns:
      pt.Shape([](Vec2 p) { return ArtCanvas::ArcSdf(p, {96, 82}, 34, 190, 265, 10); }, {50, 36, 142, 128}, accent);
      pt.Shape([](Vec2 p) { return ArtCanvas::ArcSdf(p, {160, 82}, 34, 275, 350, 10); }, {114, 36, 206, 128}, accent);
      break;
    case F::Crest:
      pt.Poly({{86, 84}, {98, 36}, {118, 74}}, accent);
      pt.Poly({{112, 72}, {128, 20}, {144, 72}}, accent);
      pt.Poly({{138, 74}, {158, 36}, {170, 84}}, accent);
      break;
    case F::Feathers:
      pt.Lens({124, 74}, {100, 14}, 13, accent);
      pt.Lens({130, 74}, {134, 14}, 13, ArtColor::Shade(body, -0.12f));
      pt.Lens({136, 76}, {166, 20}, 13, accent);
      break;
    case F::Gem:
      break;  // drawn on the forehead, in front
  }
}

// Works at the same positions for every character, so a new feature has to leave this area free.
// Only the sparkles take the character's own colour.
void DrawFace(ArtCanvas& c, const CharacterLook& look, Mood mood) {
  Color ink = Color::FromRgb(0x2B2230);
  Color white = Color::White();
  Color blush = ArtColor::WithAlpha(Color::FromRgb(0xFF6F91), mood == Mood::Glad ? 0.55f : 0.35f);
  Vec2 le{98, 140}, re{158, 140};
  // Cheeks.
  if (mood != Mood::Sad) {
    c.Ellipse({76, 170}, {15, 9}, blush);
    c.Ellipse({180, 170}, {15, 9}, blush);
  }
  switch (mood) {
    case Mood::Basic:
      for (Vec2 e : {le, re}) {
        c.Ellipse(e, {10, 13}, ink);
        // The glint has the same offset in both eyes and is not mirrored, so the light seems to
        // come from the upper left, as it does on the body.
        c.Circle(e + Vec2{-3.5f, -5}, 3.6f, white);
      }
      // Angles are in degrees, clockwise from the right because y grows downward. 25 to 155 passes
      // through 90, the lowest point, and makes a smile; the ranges through 270 below arch upward.
      c.Arc({128, 160}, 15, 25, 155, 6, ink);
      break;
    case Mood::Glad: {
      for (Vec2 e : {le, re}) c.Arc(e + Vec2{0, 6}, 13, 200, 340, 7, ink);
      // Open mouth: the lower half of an ellipse, with a tongue.
      Vec2 m{128, 164};
      Color mouth = Color::FromRgb(0x8C1C36);
      // m.y - p.y is negative only below y = 164, so max keeps the lower half. At (128, 160) it is
      // 4 and nothing is painted; at (128, 180) both terms are negative and the mouth is.
      c.Fill([=](Vec2 p) { return std::max(ArtCanvas::EllipseSdf(p, m, {24, 22}), m.y - p.y); }, {100, 160, 156, 190}, mouth);
      // The mouth's two terms are repeated to clip the tongue. Its circle starts at y = 176 and
      // the mouth ends at 186, so only that part shows.
      c.Fill([=](Vec2 p) {
        return std::max({ArtCanvas::EllipseSdf(p, m, {24, 22}), m.y - p.y, ArtCanvas::CircleSdf(p, {128, 190}, 14)});
      }, {104, 172, 152, 190}, Color::FromRgb(0xFF8FA3));
      // Sparkles.
      Color spark = ArtColor::Shade(look.body, 0.15f);
      c.Star({212, 54}, 16, 5, 4, 0, spark);
      c.Star({38, 64}, 10, 3.5f, 4, 0, spark);
      c.Star({226, 100}, 8, 3, 4, 0, spark);
      break;
    }
    case Mood::Sad: {
      for (Vec2 e : {le, re}) {
        c.Ellipse(e + Vec2{0, 4}, {9, 11}, ink);
        c.Circle(e + Vec2{-3, 0}, 3.2f, white);
      }
      // The inner ends are 8 pixels higher than the outer ones, which gives the worried look.
      c.Line({80, 120}, {106, 112}, 6, ink);
      c.Line({176, 120}, {150, 112}, 6, ink);
      c.Arc({128, 186}, 15, 210, 330, 6, ink);
      // A tear under the left eye.
      Color tear = Color::FromRgb(0x6EC6FF);
      c.Fill([](Vec2 p) {
        return std::min(ArtCanvas::CircleSdf(p, {88, 178}, 9), ArtCanvas::PolygonSdf(p, {{80, 175}, {88, 156}, {96, 175}}));
      }, {76, 154, 100, 190}, tear);
      c.Circle({85, 177}, 2.6f, ArtColor::WithAlpha(white, 0.9f));
      break;
    }
  }
}
}  // namespace

// The picture depends on `id` and `mood` alone; `path` is just passed on to the finished sprite.
std::shared_ptr<Sprite> Draw(const std::string& id, Mood mood, const std::string& path) {
  const CharacterLook* look = ArtPalette::Character(id);
  if (!look) return nullptr;
  ArtCanvas c(Size, Size);
  Painter pt{c, ArtColor::Shade(look->body, -0.45f)};
  // Ground shadow.
  c.Shadow([](Vec2 p) { return ArtCanvas::EllipseSdf(p, {128, 238}, {74, 9}); }, {54, 229, 202, 247}, 8,
           ArtColor::WithAlpha(Color::Black(), 0.22f));
  DrawFeature(pt, *look);
  // Body: a soft rounded blob, a lighter face patch and a shading band.
  Vec2 centre{128, 152};
  Vec2 radii{94, 84};
  // With its outline the body spans x 28 to 228 and y 62 to 242, which still fits the canvas.
  pt.Shape([=](Vec2 p) { return ArtCanvas::EllipseSdf(p, centre, radii); },
           {centre.x - radii.x, centre.y - radii.y, centre.x + radii.x, centre.y + radii.y}, look->body);
  // Keeps what is inside the body but outside the same ellipse moved 10 left and 12 up, leaving a
  // crescent at the lower right. The 1 pixel inset holds it off the outline.
  c.Fill([=](Vec2 p) {
    return std::max(ArtCanvas::EllipseSdf(p, centre, radii - Vec2{1, 1}), -ArtCanvas::EllipseSdf(p, centre + Vec2{-10, -12}, radii));
  }, {centre.x - radii.x, centre.y - radii.y, centre.x + radii.x, centre.y + radii.y}, ArtColor::Shade(look->body, -0.12f));
  c.Ellipse({128, 164}, {64, 50}, ArtColor::WithAlpha(look->accent, 0.85f));
  c.Ellipse({82, 104}, {16, 9}, ArtColor::WithAlpha(Color::White(), 0.45f));
  // The gem starts at y = 70, inside the body, so it can only be drawn once the body is there.
  if (look->feature == F::Gem) {
    Painter gem{c, ArtColor::Shade(look->body, -0.45f)};
    gem.Poly({{128, 70}, {146, 90}, {128, 112}, {110, 90}}, look->accent);
    c.Polygon({{128, 74}, {140, 90}, {128, 90}}, ArtColor::WithAlpha(Color::White(), 0.7f));
  }
  if (look->feature == F::Feathers) {
    // A small beak above the mouth.
    c.Polygon({{116, 150}, {140, 150}, {128, 162}}, Color::FromRgb(0xF08A24));
  }
  DrawFace(c, *look, mood);
  return c.ToSprite(path);
}

std::shared_ptr<Sprite> FromPath(const std::string& path) {
  const std::string prefix = "Characters/";
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  if (path.rfind(prefix, 0) != 0) return nullptr;
  std::string rest = path.substr(prefix.size());
  auto slash = rest.find('/');
  if (slash == std::string::npos) return nullptr;
  // Everything after the first slash is the mood, so a further slash makes the mood unknown and
  // the result null.
  std::string id = rest.substr(0, slash), mood = rest.substr(slash + 1);
  Mood m;
  if (mood == "basic") m = Mood::Basic;
  else if (mood == "glad") m = Mood::Glad;
  else if (mood == "sad") m = Mood::Sad;
  else return nullptr;
  return Draw(id, m, path);
}

}  // namespace CharacterArt
