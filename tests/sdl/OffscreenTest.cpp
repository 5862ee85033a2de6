// Off-screen rendering without a display: a subtree with Japanese text
// rendered to PNG has its text, its colours, its clip and its fills where
// they belong.

#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/sdl/DrawListRenderer.h"
#include "engine/sdl/FontLibrary.h"
#include "engine/sdl/OffscreenRenderer.h"

namespace {
std::uint8_t R(std::uint32_t p) { return p >> 24; }
std::uint8_t G(std::uint32_t p) { return (p >> 16) & 0xFF; }
std::uint8_t B(std::uint32_t p) { return (p >> 8) & 0xFF; }
std::uint8_t A(std::uint32_t p) { return p & 0xFF; }

// Pixels in a box whose colour is near `rgb`.
int CountNear(const RgbaPicture& pic, int x0, int y0, int x1, int y1, unsigned rgb, int tolerance = 40) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(pic.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(pic.width, x1); ++x) {
      std::uint32_t p = pic.At(x, y);
      if (std::abs(R(p) - static_cast<int>((rgb >> 16) & 0xFF)) <= tolerance &&
          std::abs(G(p) - static_cast<int>((rgb >> 8) & 0xFF)) <= tolerance &&
          std::abs(B(p) - static_cast<int>(rgb & 0xFF)) <= tolerance && A(p) > 128)
        ++n;
    }
  return n;
}

std::string TempPng(const std::string& name) {
  // The process id keeps two test runs at once apart.
  return (std::filesystem::temp_directory_path() / ("bf-sdl-" + std::to_string(::getpid()) + "-" + name + ".png"))
      .string();
}
}  // namespace

TEST(Offscreen, JapaneseTextSubtreeToPng) {
  ASSERT_TRUE(FontLibrary::Shared().Ok()) << "no font; install fonts-noto-cjk";
  HeadlessBackend backend;
  Engine engine(backend);
  Node* card = engine.Root()->CreateChild("Card");
  card->SetSize({600, 300});
  card->SetAnchoredPosition({200, 400});  // off centre: the node's own box is rendered
  card->AddComponent<Image>()->color = Color::FromRgb(0x1E3A8A);
  Node* label = card->CreateChild("Label");
  label->SetSize({600, 120});
  label->SetAnchoredPosition({0, 60});
  auto* text = label->AddComponent<Text>("ブロック漢字", 80);
  text->color = Color::White();
  Node* badge = card->CreateChild("Badge");
  badge->SetSize({100, 100});
  badge->SetAnchoredPosition({-220, -90});
  badge->AddComponent<Image>()->color = Color::FromRgb(0xFF0000);
  backend.RunFrames(engine, 1);

  // Kept next to the art sheets for people to look at.
  std::string path = std::string(BF_ART_DIR) + "/japanese-text.png";
  ASSERT_TRUE(RenderToPng(card, 300, 150, path));
  RgbaPicture pic;
  ASSERT_TRUE(PngFile::Read(path, pic));
  ASSERT_EQ(pic.width, 300);
  ASSERT_EQ(pic.height, 150);
  // Text band (upper half, centre): white glyph strokes on blue, both present.
  int white = CountNear(pic, 30, 15, 270, 75, 0xFFFFFF, 60);
  int blue = CountNear(pic, 30, 15, 270, 75, 0x1E3A8A);
  EXPECT_GT(white, 400) << "glyphs must be drawn";
  EXPECT_GT(blue, 2000);
  // The six glyphs spread over the line: each sixth of it has ink.
  int lineLeft = 150 - 6 * 20, step = 40;  // 80 units at half scale = 40 px a glyph
  for (int g = 0; g < 6; ++g)
    EXPECT_GT(CountNear(pic, lineLeft + g * step, 15, lineLeft + (g + 1) * step, 75, 0xFFFFFF, 60), 20) << "glyph " << g;
  // Badge: red at its centre (x = (300 - 220) / 2 = 40, y = (150 + 90) / 2 = 120); none in the text band.
  EXPECT_GT(CountNear(pic, 25, 105, 55, 135, 0xFF0000, 10), 800);
  EXPECT_EQ(CountNear(pic, 0, 0, 300, 60, 0xFF0000, 10), 0);
}

TEST(Offscreen, WholeCanvasKeepsTheClearColourAndRotation) {
  HeadlessBackend backend;
  Engine engine(backend);
  Node* bar = engine.Root()->CreateChild("Bar");
  bar->SetSize({800, 100});
  bar->SetLocalRotation(90);  // now a vertical bar through the centre
  bar->AddComponent<Image>()->color = Color::FromRgb(0x00FF00);
  backend.RunFrames(engine, 1);
  RgbaPicture pic;
  ASSERT_TRUE(OffscreenRenderer::RenderNode(nullptr, 108, 192, pic));
  EXPECT_GT(CountNear(pic, 50, 60, 58, 130, 0x00FF00, 10), 400);   // along the vertical
  EXPECT_EQ(CountNear(pic, 0, 90, 40, 100, 0x00FF00, 10), 0);      // not along the horizontal
  EXPECT_EQ(A(pic.At(2, 2)), 255);                                  // opaque clear colour
}

TEST(Offscreen, FillsAndClipsCutWhereTheySay) {
  struct Case {
    FillMethod method;
    int origin;
    float amount;
    Vec2 inside, outside;  // unit square points (y up)
  } cases[] = {
      {FillMethod::Horizontal, 0, 0.5f, {0.25f, 0.5f}, {0.75f, 0.5f}},
      {FillMethod::Horizontal, 1, 0.5f, {0.75f, 0.5f}, {0.25f, 0.5f}},
      {FillMethod::Vertical, 0, 0.25f, {0.5f, 0.1f}, {0.5f, 0.5f}},
      {FillMethod::Radial360, 2, 0.25f, {0.7f, 0.9f}, {0.3f, 0.9f}},  // clockwise from the top: top-right quarter
      {FillMethod::Radial360, 0, 0.5f, {0.2f, 0.5f}, {0.8f, 0.5f}},   // clockwise from the bottom: left half
      {FillMethod::Radial90, 0, 0.5f, {0.3f, 0.9f}, {0.9f, 0.3f}},  // clockwise from the top edge
      {FillMethod::Radial180, 0, 0.5f, {0.2f, 0.9f}, {0.9f, 0.2f}},
  };
  auto inside = [](const std::vector<Vec2>& poly, Vec2 p) {
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
      if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
          p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
        in = !in;
    return in;
  };
  for (const auto& c : cases) {
    auto poly = FillPolygon(c.method, c.amount, c.origin, true);
    EXPECT_TRUE(inside(poly, c.inside)) << static_cast<int>(c.method) << "/" << c.origin;
    EXPECT_FALSE(inside(poly, c.outside)) << static_cast<int>(c.method) << "/" << c.origin;
  }
  EXPECT_TRUE(FillPolygon(FillMethod::Radial360, 0, 0, true).empty());

  // A clip rectangle keeps a wide bar inside it.
  DrawList list;
  list.canvasSize = {100, 100};
  DrawCommand cmd;
  cmd.rect = {-50, -10, 100, 20};
  cmd.color = Color::FromRgb(0x0000FF);
  cmd.hasClip = true;
  cmd.clip = {-20, -50, 40, 100};
  list.commands.push_back(cmd);
  RgbaPicture pic;
  ASSERT_TRUE(OffscreenRenderer::Render(list, {-50, -50, 100, 100}, 100, 100, pic));
  EXPECT_EQ(A(pic.At(50, 50)), 255);
  EXPECT_EQ(A(pic.At(10, 50)), 0);
  EXPECT_EQ(A(pic.At(90, 50)), 0);
}

TEST(Offscreen, RefusesBadSizesAndPaths) {
  HeadlessBackend backend;
  Engine engine(backend);
  EXPECT_FALSE(RenderToPng(nullptr, 0, 100, TempPng("zero")));
  EXPECT_FALSE(RenderToPng(nullptr, 100, 100000, TempPng("huge")));
  EXPECT_FALSE(RenderToPng(nullptr, 10, 10, "/proc/definitely/not/here.png"));
}
