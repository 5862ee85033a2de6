// Frame cost of drawing a full match screen: 64 cells (with mines), 8 piece
// shapes (two turned) and 20 text labels (numbers, Japanese and Latin).
// Prints CPU milliseconds per frame, median and 99th percentile, for
//   offscreen  the software renderer over a surface (no display), and
//   window     the SDL window's renderer (needs DISPLAY, e.g. under Xvfb),
// plus the one-shot cost of rendering the screen to a picture.
//
//   render_bench [frames]        (default 600)

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/Text.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/sdl/DrawListRenderer.h"
#include "engine/sdl/OffscreenRenderer.h"
#include "engine/sdl/SdlBackend.h"
#include "puzzle/PieceCatalogue.h"
#include "content/art/GeneratedArt.h"

namespace {
double CpuMs() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void BuildScreen(Engine& engine) {
  Node* screen = engine.Root()->CreateChild("Screen");
  screen->Stretch();
  screen->AddComponent<Image>()->color = Color::FromRgb(0x09E0B5);
  Node* field = screen->CreateChild("Field");
  field->SetSize({1000, 1000});
  field->SetAnchoredPosition({0, 250});
  for (int i = 0; i < 64; ++i) {
    Node* cell = field->CreateChild("Cell" + std::to_string(i));
    cell->SetSize({118, 118});
    cell->SetAnchoredPosition({-437.5f + (i % 8) * 125.0f, 437.5f - (i / 8) * 125.0f});
    cell->AddComponent<Image>()->color = Color::FromRgb(0xCAF2E7);
    if (i % 9 == 0) {
      Node* mine = cell->CreateChild("Mine");
      mine->SetSize({90, 90});
      mine->AddComponent<Image>()->sprite = Resources::LoadSprite("Skin/Mine/Default");
    }
  }
  const PieceType types[] = {PieceType::Piece4T, PieceType::Piece5FA, PieceType::Piece3A, PieceType::Piece6_1,
                             PieceType::Piece4L, PieceType::Piece5X,  PieceType::Piece2,  PieceType::Piece6_20A};
  for (int i = 0; i < 8; ++i) {
    const Piece* p = FindCataloguePiece(types[i]);
    Node* piece = screen->CreateChild("Piece" + std::to_string(i));
    piece->SetSize({p->Width() * 1.5f * 0.6f, p->Height() * 1.5f * 0.6f});
    piece->SetAnchoredPosition({-400 + (i % 4) * 260.0f, -420 - (i / 4) * 300.0f});
    if (i % 3 == 1) piece->SetLocalRotation(90);
    auto* img = piece->AddComponent<Image>();
    img->sprite = Resources::LoadSprite("Pieces/" + std::string(PieceTypeName(types[i])));
    img->color = Color::FromRgb(0xFF7C00, 0.6f);
  }
  const char* words[] = {"残り時間", "BRICK FIELD", "レベル 12", "Score", "勝利まであと3つ"};
  for (int i = 0; i < 20; ++i) {
    Node* label = screen->CreateChild("Label" + std::to_string(i));
    label->SetSize({500, 60});
    label->SetAnchoredPosition({i % 2 ? 260.0f : -260.0f, 900 - (i / 2) * 40.0f - (i >= 10 ? 1200 : 0)});
    auto* text = label->AddComponent<Text>(i < 10 ? std::to_string(i * 37) : std::string(words[i % 5]), 40);
    text->color = Color::FromRgb(0x323232);
  }
}

struct Stats {
  double median, p99;
};
Stats Measure(int frames, const std::function<void()>& frame) {
  for (int i = 0; i < 30; ++i) frame();  // warm caches (textures, glyph lines)
  std::vector<double> ms;
  for (int i = 0; i < frames; ++i) {
    double t0 = CpuMs();
    frame();
    ms.push_back(CpuMs() - t0);
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, static_cast<std::size_t>(ms.size() * 0.99))]};
}
}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? std::max(50, std::atoi(argv[1])) : 600;
  GeneratedArt::Register();
  std::printf("render_bench: 64 cells, 8 pieces, 20 labels; %d frames; CPU ms per frame\n", frames);

  {
    HeadlessBackend backend;
    Engine engine(backend);
    BuildScreen(engine);
    Stats tree = Measure(frames, [&] { backend.RunFrames(engine, 1); });
    std::printf("  engine frame only (no drawing) median %.3f  p99 %.3f\n", tree.median, tree.p99);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_RGBA8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    {
      DrawListRenderer drawer(renderer);
      CanvasMapping mapping = CanvasMapping::Letterbox({1080, 1920}, 540, 960);
      Stats s = Measure(frames, [&] {
        backend.RunFrames(engine, 1);
        drawer.Draw(backend.LastFrame(), mapping, backend.LastFrame().clearColor);
      });
      std::printf("  offscreen 540x960 (software)  median %.3f  p99 %.3f\n", s.median, s.p99);
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    Stats once = Measure(std::max(20, frames / 20), [&] {
      RgbaPicture pic;
      OffscreenRenderer::RenderNode(nullptr, 1080, 1920, pic);
    });
    std::printf("  one-shot picture 1080x1920    median %.3f  p99 %.3f\n", once.median, once.p99);
  }

  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
    std::printf("  window: skipped (no DISPLAY; run under Xvfb)\n");
    return 0;
  }
  SdlWindowOptions options;
  options.vsync = false;  // measure drawing, not waiting for the display
  SdlBackend window(options);
  if (!window.Ok()) {
    std::printf("  window: skipped (%s)\n", window.Error().c_str());
    return 0;
  }
  Engine engine(window);
  BuildScreen(engine);
  Stats s = Measure(frames, [&] { engine.Frame(); });
  std::printf("  window 540x960 (%s)        median %.3f  p99 %.3f\n", window.RendererName(), s.median, s.p99);
  return 0;
}
