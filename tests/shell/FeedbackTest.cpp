// Sound button, SE text copies and their sizes, localised labels and the
// development toggle, small screen helpers.

#include "ShellFixture.h"
#include "engine/DeviceInfo.h"
#include "engine/Input.h"
#include "engine/InputField.h"
#include "shell/Localize.h"
#include "shell/ScreenHelpers.h"
#include "shell/SeText.h"
#include "shell/SoundButton.h"

namespace {
// Puts shell widgets into a headless engine, drives them with simulated taps, key presses and
// frames, and checks the state they leave. SetUp resets the device info after the shell's own
// reset, so a language set by one test does not reach the next. The scrolling text tests build a
// box with Controller, call Show, run a frame and then read the result through Copies. The label
// tests set their fields on a detached node, because entering the engine's tree is what applies
// the language.
struct FeedbackFixture : ShellFixture {
  void SetUp() override {
    ShellFixture::SetUp();
    DeviceInfo::ResetForTests();
  }
  // A box of `width` with a measuring label of font size 40 (headless: 20
  // units per narrow glyph).
  SeTextController* Controller(float width) {
    Node* box = engine->Root()->CreateChild("SeBox");
    box->SetSizeDelta({width, 100});
    Node* measure = box->CreateChild("Measure");
    auto* c = box->AddComponent<SeTextController>();
    c->text = measure->AddComponent<Text>("", 40);
    return c;
  }
  // Replaced copies can remain children while their destruction is pending. Skipping them keeps a
  // count taken after a second Show down to the new phrase's copies.
  std::vector<SeText*> Copies(SeTextController* c) {
    std::vector<SeText*> out;
    for (auto& child : c->GetNode()->Children())
      if (auto* s = child->GetComponent<SeText>(); s && !child->IsDestroyPending()) out.push_back(s);
    return out;
  }
};
}  // namespace

TEST_F(FeedbackFixture, SoundButtonCyclesAndShowsTheLevel) {
  Node* n = engine->Root()->CreateChild("Sound");
  n->AddComponent<Image>();
  n->AddComponent<Button>();
  auto* b = n->AddComponent<SoundButton>();
  AlphaGroup* parts[4];
  for (int i = 0; i < 4; ++i) parts[i] = n->CreateChild("P" + std::to_string(i))->AddComponent<AlphaGroup>();
  b->bodyImage = parts[0];
  b->image1 = parts[1];
  b->image2 = parts[2];
  b->image3 = parts[3];
  // No frame has run since the parts were assigned, so the display is brought in line with the
  // level by hand.
  b->UpdateImage();
  for (auto* p : parts) EXPECT_FLOAT_EQ(p->alpha, 1);  // first run: level 3
  backend.Tap(*engine, "Sound");
  EXPECT_EQ(AudioManager::Volume(), 0);
  // From level 3 a tap wraps to 0, which dims the body image along with the three others.
  for (auto* p : parts) EXPECT_FLOAT_EQ(p->alpha, 0.4f);
  backend.Tap(*engine, "Sound");
  EXPECT_EQ(AudioManager::Volume(), 1);
  EXPECT_FLOAT_EQ(parts[0]->alpha, 1);
  EXPECT_FLOAT_EQ(parts[1]->alpha, 1);
  EXPECT_FLOAT_EQ(parts[2]->alpha, 0.4f);
  EXPECT_EQ(StoredSettings::GetInt("Production-AudioVolume"), 1);
}

TEST_F(FeedbackFixture, LoopModeFillsTheBoxWithCopiesSideBySide) {
  struct Case {
    std::string phrase;  // 20 units per character
    float box;
    // The expected counts fit the whole phrase widths that go into the box, plus two: 250 / 100
    // gives 2, so 4 copies; 100 / 200 gives 0, so 2.
    int copies;
  } cases[] = {{"abcde", 100, 3}, {"abcde", 250, 4}, {"abcdefghij", 100, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phrase + " in " + std::to_string(c.box));
    auto* ctl = Controller(c.box);
    ctl->Show(c.phrase, SeText::Mode::loop);
    Frames(1);
    auto copies = Copies(ctl);
    ASSERT_EQ(static_cast<int>(copies.size()), c.copies);
    float w = c.phrase.size() * 20.0f;
    EXPECT_FLOAT_EQ(copies[0]->rectTransform->SizeDelta().x, w);
    // The centre of a copy whose right edge has just reached the box's left edge: box 100 and
    // phrase 100 give -100.
    float endX = -(c.box + w) / 2;
    EXPECT_FLOAT_EQ(copies[0]->endPos.x, endX);
    // The start lies a whole train of copies to the right of the end, here -100 + 3 * 100 = 200,
    // so a copy that wraps joins the tail without a gap or an overlap.
    EXPECT_FLOAT_EQ(copies[0]->startPos.x, endX + w * c.copies);
    // 400 units a second, spread over the backend's 60 frames.
    EXPECT_FLOAT_EQ(copies[0]->moveDiff, 400.0f / 60);
    EXPECT_FALSE(ctl->text->GetNode()->ActiveSelf());
    // They scroll left and wrap round to the start.
    float x0 = copies.back()->rectTransform->LocalPosition().x;
    Frames(1);
    EXPECT_NEAR(copies.back()->rectTransform->LocalPosition().x, x0 - 400.0f / 60, 1e-3);
    // 1200 units of travel against trains of 300 or 400, long enough for copies to wrap several
    // times.
    Seconds(3);
    for (auto* s : copies) {
      float x = s->rectTransform->LocalPosition().x;
      // A copy may pass the end by up to one frame's step before it wraps.
      EXPECT_GE(x, endX - 400.0f / 60 - 1e-3);
      EXPECT_LE(x, endX + w * c.copies);
    }
    // A new phrase replaces the copies.
    ctl->Show("ab", SeText::Mode::zoom);
    Frames(2);
    EXPECT_EQ(Copies(ctl).size(), 1u);
    // Removed at once, so the next case starts without this box under the root.
    ctl->GetNode()->DestroyImmediate();
  }
}

TEST_F(FeedbackFixture, ZoomModeShrinksWidePhrasesAndPulses) {
  auto* ctl = Controller(200);
  ctl->Show("abcde", SeText::Mode::zoom);  // 100 wide: half the box
  Frames(1);
  auto copies = Copies(ctl);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_FLOAT_EQ(copies[0]->magRate, 1);
  Seconds(1.0);
  // With magRate 1 the scale reads 1.5 after one second and 0.9 after two.
  EXPECT_NEAR(copies[0]->rectTransform->LocalScale().x, 1.5, 0.02);
  Seconds(1.0);
  EXPECT_NEAR(copies[0]->rectTransform->LocalScale().x, 0.9, 0.02);
  ctl->Show("abcdefghijklmnopqrst", SeText::Mode::zoom);  // 400 wide
  Frames(1);
  // The box's share of the phrase width: 200 / 400.
  EXPECT_FLOAT_EQ(Copies(ctl)[0]->magRate, 0.5f);
}

TEST_F(FeedbackFixture, LocalizedLabelsPickTheDeviceLanguage) {
  struct Case {
    SystemLanguage lang;
    std::string jp, en;
    bool sizeChange;
    std::string shown;
    float size;
  } cases[] = {
      {SystemLanguage::Japanese, "はい", "Yes", true, "はい", 40},
      {SystemLanguage::English, "はい", "Yes", true, "Yes", 30},
      {SystemLanguage::Other, "はい", "Yes", false, "Yes", 40},
      {SystemLanguage::Japanese, "", "Yes", true, "Yes", 30},       // only English: shown everywhere
      {SystemLanguage::English, "", "", true, "designed", 40},      // no texts: the designed one stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    DeviceInfo::systemLanguage = c.lang;
    auto n = std::make_unique<Node>("Label");
    auto* t = n->AddComponent<Text>("designed", 40);
    auto* l = n->AddComponent<LocalizeText>();
    l->text_jp = c.jp;
    l->text_en = c.en;
    l->isFontSizeChange = c.sizeChange;
    l->overrideFontSize = 30;
    // The texts are checked straight after this call with no frame between, so the language and
    // the label's fields must be set before it.
    Node* placed = engine->Root()->AddChild(std::move(n));
    EXPECT_EQ(t->text, c.shown);
    // The size becomes 30 only where the English text is shown and the size change is asked for.
    // The third case shows English but keeps 40.
    EXPECT_FLOAT_EQ(t->fontSize, c.size);
    placed->DestroyImmediate();
  }
}

TEST_F(FeedbackFixture, DevelopmentToggleFlipsLabelsAndPositions) {
  if (AppManager::Environment() == Const::Environment::Production) GTEST_SKIP() << "no toggle in Production builds";
  DeviceInfo::systemLanguage = SystemLanguage::Japanese;
  auto n = std::make_unique<Node>("Label");
  n->SetAnchoredPosition({10, 20});
  auto* t = n->AddComponent<Text>("", 40);
  auto* l = n->AddComponent<LocalizeText>();
  l->text_jp = "はい";
  l->text_en = "Yes";
  auto* p = n->AddComponent<LocalizePosition>();
  p->overridePosition = {-5, 0};
  Node* placed = engine->Root()->AddChild(std::move(n));
  EXPECT_EQ(placed->LocalPosition(), Vec2(10, 20));
  backend.PressKey(*engine, Key::C);
  EXPECT_EQ(t->text, "Yes");
  EXPECT_FLOAT_EQ(t->fontSize, 40);  // no size change asked: the size stays
  // The override replaces the designed position rather than shifting it: (10, 20) becomes (-5, 0),
  // not (5, 20).
  EXPECT_EQ(placed->LocalPosition(), Vec2(-5, 0));
  backend.PressKey(*engine, Key::C);
  EXPECT_EQ(t->text, "はい");
  // The designed position has to be remembered when the override goes in, or the second press
  // could not bring it back.
  EXPECT_EQ(placed->LocalPosition(), Vec2(10, 20));
}

TEST_F(FeedbackFixture, HiddenElementsNeverSwallowTouchesAndHelpersRelay) {
  Node* button = engine->Root()->CreateChild("Button");
  button->AddComponent<Image>();
  int taps = 0;
  button->AddComponent<Button>()->onClick += [&] { ++taps; };
  Node* overlay = button->CreateChild("Overlay");
  overlay->AddComponent<Image>();
  auto* filter = overlay->AddComponent<IgnoreUiRaycastWhenInactive>();
  EXPECT_TRUE(filter->IsRaycastLocationValid({0, 0}));
  overlay->SetActive(false);
  EXPECT_FALSE(filter->IsRaycastLocationValid({0, 0}));
  // The overlay is a child of the button at the same spot. Once inactive it must let the tap
  // through to its parent.
  backend.TapAt(*engine, {0, 0});
  EXPECT_EQ(taps, 1);

  auto* relay = engine->Root()->CreateChild("Anim")->AddComponent<AnimationEventHandler>();
  relay->EventCall();  // nothing set: nothing happens
  bool done = false;
  relay->onFinish = [&] { done = true; };
  relay->EventCall();
  EXPECT_TRUE(done);

  auto* control = engine->Root()->CreateChild("Bg")->AddComponent<BackgroundSpeedControl>();
  EXPECT_EQ(BackgroundSpeedControl::I, control);
  control->UpdateSpeed(0.32f);  // no material: nothing
  control->material = control->GetNode()->AddComponent<ScrollingBackground>();
  control->UpdateSpeed(0.2f);
  EXPECT_FLOAT_EQ(control->material->speed, 0.2f);

  auto field = std::make_unique<Node>("Field");
  field->AddComponent<Image>();
  auto* input = field->AddComponent<InputField>();
  Node* shadow = field->CreateChild("Shadow");
  field->AddComponent<InputFieldSkin>()->shadow = shadow;
  Node* placed = engine->Root()->AddChild(std::move(field));
  // Away from the centre, where the button sits, so that the tap lands on the field.
  placed->SetAnchoredPosition({0, 600});
  EXPECT_FALSE(shadow->ActiveSelf());
  backend.Tap(*engine, "Field");
  EXPECT_TRUE(shadow->ActiveSelf());
  input->DeactivateInputField();
  EXPECT_FALSE(shadow->ActiveSelf());
}
