#pragma once
// The client window: a resizable portrait window (540 x 960 by default)
// showing the 1080 x 1920 canvas, letterboxed when the window's shape
// differs, drawn at the display's full pixel density. Mouse acts as touch
// (press, drag, release), real touches work too; keys; text entry with IME
// composition (Japanese nicknames); system clock; real font metrics.
// A frame is drawn only when its draw list differs from the one on screen
// (or the window was exposed or resized, or a screenshot is due): an idle
// screen costs the frame loop, not the drawing.
//
//   SdlBackend backend;                 // opens the window
//   if (!backend.Ok()) ...              // no display: backend.Error()
//   Engine engine(backend);
//   ... build the scene ...
//   backend.Run(engine);                // until the window closes

#include <SDL.h>

#include <map>
#include <memory>
#include <string>

#include "engine/Backend.h"
#include "engine/sdl/DrawListRenderer.h"
#include "engine/sdl/FontLibrary.h"
#include "engine/sdl/PngFile.h"

class Engine;

// How the window draws. Auto: the GPU through SDL's renderer, unless the
// only OpenGL there is a software rasteriser (llvmpipe and the like, e.g.
// under Xvfb; on Linux known without loading it when there is no GPU device
// node): then the engine's own pixel writer draws into a picture that is
// copied to the window, which costs a fraction of the CPU and, when known
// beforehand, leaves the rasteriser and its LLVM unloaded. The environment
// variable BF_WINDOW_RENDERER=gpu|software overrides Auto.
enum class WindowRenderer { Auto, Gpu, Software };

struct SdlWindowOptions {
  int width = 540;
  int height = 960;
  std::string title = "BRICK FIELD";
  bool vsync = true;
  bool hidden = false;
  WindowRenderer renderer = WindowRenderer::Auto;
};

class SdlBackend : public Backend {
 public:
  explicit SdlBackend(const SdlWindowOptions& options = {});
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  bool Ok() const { return renderer_ != nullptr; }
  const std::string& Error() const { return error_; }

  // --- Backend ------------------------------------------------------------
  const Clock& GetClock() const override { return clock_; }
  void PollEvents(std::vector<InputEvent>& events) override;
  const TextMeasurer& GetTextMeasurer() const override { return measurer_; }
  void Present(const DrawList& frame) override;
  void StartTextInput(const Rect& area) override;
  void StopTextInput() override;
  Vec2 ScreenSize() const override;

  // --- Running ------------------------------------------------------------
  // Runs frames (about 60 a second) until the window closes or the game
  // quits; with `maxSeconds` or `maxFrames` >= 0 also stops after that
  // long. Returns the number of frames run.
  long Run(Engine& engine, double maxSeconds = -1, long maxFrames = -1);
  // Saves the canvas area of the next presented frame, read back from the
  // window's renderer, as a PNG.
  void RequestScreenshot(const std::string& path) { screenshotPath_ = path; }
  // Whether the last requested screenshot was written (false while pending
  // or after a failure).
  bool ScreenshotWritten() const { return screenshotWritten_; }
  // The next Present() draws even if nothing changed.
  void RequestRedraw() { changes_.Reset(); }
  // Frames actually drawn and presented so far.
  long PresentedFrames() const { return presented_; }
  const DrawListRenderer* Drawer() const { return drawer_.get(); }

  // Window pixels <-> canvas (for tests and input).
  Vec2 WindowToCanvas(float windowX, float windowY) const;
  const CanvasMapping& Mapping() const { return mapping_; }
  // SDL's renderer name ("opengl", ...), or "pixels" for the engine's own
  // writer.
  const char* RendererName() const;
  bool DrawsPixels() const { return canvas_ != nullptr; }

  // Device language from the system's preferred locales (SDL), falling
  // back to the environment; screen size from the window.
  void FillDeviceInfo() const;

 private:
  void UpdateMapping(Vec2 canvasSize);
  bool OpenWindow(const SdlWindowOptions& options);
  // The window-sized picture the pixel writer draws into (again after a resize).
  bool MakeCanvas();
  void PresentCanvas();
  int PointerIdForFinger(SDL_FingerID finger, bool create);
  void CaptureScreenshot();

  SystemClock clock_;
  TtfTextMeasurer measurer_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<DrawListRenderer> drawer_;
  SDL_Surface* canvas_ = nullptr;
  CanvasMapping mapping_;
  SDL_Rect drawnArea_{0, 0, 0, 0};  // where the last presented frame went
  Vec2 lastCanvas_{1080, 1920};
  DrawListChangeTracker changes_;
  long presented_ = 0;
  std::map<SDL_FingerID, int> fingers_;
  bool mouseDown_ = false;
  bool vsync_ = true;
  std::string error_;
  std::string screenshotPath_;
  bool screenshotWritten_ = false;
};
