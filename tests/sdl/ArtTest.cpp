// Generated art: every path the game asks for exists with a sensible size and
// visible pixels; one contact sheet per family is rendered through the
// off-screen renderer into <build>/art/ for people to look at.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/sdl/OffscreenRenderer.h"
#include "puzzle/PieceCatalogue.h"
#include "content/art/ArtPalette.h"
#include "content/art/GeneratedArt.h"

namespace {

struct ArtTest : ::testing::Test {
  void SetUp() override {
    Resources::ResetForTests();
    GeneratedArt::Register();
  }
  void TearDown() override { Resources::ResetForTests(); }
};

float OpaqueShare(const Sprite& s) {
  std::size_t n = std::count_if(s.pixels.begin(), s.pixels.end(), [](std::uint32_t p) { return (p & 0xFF) > 200; });
  return static_cast<float>(n) / s.pixels.size();
}

float InkShare(const Sprite& s) {
  std::size_t n = std::count_if(s.pixels.begin(), s.pixels.end(), [](std::uint32_t p) { return (p & 0xFF) > 20; });
  return static_cast<float>(n) / s.pixels.size();
}

Image* Place(Node* parent, const std::string& path, Vec2 pos, Vec2 size, Color tint = Color::White()) {
  Node* n = parent->CreateChild(path);
  n->SetAnchoredPosition(pos);
  n->SetSize(size);
  auto* img = n->AddComponent<Image>();
  img->sprite = Resources::LoadSprite(path);
  img->color = tint;
  img->preserveAspect = true;
  return img;
}

Node* Sheet(Engine& engine, const std::string& name, Vec2 size, Color background) {
  Node* sheet = engine.Root()->CreateChild(name);
  sheet->SetSize(size);
  sheet->AddComponent<Image>()->color = background;
  return sheet;
}

void Save(const Node* sheet, const std::string& file, int w, int h) {
  std::filesystem::create_directories(BF_ART_DIR);
  std::string path = std::string(BF_ART_DIR) + "/" + file;
  ASSERT_TRUE(RenderToPng(sheet, w, h, path));
  RgbaPicture back;
  ASSERT_TRUE(PngFile::Read(path, back));
  EXPECT_EQ(back.width, w);
  EXPECT_EQ(back.height, h);
}

}  // namespace

TEST_F(ArtTest, EveryPathTheGameUsesIsDrawnAndVisible) {
  for (const auto& path : GeneratedArt::AllPaths()) {
    auto s = Resources::LoadSprite(path);
    ASSERT_TRUE(s) << path;
    EXPECT_EQ(s->path, path);
    ASSERT_EQ(s->pixels.size(), static_cast<std::size_t>(s->width) * s->height) << path;
    // Something solid is drawn, and (but for the patterned overlay) not
    // the whole square: these are shapes on transparency.
    // The background pattern is a translucent overlay: count any ink there.
    bool overlay = path.rfind("Skin/Background/", 0) == 0;
    float share = overlay ? InkShare(*s) : OpaqueShare(*s);
    EXPECT_GT(share, 0.02f) << path;
    EXPECT_LT(share, 0.9f) << path;
  }
  EXPECT_EQ(GeneratedArt::AllPaths().size(), 33u + 12u + 4u + 88u + 12u + 2u);  // + the tutorial's rules picture
}

TEST_F(ArtTest, UnknownPathsAreNotInvented) {
  for (const char* path : {"Characters/Nobody/basic", "Characters/Amber/angry", "Characters/Amber", "Skin/Mine/Lava",
                           "Skin/Floor/Default", "Medal/medal_5", "Medal/medal_0", "Pieces/Piece7", "UserIcon/icon-1",
                           "UserIcon/iconX", "UserIcon/icon", "Tutorial/Rule/FR", "Tutorial/Rule"})
    EXPECT_EQ(Resources::LoadSprite(path), nullptr) << path;
}

TEST_F(ArtTest, CharactersDifferByColourAndMood) {
  auto amber = Resources::LoadSprite("Characters/Amber/basic");
  auto cobalt = Resources::LoadSprite("Characters/Cobalt/basic");
  auto glad = Resources::LoadSprite("Characters/Amber/glad");
  auto sad = Resources::LoadSprite("Characters/Amber/sad");
  ASSERT_TRUE(amber && cobalt && glad && sad);
  // The body's centre left of the face shows the character's own colour.
  auto at = [](const Sprite& s, int x, int y) { return s.pixels[static_cast<std::size_t>(y) * s.width + x]; };
  EXPECT_NE(at(*amber, 50, 150), at(*cobalt, 50, 150));
  EXPECT_NE(amber->pixels, glad->pixels);
  EXPECT_NE(glad->pixels, sad->pixels);
}

TEST_F(ArtTest, PieceShapesLineUpWithTheirCells) {
  // The picture is 1.5 times the shape's bounds; a cell centre is solid,
  // an empty cell of the bounds is not.
  auto s = Resources::LoadSprite("Pieces/Piece4T");
  const Piece* t = FindCataloguePiece(PieceType::Piece4T);
  ASSERT_TRUE(s && t);
  int cols = t->MaxX() - t->MinX() + 1, rows = t->MaxY() - t->MinY() + 1;
  EXPECT_EQ(s->width * rows, s->height * cols);
  float cell = s->width / 1.5f / cols;
  float ox = (s->width - cols * cell) / 2, oy = (s->height - rows * cell) / 2;
  for (int cx = 0; cx < cols; ++cx)
    for (int cy = 0; cy < rows; ++cy) {
      bool filled = false;
      for (const Cell& c : t->blocks) filled |= (c.x - t->MinX() == cx && t->MaxY() - c.y == cy);
      int px = static_cast<int>(ox + (cx + 0.5f) * cell), py = static_cast<int>(oy + (cy + 0.5f) * cell);
      std::uint32_t p = s->pixels[static_cast<std::size_t>(py) * s->width + px];
      if (filled) {
        EXPECT_EQ(p & 0xFF, 0xFFu) << cx << "," << cy;
      } else {
        EXPECT_LT(p & 0xFF, 0xC0u) << cx << "," << cy;
      }
    }
}

TEST_F(ArtTest, ContactSheetsPerFamily) {
  HeadlessBackend backend;
  Engine engine(backend);
  Color paper = Color::FromRgb(0xF3F5F8);

  Node* chars = Sheet(engine, "CharacterSheet", {1100, 310 * 3}, paper);
  const auto& looks = ArtPalette::Characters();
  const char* moods[] = {"basic", "glad", "sad"};
  for (std::size_t i = 0; i < looks.size(); ++i)
    for (int m = 0; m < 3; ++m) {
      float x = -425 + (i % 6) * 170.0f + (i >= 6 ? 85 : 0), y = 465 - 78 - (m * 2 + (i >= 6 ? 1 : 0)) * 155.0f;
      Place(chars, "Characters/" + looks[i].id + "/" + moods[m], {x, y}, {150, 150});
    }
  Save(chars, "characters.png", 1100, 930);
  chars->SetActive(false);

  Node* boards = Sheet(engine, "BoardSheet", {1200, 1000}, paper);
  const auto& palettes = ArtPalette::Boards();
  for (std::size_t i = 0; i < palettes.size(); ++i) {
    const BoardPalette& b = palettes[i];
    float x = -450 + i * 300.0f;
    Node* screen = boards->CreateChild("Screen" + b.id);
    screen->SetAnchoredPosition({x, 150});
    screen->SetSize({270, 480});
    screen->AddComponent<Image>()->color = b.background;
    Place(boards, "Skin/Background/" + b.id, {x, 150}, {270, 480});
    for (int k = 0; k < 3; ++k) {
      Node* cell = boards->CreateChild("Cell");
      cell->SetAnchoredPosition({x - 80 + k * 80.0f, 290});
      cell->SetSize({74, 74});
      cell->AddComponent<Image>()->color = b.cell;
    }
    Place(boards, "Skin/Mine/" + b.id, {x, 290}, {64, 64});
    Place(boards, "Skin/Cutin/" + b.id, {x, -270}, {280, 93});
  }
  Save(boards, "boards.png", 1200, 1000);
  boards->SetActive(false);

  Node* medals = Sheet(engine, "MedalSheet", {600, 180}, paper);
  for (int i = 1; i <= 4; ++i) Place(medals, "Medal/medal_" + std::to_string(i), {-225 + (i - 1) * 150.0f, 0}, {128, 128});
  Save(medals, "medals.png", 600, 180);
  medals->SetActive(false);

  const BoardPalette& def = palettes.front();
  Node* pieces = Sheet(engine, "PieceSheet", {1200, 1400}, def.blockArea);
  for (int i = 0; i < PieceTypeCount; ++i) {
    float x = -540 + (i % 10) * 120.0f, y = 630 - (i / 10) * 150.0f;
    const Piece* p = FindCataloguePiece(*PieceTypeFromInt(i));
    float k = 110.0f / std::max(p->Width() * 1.5f, p->Height() * 1.5f);
    Color tint = def.pieces[i % 8];
    tint.a = 0.6f;
    Place(pieces, "Pieces/" + std::string(PieceTypeName(*PieceTypeFromInt(i))), {x, y},
          {p->Width() * 1.5f * k, p->Height() * 1.5f * k}, tint);
  }
  Save(pieces, "pieces.png", 1200, 1400);
  pieces->SetActive(false);

  Node* icons = Sheet(engine, "IconSheet", {900, 300}, paper);
  for (int i = 0; i < 12; ++i)
    Place(icons, "UserIcon/icon" + std::to_string(i), {-375 + (i % 6) * 150.0f, i < 6 ? 70.0f : -70.0f}, {130, 130});
  Save(icons, "usericons.png", 900, 300);
}

TEST_F(ArtTest, TurnedPiecesKeepTheirLightAboveAndShadowBelowOnScreen) {
  // A picture shown turned counterclockwise by t quarter turns: a vector
  // (x right, y down) of the picture appears on screen turned t times by
  // (x, y) -> (y, -x). Measured on screen, the shadow (alpha) lies below
  // and right of the shape and the lit part (brightness) above it.
  auto screen = [](Vec2 v, int turns) {
    for (int i = 0; i < turns; ++i) v = {v.y, -v.x};
    return v;
  };
  for (const char* name : {"Piece2", "Piece4T", "Piece5FA"}) {
    for (int turns = 0; turns < 4; ++turns) {
      SCOPED_TRACE(std::string(name) + " turned " + std::to_string(turns));
      const std::string path = std::string("Pieces/") + name + (turns ? "@" + std::to_string(turns) : "");
      auto s = Resources::LoadSprite(path);
      ASSERT_TRUE(s);
      auto plain = Resources::LoadSprite(std::string("Pieces/") + name);
      EXPECT_EQ(s->width, plain->width);  // the same frame: only the light turns
      Vec2 centre{s->width / 2.0f, s->height / 2.0f};
      Vec2 shadow{0, 0}, light{0, 0}, solid{0, 0};
      double alphaSum = 0, lightSum = 0, solidCount = 0;
      for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) {
          std::uint32_t p = s->pixels[static_cast<std::size_t>(y) * s->width + x];
          float a = static_cast<float>(p & 0xFF) / 255.0f;
          Vec2 d = Vec2{x + 0.5f, y + 0.5f} - centre;
          // Half-transparent pixels are the shadow; solid ones the cells.
          if (a > 0.02f && a < 0.9f) {
            shadow = shadow + d * a;
            alphaSum += a;
          } else if (a >= 0.9f) {
            float brightness = static_cast<float>((p >> 24) & 0xFF) / 255.0f;
            light = light + d * brightness;
            lightSum += brightness;
            solid = solid + d;
            solidCount += 1;
          }
        }
      ASSERT_GT(alphaSum, 0);
      // Measured from the shape's own centre, which need not be the picture's.
      Vec2 shape = solid * static_cast<float>(1 / solidCount);
      Vec2 shadowOnScreen = screen(shadow * static_cast<float>(1 / alphaSum) - shape, turns);
      Vec2 lightOnScreen = screen(light * static_cast<float>(1 / lightSum) - shape, turns);
      EXPECT_GT(shadowOnScreen.y, 0.5f);  // below
      EXPECT_GT(shadowOnScreen.x, 0.0f);  // and to the right
      EXPECT_LT(lightOnScreen.y, 0.0f);   // the bright part is above the centre
    }
  }
  EXPECT_EQ(Resources::LoadSprite("Pieces/Piece2@4"), nullptr);
  EXPECT_EQ(Resources::LoadSprite("Pieces/Piece2@x"), nullptr);
}
