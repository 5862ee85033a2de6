// The screen builder: layout of rows and columns (fixed, flexible, across,
// overlays), bound parts, captions in two languages, the recycled list.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/Button.h"
#include "engine/DeviceInfo.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/headless/HeadlessBackend.h"
#include "shell/RecycledList.h"
#include "shell/ScreenBuilder.h"
#include "shell/Strings.h"

namespace {

struct BuilderFixture : ::testing::Test {
  HeadlessBackend backend{60};
  std::unique_ptr<Engine> engine;
  void SetUp() override {
    DeviceInfo::systemLanguage = SystemLanguage::English;
    engine = std::make_unique<Engine>(backend);
  }
  void TearDown() override {
    engine.reset();
    DeviceInfo::systemLanguage = SystemLanguage::Japanese;
  }
  // Top-left corner measured from the canvas's top-left (y downward), and size.
  static Rect Box(Node* n) {
    Vec2 size = n->Size();
    Vec2 centre = n->WorldPosition();  // pivots are centred unless placed otherwise
    Vec2 pivot = n->Pivot();
    float left = centre.x - pivot.x * size.x + 540, top = 960 - (centre.y + (1 - pivot.y) * size.y);
    return {left, top, size.x, size.y};
  }
};

struct Parts {
  Text* title = nullptr;
  Button* go = nullptr;
  Image* panel = nullptr;
  Node* middle = nullptr;
  InputField* field = nullptr;
};

TEST_F(BuilderFixture, ColumnsAndRowsShareTheirRoomAndBindTheirParts) {
  Parts p;
  Node* root = Ui::Add(engine->Root(), Ui::Column("Screen", {
      Ui::Label("Title", "Hello").Height(200).Bind(p.title),
      Ui::Row("Middle", {
          Ui::Image("Left", Color::White()).Width(100),
          Ui::Spacer(),
          Ui::Image("Right", Color::White()).Flex(3),
      }).Flex().Spacing(20).Bind(p.middle),
      Ui::Button("Go", "Go").Size({400, 100}).Bind(p.go),
      Ui::TextField("Field", "12345").Height(80).Limit(3).Bind(p.field),
      Ui::Image("Over", Color::Clear()).Overlay().PassTouches().Bind(p.panel),
  }).Padding({10, 10, 20, 30}).Spacing(5));
  backend.RunFrames(*engine, 1);

  ASSERT_TRUE(p.title && p.go && p.panel && p.middle && p.field);
  EXPECT_EQ(p.title->text, "Hello");
  EXPECT_EQ(p.go->GetNode()->Name(), "Go");
  EXPECT_EQ(p.field->GetText(), "123");  // the limit holds for the first text too
  // Title: the whole width inside the padding, its own height, at the top.
  Rect title = Box(p.title->GetNode());
  EXPECT_NEAR(title.x, 10, 0.01);
  EXPECT_NEAR(title.y, 20, 0.01);
  EXPECT_NEAR(title.width, 1060, 0.01);
  // The flexible row takes what the others leave: 1920 - 20 - 30 - 200 - 100 - 80 - 3 * 5.
  Rect middle = Box(p.middle);
  EXPECT_NEAR(middle.y, 225, 0.01);
  EXPECT_NEAR(middle.height, 1475, 0.01);
  // In the row the fixed image keeps 100, the rest is shared 1 : 3.
  Node* left = p.middle->Find("Left");
  Node* spacer = p.middle->Find("Spacer");
  Node* right = p.middle->Find("Right");
  EXPECT_NEAR(left->Size().x, 100, 0.01);
  EXPECT_NEAR(spacer->Size().x, (1060 - 100 - 40) / 4.0, 0.01);
  EXPECT_NEAR(right->Size().x, 3 * (1060 - 100 - 40) / 4.0, 0.01);
  EXPECT_NEAR(right->Size().y, 1475, 0.01);  // fills the row across
  // A sized child is centred across the column; the overlay fills the column.
  Rect go = Box(p.go->GetNode());
  EXPECT_NEAR(go.x, 340, 0.01);
  EXPECT_NEAR(go.width, 400, 0.01);
  EXPECT_EQ(p.panel->GetNode()->Size(), root->Size());
  // Buttons carry their caption in a "Label" child and run their tap.
  int taps = 0;
  p.go->onClick += [&] { ++taps; };
  backend.Tap(*engine, "Screen/Go");
  backend.RunFrames(*engine, 1);
  EXPECT_EQ(taps, 1);
}

TEST_F(BuilderFixture, PhrasesFollowTheLanguageAndLiteralsStay) {
  static const Phrase hello{"こんにちは", "Hello"};
  Text *phrase = nullptr, *literal = nullptr;
  Ui::Add(engine->Root(), Ui::Column("Screen", {
      Ui::Label("Phrase", hello).Height(100).Bind(phrase),
      Ui::Button("Literal", "OK").Height(100).Bind(literal),
  }));
  backend.RunFrames(*engine, 1);
  EXPECT_EQ(phrase->text, "Hello");
  EXPECT_EQ(literal->text, "OK");
  DeviceInfo::systemLanguage = SystemLanguage::Japanese;
  Ui::Add(engine->Root(), Ui::Label("Again", hello).Bind(phrase));
  backend.RunFrames(*engine, 1);
  EXPECT_EQ(phrase->text, "こんにちは");
}

TEST_F(BuilderFixture, ContainerBackgroundsTakeTouchesUnlessTheyLetThemThrough) {
  int behind = 0;
  Node* back = Ui::Add(engine->Root(), Ui::Button("Behind", "").OnTap([&] { ++behind; }));
  (void)back;
  Node* panel = Ui::Add(engine->Root(), Ui::Column("Panel", {}).Size({400, 400}).Background(Color::White()));
  backend.Tap(*engine, "Panel");
  backend.RunFrames(*engine, 1);
  EXPECT_EQ(behind, 0);
  panel->Destroy();
  Ui::Add(engine->Root(), Ui::Column("Glass", {}).Size({400, 400}).Background(Color::White()).PassTouches());
  backend.RunFrames(*engine, 1);
  backend.Tap(*engine, "Glass");
  backend.RunFrames(*engine, 1);
  EXPECT_EQ(behind, 1);
}

TEST_F(BuilderFixture, RecycledListKeepsOnlyTheRowsInSight) {
  RecycledList* list = nullptr;
  std::set<Node*> made;
  auto makeRow = [&] {
    auto row = std::make_unique<Node>("Row");
    row->AddComponent<Text>("", 40);
    made.insert(row.get());
    return row;
  };
  auto showRow = [](Node* row, int index) { row->GetComponent<Text>()->SetText("#" + std::to_string(index)); };
  Ui::Add(engine->Root(), Ui::Slot("List", [&] { return RecycledList::Make("List", 120, makeRow, showRow); })
                              .Size({1000, 1000})
                              .Place(Ui::Anchor::Center)
                              .Bind(list));
  ASSERT_TRUE(list);
  list->SetCount(200);
  backend.RunFrames(*engine, 1);
  // 1000 / 120 rows are in sight at once, one more for the half row.
  EXPECT_EQ(list->PoolSize(), 10u);
  EXPECT_EQ(made.size(), 10u);
  EXPECT_EQ(list->FirstVisible(), 0);
  EXPECT_EQ(list->RowFor(0)->GetComponent<Text>()->text, "#0");

  list->ScrollTo(150);
  backend.RunFrames(*engine, 1);
  EXPECT_EQ(list->FirstVisible(), 150);
  ASSERT_TRUE(list->RowFor(155));
  EXPECT_EQ(list->RowFor(155)->GetComponent<Text>()->text, "#155");
  EXPECT_EQ(list->RowFor(0), nullptr);
  // The end of the list: the last row sits at the bottom and no row beyond 199 exists.
  list->ScrollTo(1000);
  backend.RunFrames(*engine, 1);
  EXPECT_EQ(list->FirstVisible(), 200 - 1000 / 120 - 1);
  EXPECT_TRUE(list->RowFor(199));
  EXPECT_EQ(made.size(), 10u);  // scrolling made no new rows

  // Dragging the content scrolls the rows too.
  list->ScrollTo(0);
  backend.RunFrames(*engine, 1);
  backend.DragFromTo(*engine, {0, -300}, {0, 300});
  backend.RunFrames(*engine, 2);
  EXPECT_GE(list->FirstVisible(), 4);

  // Fewer rows than fit: only those exist.
  list->SetCount(3);
  backend.RunFrames(*engine, 1);
  EXPECT_TRUE(list->RowFor(2));
  EXPECT_EQ(list->RowFor(3), nullptr);
}

}  // namespace
