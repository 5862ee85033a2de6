// Drawing only what changed, and keeping what drawing remembers bounded:
// the change tracker sees every difference a picture could show and nothing
// else; the window presents an unchanged scene once; the renderer's caches
// stay within their budget and let go of old sizes after a resize; the fast
// paths write the same pixels as the software renderer's own.

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/Tween.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/sdl/DrawListRenderer.h"
#include "engine/sdl/FontLibrary.h"
#include "engine/sdl/SdlBackend.h"

namespace {
DrawCommand Rectangle(Rect r, Color c) {
  DrawCommand cmd;
  cmd.rect = r;
  cmd.color = c;
  return cmd;
}

DrawCommand Line(const std::string& text, float fontSize, Rect box, Color c) {
  DrawCommand cmd;
  cmd.kind = DrawCommand::Kind::TextLine;
  cmd.text = text;
  cmd.fontSize = fontSize;
  cmd.rect = box;
  cmd.color = c;
  return cmd;
}

std::shared_ptr<Sprite> Checker(int w, int h) {
  auto s = std::make_shared<Sprite>();
  s->width = w;
  s->height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s->pixels.push_back((x + y) % 2 ? 0xFF0000FFu : 0x0000FF80u);
  return s;
}

// A software renderer over a surface of its own.
struct Target {
  SDL_Surface* surface;
  SDL_Renderer* renderer;
  Target(int w, int h)
      : surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888)),
        renderer(SDL_CreateSoftwareRenderer(surface)) {}
  ~Target() {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  std::uint32_t At(int x, int y) const {
    return reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(surface->pixels) + y * surface->pitch)[x];
  }
};
}  // namespace

TEST(DrawListChangeTracker, SeesEveryDifferenceAPictureCouldShow) {
  auto sprite = Checker(4, 4);
  DrawList base;
  base.canvasSize = {100, 100};
  base.commands.push_back(Rectangle({-10, -10, 20, 20}, Color::FromRgb(0x336699)));
  DrawCommand img = Rectangle({0, 0, 30, 30}, Color::White());
  img.sprite = sprite.get();
  base.commands.push_back(img);
  base.commands.push_back(Line("12", 40, {-20, 20, 40, 48}, Color::Black()));

  struct Case {
    const char* what;
    std::function<void(DrawList&)> change;
  } cases[] = {
      {"colour", [](DrawList& l) { l.commands[0].color.a = 0.5f; }},
      {"moved", [](DrawList& l) { l.commands[0].transform.tx = 1; }},
      {"turned", [](DrawList& l) { l.commands[1].transform = Matrix2D::TRS({0, 0}, 90, {1, 1}); }},
      {"resized", [](DrawList& l) { l.commands[1].rect.width = 31; }},
      {"text", [](DrawList& l) { l.commands[2].text = "13"; }},
      {"font size", [](DrawList& l) { l.commands[2].fontSize = 41; }},
      {"clip on", [](DrawList& l) { l.commands[0].hasClip = true; }},
      {"fill", [](DrawList& l) { l.commands[1].filled = true; l.commands[1].fillAmount = 0.5f; }},
      {"no sprite", [](DrawList& l) { l.commands[1].sprite = nullptr; }},
      {"one more", [](DrawList& l) { l.commands.push_back(l.commands[0]); }},
      {"one less", [](DrawList& l) { l.commands.pop_back(); }},
      {"clear colour", [](DrawList& l) { l.clearColor = Color::White(); }},
      {"canvas", [](DrawList& l) { l.canvasSize = {100, 200}; }},
  };
  for (const auto& c : cases) {
    DrawListChangeTracker tracker;
    EXPECT_TRUE(tracker.Changed(base)) << "the first list is always new";
    EXPECT_FALSE(tracker.Changed(base)) << c.what;
    DrawList changed = base;
    c.change(changed);
    EXPECT_TRUE(tracker.Changed(changed)) << c.what;
    EXPECT_FALSE(tracker.Changed(changed)) << c.what << " (twice)";
    EXPECT_TRUE(tracker.Changed(base)) << c.what << " (back)";
  }

  DrawListChangeTracker tracker;
  tracker.Changed(base);
  // A clip rectangle that is switched off does not matter.
  DrawList clipOff = base;
  clipOff.commands[0].clip = {1, 2, 3, 4};
  EXPECT_FALSE(tracker.Changed(clipOff));
  // Another sprite at the same address (the old one freed) is a change.
  sprite->backendCache = std::make_shared<char>(0);
  EXPECT_TRUE(tracker.Changed(base));
  EXPECT_FALSE(tracker.Changed(base));
  tracker.Reset();
  EXPECT_TRUE(tracker.Changed(base));
}

TEST(ResampleSprite, AveragesWithoutDarkEdgesAndTurnsCounterclockwise) {
  // Opaque red beside transparent black: the average is half-transparent
  // red, not dark red.
  std::uint32_t two[] = {0xFF0000FFu, 0x00000000u};
  auto one = ResampleSprite(two, 2, 1, 1, 1, 0);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0] >> 8, 0xFF0000u);
  EXPECT_NEAR(static_cast<int>(one[0] & 0xFF), 128, 1);

  // a b        b d        d c        c a
  // c d   ->   a c   ->   b a   ->   d b     (one, two, three quarter turns)
  std::uint32_t a = 0x110000FFu, b = 0x220000FFu, c = 0x330000FFu, d = 0x440000FFu;
  std::uint32_t grid[] = {a, b, c, d};
  struct Case {
    int turns;
    std::uint32_t expect[4];
  } cases[] = {{0, {a, b, c, d}}, {1, {b, d, a, c}}, {2, {d, c, b, a}}, {3, {c, a, d, b}}};
  for (const auto& t : cases) {
    auto out = ResampleSprite(grid, 2, 2, 2, 2, t.turns);
    ASSERT_EQ(out.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], t.expect[i]) << t.turns << " turns, pixel " << i;
  }
  // A wide picture turned once is tall.
  std::uint32_t row[] = {a, b, c};
  auto tall = ResampleSprite(row, 3, 1, 3, 1, 1);
  ASSERT_EQ(tall.size(), 3u);
  EXPECT_EQ(tall[0], c);  // the right end goes to the top
  EXPECT_EQ(tall[2], a);
  // Growing interpolates between neighbours and keeps the ends.
  std::uint32_t ends[] = {0x000000FFu, 0xFF0000FFu};
  auto grown = ResampleSprite(ends, 2, 1, 4, 1, 0);
  ASSERT_EQ(grown.size(), 4u);
  EXPECT_EQ(grown[0], 0x000000FFu);
  EXPECT_EQ(grown[3], 0xFF0000FFu);
  EXPECT_GT(grown[2] >> 24, grown[1] >> 24);
  EXPECT_TRUE(ResampleSprite(nullptr, 2, 2, 1, 1, 0).empty());
}

TEST(DrawListRenderer, WrittenTextMatchesTheSoftwareRenderer) {
  ASSERT_TRUE(FontLibrary::Shared().Ok()) << "no font; install fonts-noto-cjk";
  // Text lines, opaque and translucent, over a translucent fill: the pixels
  // written straight into the picture are the ones the software renderer's
  // own blit would have written.
  DrawList list;
  list.canvasSize = {200, 200};
  list.commands.push_back(Rectangle({-100, -100, 200, 200}, Color::FromRgb(0xFF7C00, 0.6f)));
  list.commands.push_back(Line("勝利まであと3つ", 18, {-90, 60, 180, 22}, Color::FromRgb(0x323232)));
  list.commands.push_back(Line("BRICK 12", 24, {-60, -90, 120, 29}, Color::FromRgb(0xFFFFFF, 0.8f)));
  CanvasMapping mapping;
  mapping.canvasArea = {-100, -100, 200, 200};
  mapping.pixels = {0, 0, 160, 160};

  Target plain(160, 160), direct(160, 160);
  {
    DrawListRenderer byRenderer(plain.renderer);
    DrawListRenderer byPixels(direct.renderer, direct.surface);
    ASSERT_FALSE(byRenderer.WritesPixels());
    ASSERT_TRUE(byPixels.WritesPixels());
    byRenderer.Draw(list, mapping, Color::FromRgb(0xEEEEEE));
    byPixels.Draw(list, mapping, Color::FromRgb(0xEEEEEE));
  }
  int differ = 0, inked = 0;
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 160; ++x) {
      if (plain.At(x, y) != direct.At(x, y)) ++differ;
      if (direct.At(x, y) != 0xEEEEEEFFu) ++inked;
    }
  EXPECT_GT(inked, 5000) << "something was drawn";
  EXPECT_EQ(differ, 0);
}

TEST(DrawListRenderer, FillsSideBySideMeetWithoutGapsOrOverlaps) {
  // Cells of 62.5 pixels in a row, translucent (an overlap would be
  // darker, a gap would keep the background), clipped at a fraction.
  DrawList list;
  list.canvasSize = {1000, 100};
  for (int i = 0; i < 8; ++i) {
    DrawCommand cell = Rectangle({-500.0f + i * 125, -50, 125, 100}, Color::FromRgb(0x000000, 0.5f));
    if (i == 7) {
      cell.hasClip = true;
      cell.clip = {375, -50, 80.5f, 100};
    }
    list.commands.push_back(cell);
  }
  CanvasMapping mapping = CanvasMapping::Letterbox({1000, 100}, 500, 50);
  Target t(500, 50);
  DrawListRenderer(t.renderer, t.surface).Draw(list, mapping, Color::White());
  std::uint32_t half = t.At(10, 25);
  EXPECT_NE(half, 0xFFFFFFFFu);
  for (int x = 0; x < 478; ++x) ASSERT_EQ(t.At(x, 25), half) << "x " << x;
  EXPECT_EQ(t.At(480, 25), 0xFFFFFFFFu) << "clipped off";
  for (int y = 0; y < 50; ++y) ASSERT_EQ(t.At(100, y), half) << "y " << y;
}

TEST(DrawListRenderer, HiddenLayersAreSkippedWithTheSamePicture) {
  // Under an opaque rectangle over the whole picture nothing shows: the
  // picture is the same whether what lies under it is drawn or not.
  auto sprite = Checker(8, 8);
  DrawList under;
  under.canvasSize = {100, 100};
  DrawCommand img = Rectangle({-50, -50, 60, 60}, Color::White());
  img.sprite = sprite.get();
  under.commands.push_back(img);
  under.commands.push_back(Rectangle({-50, -50, 100, 100}, Color::FromRgb(0x09E0B5)));
  under.commands.push_back(Rectangle({-10, -10, 20, 20}, Color::FromRgb(0x000000, 0.5f)));
  DrawList alone = under;
  alone.commands.erase(alone.commands.begin());
  CanvasMapping mapping = CanvasMapping::Letterbox({100, 100}, 50, 50);
  Target a(50, 50), b(50, 50);
  DrawListRenderer(a.renderer, a.surface).Draw(under, mapping, Color::Clear());
  DrawListRenderer(b.renderer, b.surface).Draw(alone, mapping, Color::Clear());
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(a.At(x, y), b.At(x, y)) << x << "," << y;
  EXPECT_EQ(a.At(1, 1), 0x09E0B5FFu);
}

TEST(DrawListRenderer, CachesStayWithinTheirBudgetAndForgetOldSizes) {
  ASSERT_TRUE(FontLibrary::Shared().Ok()) << "no font; install fonts-noto-cjk";
  Target t(270, 480);
  DrawListRenderer drawer(t.renderer, t.surface);
  const std::size_t budget = 64 * 1024;
  drawer.SetCacheBudget(budget);
  auto sprite = Checker(64, 64);
  CanvasMapping small = CanvasMapping::Letterbox({1080, 1920}, 270, 480);
  // A timer and a score: a new line every frame, for a long time.
  for (int frame = 0; frame < 400; ++frame) {
    DrawList list;
    list.canvasSize = {1080, 1920};
    list.commands.push_back(Line(std::to_string(frame), 60, {-200, 0, 400, 72}, Color::Black()));
    list.commands.push_back(Line("score " + std::to_string(frame * 7), 60, {-200, 100, 400, 72}, Color::Black()));
    DrawCommand img = Rectangle({-100, -400, 200 + static_cast<float>(frame % 3) * 40, 200}, Color::White());
    img.sprite = sprite.get();
    list.commands.push_back(img);
    drawer.Draw(list, small, Color::White());
    ASSERT_LE(drawer.CachedBytes(), budget) << "frame " << frame;
  }
  EXPECT_LE(drawer.CachedTextLines(), 64u);

  // After a resize only the new size's lines are kept.
  DrawList list;
  list.canvasSize = {1080, 1920};
  list.commands.push_back(Line("after", 60, {-200, 0, 400, 72}, Color::Black()));
  drawer.SetCacheBudget(DrawListRenderer::DefaultCacheBytes);
  drawer.Draw(list, CanvasMapping::Letterbox({1080, 1920}, 270, 480), Color::White());
  EXPECT_GT(drawer.CachedTextLines(), 1u);
  drawer.Draw(list, CanvasMapping::Letterbox({1080, 1920}, 180, 320), Color::White());
  EXPECT_EQ(drawer.CachedTextLines(), 1u);
  EXPECT_EQ(drawer.CachedSizedSprites(), 0u);
  drawer.ClearCaches();
  EXPECT_EQ(drawer.CachedBytes(), 0u);
}

TEST(DrawListRenderer, ASpriteWhoseSizeMovesIsResampledOnceItSettles) {
  Target t(200, 200);
  DrawListRenderer drawer(t.renderer, t.surface);
  auto sprite = Checker(40, 40);
  CanvasMapping mapping = CanvasMapping::Letterbox({200, 200}, 200, 200);
  auto frame = [&](float size) {
    DrawList list;
    list.canvasSize = {200, 200};
    DrawCommand img = Rectangle({-size / 2, -size / 2, size, size}, Color::White());
    img.sprite = sprite.get();
    list.commands.push_back(img);
    drawer.Draw(list, mapping, Color::White());
  };
  frame(50);
  EXPECT_EQ(drawer.CachedSizedSprites(), 1u);
  EXPECT_FALSE(drawer.WantsAnotherFrame());
  // A scale tween: a new size every frame is drawn scaled, not resampled.
  for (int i = 1; i <= 30; ++i) {
    frame(50.0f + i * 3);
    EXPECT_TRUE(drawer.WantsAnotherFrame()) << i;
  }
  EXPECT_EQ(drawer.CachedSizedSprites(), 1u);
  // Settled: the frame drawn once more gets its own resampled picture.
  frame(140);
  EXPECT_FALSE(drawer.WantsAnotherFrame());
  EXPECT_EQ(drawer.CachedSizedSprites(), 2u);
  frame(140);
  EXPECT_FALSE(drawer.WantsAnotherFrame());
  EXPECT_EQ(drawer.CachedSizedSprites(), 2u);
}

TEST(FontLibrary, ManySizesShareABoundedNumberOfFaces) {
  FontLibrary& fonts = FontLibrary::Shared();
  ASSERT_TRUE(fonts.Ok()) << "no font; install fonts-noto-cjk";
  int previousHeight = 0;
  for (int size = 10; size < 60; ++size) {
    TTF_Font* font = fonts.At(size);
    ASSERT_NE(font, nullptr) << size;
    // Each size really is that size.
    int w = 0, h = 0;
    ASSERT_EQ(TTF_SizeUTF8(font, "ブロック", &w, &h), 0);
    EXPECT_GT(h, previousHeight) << size;
    previousHeight = h;
  }
  EXPECT_LE(fonts.OpenFaces(), FontLibrary::MaxOpenFaces);
  // Going back to a size gives the same metrics as the first time.
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  TTF_SizeUTF8(fonts.At(24), "BRICK FIELD", &w1, &h1);
  fonts.At(57);
  TTF_SizeUTF8(fonts.At(24), "BRICK FIELD", &w2, &h2);
  EXPECT_EQ(w1, w2);
  EXPECT_EQ(h1, h2);
  EXPECT_GT(fonts.LineWidth("BRICK", 40), 10.0f);
}

namespace {
struct RedrawWindowTest : ::testing::Test {
  void SetUp() override {
    const char* d = std::getenv("BF_TEST_DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "no display: BF_TEST_DISPLAY is not set";
    setenv("DISPLAY", d, 1);
  }
};
}  // namespace

TEST_F(RedrawWindowTest, AnUnchangedSceneIsPresentedOnce) {
  SdlWindowOptions options;
  options.hidden = true;
  options.vsync = false;
  SdlBackend backend(options);
  ASSERT_TRUE(backend.Ok()) << backend.Error();
  Engine engine(backend);
  Node* box = engine.Root()->CreateChild("Box");
  box->SetSize({300, 300});
  auto* image = box->AddComponent<Image>();
  image->color = Color::FromRgb(0xFF0000);
  for (int i = 0; i < 3; ++i) engine.Frame();  // window start-up may ask for redraws
  long start = backend.PresentedFrames();
  EXPECT_GE(start, 1);
  for (int i = 0; i < 10; ++i) engine.Frame();
  EXPECT_EQ(backend.PresentedFrames(), start) << "nothing changed, nothing presented";

  image->color = Color::FromRgb(0x00FF00);
  engine.Frame();
  engine.Frame();
  EXPECT_EQ(backend.PresentedFrames(), start + 1) << "one change, one frame";

  backend.RequestRedraw();
  engine.Frame();
  EXPECT_EQ(backend.PresentedFrames(), start + 2);

  // A running animation is drawn every frame.
  Tweens::Move(box, {200, 0}, 10);
  for (int i = 0; i < 5; ++i) engine.Frame();
  EXPECT_EQ(backend.PresentedFrames(), start + 7);
}

namespace {
// A hidden window with a GPU renderer (under Xvfb, Mesa's software one).
struct GpuTarget {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  GpuTarget(int w, int h) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    window = SDL_CreateWindow("atlas", 0, 0, w, h, SDL_WINDOW_HIDDEN);
    if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  }
  ~GpuTarget() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  std::vector<std::uint32_t> Read(int w, int h) const {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA8888, px.data(), w * 4);
    return px;
  }
};
}  // namespace

TEST_F(RedrawWindowTest, GpuScreensGoOutInOneBatchAndSurviveARefilledAtlas) {
  ASSERT_TRUE(FontLibrary::Shared().Ok()) << "no font; install fonts-noto-cjk";
  GpuTarget gpu(270, 480);
  if (!gpu.renderer) GTEST_SKIP() << "no GPU renderer: " << SDL_GetError();
  auto sprite = Checker(64, 64);
  CanvasMapping mapping = CanvasMapping::Letterbox({1080, 1920}, 270, 480);
  DrawList screen;
  screen.canvasSize = {1080, 1920};
  screen.commands.push_back(Rectangle({-540, -960, 1080, 1920}, Color::FromRgb(0x09E0B5)));
  for (int i = 0; i < 16; ++i) {
    screen.commands.push_back(Rectangle({-500.0f + (i % 4) * 250, 400.0f - (i / 4) * 250, 240, 240},
                                        Color::FromRgb(0xCAF2E7)));
    DrawCommand img = Rectangle({-480.0f + (i % 4) * 250, 420.0f - (i / 4) * 250, 100, 100}, Color::White());
    img.sprite = sprite.get();
    screen.commands.push_back(img);
    screen.commands.push_back(Line("ラベル " + std::to_string(i), 40, {-500.0f + (i % 4) * 250, 560.0f - (i / 4) * 250, 240, 48},
                                   Color::FromRgb(0x323232)));
  }
  DrawListRenderer drawer(gpu.renderer);
  ASSERT_TRUE(drawer.Batching());
  drawer.Draw(screen, mapping, Color::Black());
  EXPECT_EQ(drawer.LastBatches(), 1u) << "plain rectangles, art and text share one atlas page";
  auto first = gpu.Read(270, 480);

  // Thousands of other lines fill every page, so pages are given up and the
  // screen's pictures are made again.
  for (int frame = 0; frame < 40; ++frame) {
    DrawList other;
    other.canvasSize = {1080, 1920};
    for (int i = 0; i < 60; ++i)
      other.commands.push_back(Line("line " + std::to_string(frame * 60 + i) + " 勝利まであと3つ", 60,
                                    {-540, 900.0f - i * 30, 1080, 72}, Color::Black()));
    drawer.Draw(other, mapping, Color::White());
  }
  EXPECT_GT(drawer.AtlasPageResets(), 0u);
  EXPECT_LE(drawer.AtlasPages(), 4u);
  drawer.Draw(screen, mapping, Color::Black());
  EXPECT_EQ(gpu.Read(270, 480), first);
}
