// The client scene's start settings: on a tablet shape the content area has
// no side insets once everything has started; multi-touch follows
// AppManager's setting.

#include "ClientSceneFixture.h"
#include "platform/AppManager.h"
#include "platform/CanvasScalerManager.h"

namespace {

struct StartSettings : apptest::ClientScene {
  Node* Wrapper() { return engine->Find("Client/ViewManager/MainWrapper"); }
};

TEST_F(StartSettings, TabletShapeHasNoSideInsets) {
  struct Shape {
    Vec2 screen;
    float side;
  };
  // 1536 x 2048 is a tablet (1.33); exactly 1.5 and a phone are not.
  for (Shape s : {Shape{{1536, 2048}, 0}, Shape{{1200, 1800}, 0}, Shape{{1080, 1920}, 0}}) {
    SCOPED_TRACE(s.screen.x);
    backend.SetScreenSize(s.screen);
    Restart();
    Run(0.5);
    ASSERT_TRUE(Wrapper());
    EXPECT_FLOAT_EQ(Wrapper()->OffsetMin().x, s.side);
    EXPECT_FLOAT_EQ(Wrapper()->OffsetMax().x, -s.side);
    auto* scaler = engine->Find("Client")->GetComponent<CanvasScaler>();
    EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight, AppManager::IsTablet() ? 0.8f : 0.0f);
  }
}

TEST_F(StartSettings, OneFingerOnlyUnlessMultiTouchIsEnabled) {
  // The scene's AppManager keeps multi-touch off.
  Run(0.1);
  EXPECT_FALSE(AppManager::MultiTouchEnabled());
  EXPECT_FALSE(engine->Events().multiTouchEnabled);
}

}  // namespace
