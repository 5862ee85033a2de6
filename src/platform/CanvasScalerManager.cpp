/*
 * Fits the canvas to the screen and adjusts it once for tablets. The manager changes the scaler's
 * weight and applies it again, because the size set at Start used the old weight.
 */
#include "platform/CanvasScalerManager.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/Node.h"
#include "platform/AppManager.h"

Vec2 CanvasScaler::CanvasSizeFor(Vec2 screen) const {
  if (screen.x <= 0 || screen.y <= 0) return referenceResolution;
  // Geometric blend of the two fits, as screen scalers usually do.
  float logW = std::log2(screen.x / referenceResolution.x);
  float logH = std::log2(screen.y / referenceResolution.y);
  // For 1536 x 2048 at weight 0.8, the fits 1.422 and 1.067 blend to about 1.130, a canvas of
  // roughly 1359 x 1813.
  float scale = std::exp2(logW + (logH - logW) * matchWidthOrHeight);
  return {screen.x / scale, screen.y / scale};
}

void CanvasScaler::Apply() {
  if (Engine* e = Engine::Current()) e->SetCanvasSize(CanvasSizeFor(AppManager::ScreenSize()));
}

void CanvasScalerManager::LateUpdate() {
  if (applied_) return;
  applied_ = true;
  Apply();
}

bool CanvasScalerManager::Apply() {
  if (!AppManager::IsTablet()) return false;
  if (canvasScaler) {
    canvasScaler->matchWidthOrHeight = 0.8f;
    canvasScaler->Apply();
  }
  if (mainWrapper) {
    mainWrapper->SetOffsetMin({0, mainWrapper->OffsetMin().y});
    mainWrapper->SetOffsetMax({0, mainWrapper->OffsetMax().y});
  }
  return true;
}
