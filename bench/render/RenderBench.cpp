// Frame cost of drawing a full match screen: 64 cells (with mines), 8 piece
// shapes (three turned) and 20 text labels (numbers, Japanese and Latin).
// Prints CPU milliseconds per frame (the whole process, so the GL driver's
// threads count too), median and 99th percentile, for
//   offscreen  the software renderer over a surface (no display),
//   window     an SDL window's renderer (needs DISPLAY, e.g. under Xvfb),
// each with the renderer as it was before ("before", bench/render/
// LegacyRenderer) and the engine's ("after"), plus the one-shot cost of
// rendering the screen to a picture, how far the two pictures differ, and
// the client window's own frame loop: a frame that draws and a frame in
// which nothing changed.
//
//   render_bench [frames] [--pictures DIR]     (default 600 frames)
//
// --pictures writes offscreen-before.png, offscreen-after.png,
// window-before.png and window-after.png to DIR for a look, and
// offscreen-diff.png and window-diff.png showing where they differ (red).

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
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
#include "LegacyRenderer.h"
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

void PrintPair(const char* what, Stats before, Stats after) {
  std::printf("  %-32s before median %7.3f p99 %7.3f | after median %7.3f p99 %7.3f | %.1fx\n", what, before.median,
              before.p99, after.median, after.p99, after.median > 0 ? before.median / after.median : 0.0);
}

// How two pictures of the same frame differ: pixels that differ at all, and
// pixels where a channel differs by more than 32 of 255.
void Compare(const char* what, const RgbaPicture& a, const RgbaPicture& b) {
  if (a.width != b.width || a.height != b.height) {
    std::printf("  %s: pictures differ in size\n", what);
    return;
  }
  std::size_t differ = 0, far = 0;
  int maxDiff = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    if (a.pixels[i] == b.pixels[i]) continue;
    ++differ;
    int d = 0;
    for (int s = 0; s < 32; s += 8)
      d = std::max(d, std::abs(static_cast<int>((a.pixels[i] >> s) & 0xFF) - static_cast<int>((b.pixels[i] >> s) & 0xFF)));
    maxDiff = std::max(maxDiff, d);
    if (d > 32) ++far;
  }
  std::printf("  %s: %zu of %zu pixels differ (%.2f %%), %zu by more than 32/255 (%.2f %%), largest %d\n", what,
              differ, a.pixels.size(), 100.0 * differ / a.pixels.size(), far, 100.0 * far / a.pixels.size(), maxDiff);
}

RgbaPicture ReadSurface(SDL_Surface* surface) {
  RgbaPicture pic;
  pic.width = surface->w;
  pic.height = surface->h;
  pic.pixels.resize(static_cast<std::size_t>(pic.width) * pic.height);
  SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                    SDL_PIXELFORMAT_RGBA8888, pic.pixels.data(), pic.width * 4);
  return pic;
}

RgbaPicture ReadRenderer(SDL_Renderer* renderer, const SDL_Rect& area) {
  RgbaPicture pic;
  pic.width = area.w;
  pic.height = area.h;
  pic.pixels.resize(static_cast<std::size_t>(pic.width) * pic.height);
  SDL_RenderReadPixels(renderer, &area, SDL_PIXELFORMAT_RGBA8888, pic.pixels.data(), pic.width * 4);
  for (auto& p : pic.pixels) p |= 0xFFu;
  return pic;
}

// Where two pictures differ: unchanged pixels faded to grey, changed ones
// red by how much they changed.
RgbaPicture DiffPicture(const RgbaPicture& a, const RgbaPicture& b) {
  RgbaPicture d = a;
  if (a.width != b.width || a.height != b.height) return d;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    int diff = 0;
    for (int s = 8; s < 32; s += 8)
      diff = std::max(diff, std::abs(static_cast<int>((a.pixels[i] >> s) & 0xFF) - static_cast<int>((b.pixels[i] >> s) & 0xFF)));
    unsigned grey = (((a.pixels[i] >> 24) + ((a.pixels[i] >> 16) & 0xFF) + ((a.pixels[i] >> 8) & 0xFF)) / 3) / 4 + 160;
    d.pixels[i] = diff == 0 ? (grey << 24 | grey << 16 | grey << 8 | 0xFFu)
                            : (0xFF000000u | static_cast<unsigned>(std::max(0, 160 - diff * 2)) << 16 | 0xFFu);
  }
  return d;
}

void Save(const std::string& dir, const char* name, const RgbaPicture& pic) {
  if (dir.empty()) return;
  std::string path = (std::filesystem::path(dir) / name).string();
  if (PngFile::Write(path, pic)) std::printf("  wrote %s\n", path.c_str());
}
}  // namespace

int main(int argc, char** argv) {
  int frames = 600;
  std::string pictures;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--pictures" && i + 1 < argc) {
      pictures = argv[++i];
    } else if (a == "--help" || a == "-h") {
      std::printf("usage: render_bench [frames] [--pictures DIR]\n");
      return 0;
    } else if (!a.empty() && a[0] != '-') {
      frames = std::max(50, std::atoi(a.c_str()));
    } else {
      std::fprintf(stderr, "render_bench: unknown argument '%s'\n", a.c_str());
      return 2;
    }
  }
  GeneratedArt::Register();
  std::printf("render_bench: 64 cells, 8 pieces, 20 labels; %d frames; CPU ms per frame\n", frames);

  {
    HeadlessBackend backend;
    Engine engine(backend);
    BuildScreen(engine);
    Stats tree = Measure(frames, [&] { backend.RunFrames(engine, 1); });
    std::printf("  engine frame only (no drawing)   median %7.3f p99 %7.3f\n", tree.median, tree.p99);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_RGBA8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    CanvasMapping mapping = CanvasMapping::Letterbox({1080, 1920}, 540, 960);
    RgbaPicture before, after;
    Stats oldCost, newCost;
    {
      LegacyDrawListRenderer drawer(renderer);
      oldCost = Measure(frames, [&] {
        backend.RunFrames(engine, 1);
        drawer.Draw(backend.LastFrame(), mapping, backend.LastFrame().clearColor);
      });
      before = ReadSurface(surface);
    }
    {
      DrawListRenderer drawer(renderer, surface);
      newCost = Measure(frames, [&] {
        backend.RunFrames(engine, 1);
        drawer.Draw(backend.LastFrame(), mapping, backend.LastFrame().clearColor);
      });
      after = ReadSurface(surface);
    }
    PrintPair("offscreen 540x960 (software)", oldCost, newCost);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    int shots = std::max(20, frames / 20);
    Stats oldOnce = Measure(shots, [&] {
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1080, 1920, 32, SDL_PIXELFORMAT_RGBA8888);
      SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
      {
        LegacyDrawListRenderer drawer(r);
        drawer.Draw(backend.LastFrame(), CanvasMapping::Letterbox({1080, 1920}, 1080, 1920),
                    backend.LastFrame().clearColor);
      }
      RgbaPicture pic = ReadSurface(s);
      SDL_DestroyRenderer(r);
      SDL_FreeSurface(s);
    });
    Stats newOnce = Measure(shots, [&] {
      RgbaPicture pic;
      OffscreenRenderer::RenderNode(nullptr, 1080, 1920, pic);
    });
    PrintPair("one-shot picture 1080x1920", oldOnce, newOnce);
    Compare("offscreen pictures, before vs after", before, after);
    Save(pictures, "offscreen-before.png", before);
    Save(pictures, "offscreen-after.png", after);
    Save(pictures, "offscreen-diff.png", DiffPicture(before, after));
  }

  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
    std::printf("  window: skipped (no DISPLAY; run under Xvfb)\n");
    return 0;
  }
  {
    // A window of the client's size and renderer flags, vsync off so that
    // drawing is measured rather than waiting for the display.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      std::printf("  window: skipped (%s)\n", SDL_GetError());
      return 0;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    SDL_Window* window = SDL_CreateWindow("render_bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960,
                                          SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!renderer) {
      std::printf("  window: skipped (%s)\n", SDL_GetError());
      if (window) SDL_DestroyWindow(window);
      return 0;
    }
    SDL_RendererInfo info;
    SDL_GetRendererInfo(renderer, &info);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    CanvasMapping mapping = CanvasMapping::Letterbox({1080, 1920}, w, h);
    HeadlessBackend backend;
    Engine engine(backend);
    BuildScreen(engine);
    RgbaPicture before, after;
    Stats oldCost, newCost;
    // As the client's window presents a frame: before, the bars around the
    // canvas were cleared every frame; now only when there are bars.
    bool bars = mapping.pixels.x > 0 || mapping.pixels.y > 0 || mapping.pixels.w < w || mapping.pixels.h < h;
    auto frame = [&](auto& drawer, RgbaPicture* keep) {
      backend.RunFrames(engine, 1);
      if (bars || std::is_same_v<std::decay_t<decltype(drawer)>, LegacyDrawListRenderer>) {
        SDL_SetRenderDrawColor(renderer, 12, 12, 16, 255);
        SDL_RenderClear(renderer);
      }
      drawer.Draw(backend.LastFrame(), mapping, backend.LastFrame().clearColor);
      if (keep) *keep = ReadRenderer(renderer, mapping.pixels);
      SDL_RenderPresent(renderer);
    };
    {
      LegacyDrawListRenderer drawer(renderer);
      oldCost = Measure(frames, [&] { frame(drawer, nullptr); });
      frame(drawer, &before);
    }
    {
      DrawListRenderer drawer(renderer);
      newCost = Measure(frames, [&] { frame(drawer, nullptr); });
      frame(drawer, &after);
      std::printf("  window: %zu vertex batches a frame, %zu atlas pages\n", drawer.LastBatches(), drawer.AtlasPages());
    }
    char what[64];
    std::snprintf(what, sizeof what, "window %dx%d (%s)", w, h, info.name);
    PrintPair(what, oldCost, newCost);
    Compare("window pictures, before vs after", before, after);
    Save(pictures, "window-before.png", before);
    Save(pictures, "window-after.png", after);
    Save(pictures, "window-diff.png", DiffPicture(before, after));
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
  }
  // The client's own window and frame loop (engine frame, draw list,
  // present), drawn through the GPU renderer and by the pixel writer (which
  // the window picks by itself when OpenGL is a software rasteriser).
  for (WindowRenderer mode : {WindowRenderer::Gpu, WindowRenderer::Software}) {
    SdlWindowOptions options;
    options.vsync = false;
    options.renderer = mode;
    SdlBackend window(options);
    if (!window.Ok()) {
      std::printf("  client window: skipped (%s)\n", window.Error().c_str());
      continue;
    }
    Engine engine(window);
    BuildScreen(engine);
    Stats drawn = Measure(frames, [&] {
      window.RequestRedraw();
      engine.Frame();
    });
    long presentedBefore = window.PresentedFrames();
    Stats idle = Measure(frames, [&] { engine.Frame(); });
    std::printf("  client window (%s), every frame drawn  median %7.3f p99 %7.3f\n", window.RendererName(),
                drawn.median, drawn.p99);
    std::printf("  client window (%s), nothing changed    median %7.3f p99 %7.3f (%ld of %d frames presented)\n",
                window.RendererName(), idle.median, idle.p99, window.PresentedFrames() - presentedBefore, frames + 30);
  }
  return 0;
}
