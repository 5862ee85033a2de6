// Rect layout (anchors, offsets, pivot), find by path, layout groups,
// text measurement and the draw list.

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/LayoutGroup.h"
#include "engine/Resources.h"
#include "engine/Text.h"
#include "engine/headless/HeadlessBackend.h"

namespace {
// Runs the layout and drawing code against a headless backend and compares exact coordinates.
// Nodes are created under the engine's root, sized or given components, and then read back
// directly, after a layout call, or after one frame whose draw commands the backend keeps. The
// coordinates have y pointing up and the origin at the centre of the 1080 by 1920 root, so the
// expected numbers can be worked out by hand.
struct LayoutFixture : ::testing::Test {
  HeadlessBackend backend;
  Engine engine{backend};
};
}  // namespace

TEST_F(LayoutFixture, AnchorsOffsetsAndPivotPlaceRectangles) {
  Node* wrapper = engine.Root()->CreateChild("Wrapper");
  wrapper->Stretch();
  EXPECT_EQ(wrapper->Size(), (Vec2{1080, 1920}));
  // Margins as offsets: 100 in from the sides, 180 from the top.
  wrapper->SetOffsetMin({100, 0});
  // The offsets shrink the stretched rectangle: 1080 - 100 - 100 = 880 wide and 1920 - 180 = 1740
  // high. Its centre moves down by half of the top margin, to y = -90.
  wrapper->SetOffsetMax({-100, -180});
  EXPECT_EQ(wrapper->Size(), (Vec2{880, 1740}));
  EXPECT_EQ(wrapper->WorldPosition(), (Vec2{0, -90}));

  Node* corner = wrapper->CreateChild("Corner");
  corner->SetAnchors({1, 1}, {1, 1});
  corner->SetPivot({1, 1});
  corner->SetSizeDelta({50, 20});
  corner->SetAnchoredPosition({0, 0});
  // The wrapper's top right corner is at x = 880 / 2 = 440 and y = -90 + 1740 / 2 = 780. With the
  // pivot at {1, 1} the node's own top right corner sits there, so its lower left is 50 further
  // left and 20 lower.
  EXPECT_EQ(corner->WorldPosition(), (Vec2{440, 780}));
  EXPECT_EQ(corner->LocalToWorld(corner->GetRect().Min()), (Vec2{390, 760}));

  // Local position is relative to the parent's pivot, whatever the anchors.
  corner->SetLocalPosition({0, 0});
  EXPECT_EQ(corner->WorldPosition(), (Vec2{0, -90}));
  // Passing true keeps the world position, so the local position has to be recomputed for the new
  // parent.
  corner->SetParent(engine.Root(), true);
  EXPECT_EQ(corner->WorldPosition(), (Vec2{0, -90}));

  EXPECT_EQ(engine.Find("Corner"), corner);
  Node* deep = wrapper->CreateChild("A")->CreateChild("B");
  EXPECT_EQ(engine.Find("Wrapper/A/B"), deep);
  EXPECT_EQ(deep->Path(), "Wrapper/A/B");
  // A path must name each level; B is not a direct child of Wrapper, so the lookup gives null.
  EXPECT_EQ(engine.Find("Wrapper/B"), nullptr);
}

TEST_F(LayoutFixture, GridAndHorizontalLayoutsPlaceActiveChildren) {
  Node* g = engine.Root()->CreateChild("Grid");
  g->SetSize({350, 100});
  auto* grid = g->AddComponent<GridLayout>();
  grid->cellSize = {100, 50};
  grid->spacing = {10, 10};
  grid->fitContent = true;
  for (int i = 0; i < 5; ++i) g->CreateChild("C" + std::to_string(i));
  // An inactive child takes no cell, so the later ones move up: C2 gets the second cell and C4 the
  // fourth.
  g->Child(1)->SetActive(false);
  backend.RunFrames(engine, 1);
  // Three columns need 3 * 100 + 2 * 10 = 320 of the 350 units; a fourth would need 430. Four
  // active children then fill two rows, and fitContent sets the height to 50 + 10 + 50 = 110.
  EXPECT_EQ(grid->ColumnCount(), 3);
  EXPECT_EQ(g->Size().y, 110);  // two rows
  Vec2 topLeft = g->LocalToWorld({g->GetRect().x, g->GetRect().yMax()});
  EXPECT_EQ(g->Child(0)->WorldPosition() - topLeft, (Vec2{50, -25}));
  EXPECT_EQ(g->Child(2)->WorldPosition() - topLeft, (Vec2{160, -25}));
  // The fourth cell starts the second row, with its centre 50 + 10 + 25 = 85 below the top.
  EXPECT_EQ(g->Child(4)->WorldPosition() - topLeft, (Vec2{50, -85}));

  Node* h = engine.Root()->CreateChild("Row");
  h->SetSize({400, 100});
  auto* row = h->AddComponent<HorizontalLayout>();
  row->spacing = 20;
  h->CreateChild("a")->SetSize({100, 40});
  h->CreateChild("b")->SetSize({60, 40});
  // Called directly, so the row is placed without running a frame.
  row->ApplyLayout();
  Vec2 left = h->LocalToWorld({h->GetRect().x, h->GetRect().Center().y});
  EXPECT_EQ(h->Child(0)->WorldPosition() - left, (Vec2{50, 0}));
  // The second centre is 100 + 20 + 60 / 2 = 150 from the left edge.
  EXPECT_EQ(h->Child(1)->WorldPosition() - left, (Vec2{150, 0}));
}

TEST_F(LayoutFixture, TextMeasuresWrapsAndAligns) {
  Node* n = engine.Root()->CreateChild("Label");
  n->SetSize({120, 100});
  auto* text = n->AddComponent<Text>("hello world again", 20);  // 10 units per narrow glyph
  // "hello world" is 11 glyphs, 110 units, and fits in 120; adding " again" would make 170. Two
  // lines of 24 give the height of 48.
  EXPECT_EQ(text->Lines(), (std::vector<std::string>{"hello world", "again"}));
  EXPECT_EQ(text->PreferredSize(), (Vec2{110, 48}));
  text->text = "あいうえおかきくけこさ";  // 20 per wide glyph: six fit
  EXPECT_EQ(text->Lines().size(), 2u);
  text->wrap = false;
  EXPECT_EQ(text->PreferredSize().x, 220);

  text->text = "ab";
  text->alignment = TextAnchor::UpperRight;
  backend.RunFrames(engine, 1);
  const DrawCommand& cmd = backend.LastFrame().commands.back();
  EXPECT_EQ(cmd.kind, DrawCommand::Kind::TextLine);
  EXPECT_EQ(cmd.text, "ab");
  // The label covers -60 to 60 by -50 to 50. "ab" is 20 wide and 24 high, so the upper right
  // alignment puts its lower left corner at 60 - 20 = 40 and 50 - 24 = 26.
  EXPECT_EQ(cmd.rect, (Rect{40, 26, 20, 24}));
}

TEST_F(LayoutFixture, DrawListCarriesAlphaGroupsSpritesAndFill) {
  // Resources keeps static state, so the sprite cache and providers of other tests must not leak
  // into the count below.
  Resources::ResetForTests();
  int made = 0;
  // The lambda holds a reference to the local made, so it must not be called once the test has
  // returned.
  Resources::RegisterSpriteProvider("Pieces/", [&](const std::string& path) {
    ++made;
    auto s = std::make_shared<Sprite>();
    s->path = path;
    s->width = s->height = 4;
    return s;
  });
  Node* panel = engine.Root()->CreateChild("Panel");
  panel->AddComponent<AlphaGroup>()->alpha = 0.5f;
  auto* img = panel->CreateChild("Img")->AddComponent<Image>();
  img->color = Color{1, 0, 0, 0.8f};
  img->sprite = Resources::LoadSprite("Pieces/Piece5FA");
  // A second load of the same path returns the same sprite without asking the provider again. A
  // path outside the registered prefix gives null.
  EXPECT_EQ(Resources::LoadSprite("Pieces/Piece5FA"), img->sprite);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(Resources::LoadSprite("Skin/None"), nullptr);
  img->type = ImageType::Filled;
  img->fillAmount = 0.25f;
  backend.RunFrames(engine, 1);
  ASSERT_EQ(backend.LastFrame().commands.size(), 1u);
  const DrawCommand& cmd = backend.LastFrame().commands[0];
  // The group's alpha multiplies the image's own: 0.5 * 0.8 = 0.4. Panel has no graphic, so Img's
  // command is the only one.
  EXPECT_FLOAT_EQ(cmd.color.a, 0.4f);
  EXPECT_EQ(cmd.sprite->path, "Pieces/Piece5FA");
  EXPECT_TRUE(cmd.filled);
  EXPECT_FLOAT_EQ(cmd.fillAmount, 0.25f);
  std::string dump = backend.ListTree(engine);
  EXPECT_NE(dump.find("  Panel @(0,0) 100x100 AlphaGroup\n    Img @(0,0) 100x100 Image"), std::string::npos) << dump;
  Resources::ResetForTests();
}
