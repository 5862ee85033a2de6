/*
 * Connects the engine to one SDL window: finished draw lists go out to it and its events come back
 * as InputEvents. Drawing takes one of two paths, SDL's accelerated renderer on the window itself,
 * or a software renderer on canvas_, a surface that is then copied to the window; a non-null
 * canvas_ marks the second. The constructor picks the path and can return early with renderer_
 * null and error_ set, so Ok() comes before use. mapping_, the letterbox between canvas units and
 * renderer pixels, is shared by drawing, pointer input, text input and screenshots, and has to be
 * recomputed whenever the output size changes.
 */
#include "engine/sdl/SdlBackend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/Debug.h"
#include "engine/DeviceInfo.h"
#include "engine/Engine.h"

namespace {
// Whether the renderer's OpenGL is a rasteriser running on the CPU.
bool IsSoftwareOpenGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  // Matches by prefix, so "opengl", "opengles" and "opengles2" all go on to the check; any other
  // driver counts as not software OpenGL.
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::string(info.name).rfind("opengl", 0) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  // glGetString answers for the current context, so this has to run while the renderer just
  // created still has its context current. A missing function or a null name leaves the answer at
  // false, which keeps the GPU path.
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
  if (!name) return false;
  std::string n = reinterpret_cast<const char*>(name);
  // Searches for a substring because drivers add details around the name, as in "llvmpipe (LLVM
  // ...)".
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR", "lavapipe"})
    if (n.find(soft) != std::string::npos) return true;
  return false;
}

// Whether this machine may have OpenGL in hardware. On Linux a GPU driver
// needs a device node; without one any OpenGL is a software rasteriser, and
// loading it (with its LLVM) just to learn that costs tens of megabytes.
bool MayHaveGpu() {
  // Unset, empty and "0" all mean no software request; any other value rules the GPU out before a
  // device is looked for.
  if (const char* soft = std::getenv("LIBGL_ALWAYS_SOFTWARE"); soft && *soft && std::string(soft) != "0") return false;
#if defined(__linux__)
  std::error_code ec;
  if (std::filesystem::exists("/dev/nvidiactl", ec)) return true;
  // With an error code passed, a missing /dev/dri gives an end iterator instead of an exception,
  // so the loop is skipped and the answer is false.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    std::string name = entry.path().filename().string();
    // Accepts nodes such as "renderD128" or "card0"; other entries, such as the "by-path"
    // directory, prove nothing.
    if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
  }
  return false;
#else
  // Without a device node to look for, the answer is optimistic; IsSoftwareOpenGl() can still
  // reject the renderer once it exists.
  return true;
#endif
}

// Letters, digits and function keys are mapped by their distance from the first of the range:
// SDLK_c is 2 after SDLK_a and becomes Key::A + 2. This relies on Key keeping A to Z, Num0 to Num9
// and F1 to F12 consecutive and in this order.
Key MapKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return Key::Return;
    // Android's back button arrives as SDLK_AC_BACK and acts as Escape.
    case SDLK_ESCAPE: case SDLK_AC_BACK: return Key::Escape;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_TAB: return Key::Tab;
    case SDLK_SPACE: return Key::Space;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    default: return Key::Unknown;
  }
}
}  // namespace

SdlBackend::SdlBackend(const SdlWindowOptions& options) : vsync_(options.vsync) {
  SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
  // Lets long IME compositions arrive whole as SDL_TEXTEDITING_EXT, whose text PollEvents() must
  // free.
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  // Touches arrive as touches; the mouse copies SDL makes of them are dropped.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Linear filtering for textures; SDL applies the hint when a texture is created, so it is set
  // before any exist.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The pixel writer's picture goes to the window as it is (shared memory
  // on X11); SDL would otherwise route it through OpenGL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error_ = std::string("no display: ") + SDL_GetError();
    return;
  }
  WindowRenderer mode = options.renderer;
  // The environment is consulted for Auto alone, so a renderer chosen in the options wins over it.
  // Values other than "gpu" and "software" leave Auto in place.
  if (mode == WindowRenderer::Auto)
    if (const char* env = std::getenv("BF_WINDOW_RENDERER")) {
      std::string v = env;
      if (v == "gpu") mode = WindowRenderer::Gpu;
      if (v == "software") mode = WindowRenderer::Software;
    }
  if (mode == WindowRenderer::Auto && !MayHaveGpu()) mode = WindowRenderer::Software;
  if (!OpenWindow(options)) return;
  // A failed SDL_CreateRenderer is not an error here, even for Gpu: renderer_ stays null and
  // MakeCanvas() below takes over.
  if (mode != WindowRenderer::Software) {
    Uint32 rflags = SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    renderer_ = SDL_CreateRenderer(window_, -1, rflags);
    if (renderer_ && mode == WindowRenderer::Auto && IsSoftwareOpenGl(renderer_)) {
      // A window that once had OpenGL keeps the driver loaded: start afresh.
      SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
      SDL_DestroyWindow(window_);
      window_ = nullptr;
      if (!OpenWindow(options)) return;
    }
  }
  if (!renderer_ && !MakeCanvas()) {
    error_ = std::string("cannot create a renderer: ") + SDL_GetError();
    return;
  }
  // The display neither dims nor sleeps while the game runs.
  SDL_DisableScreenSaver();
  // MakeCanvas() has already made a drawer bound to its surface; the GPU path arrives here without
  // one.
  if (!drawer_) drawer_ = std::make_unique<DrawListRenderer>(renderer_);
  // SDL 2 can start with text input switched on, on desktops for example; it should be on just
  // between StartTextInput() and StopTextInput().
  SDL_StopTextInput();
  // Gives pointer events a usable mapping before the first Present(), based on the default 1080 x
  // 1920 canvas.
  UpdateMapping(lastCanvas_);
  FillDeviceInfo();
}

// Sets window_, or sets error_ and returns false. The constructor calls it a second time when it
// replaces a window that had software OpenGL.
bool SdlBackend::OpenWindow(const SdlWindowOptions& options) {
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(options.width, 90), std::max(options.height, 160), flags);
  if (!window_) {
    error_ = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 180, 320);
  return true;
}

// Makes canvas_, renderer_ and drawer_ as a set matching the window's pixel size, and does nothing
// if the size already fits. On failure renderer_ and canvas_ are both null, and Present() then
// returns at once. Pointers to the old renderer or drawer are invalid after a rebuild.
bool SdlBackend::MakeCanvas() {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  // A window reporting 0 x 0 still gets a 1 x 1 surface.
  w = std::max(w, 1);
  h = std::max(h, 1);
  if (canvas_ && canvas_->w == w && canvas_->h == h) return true;
  // Users go before what they use: the drawer was built on the renderer, and the renderer draws
  // into the surface.
  drawer_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (canvas_) SDL_FreeSurface(canvas_);
  canvas_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888);
  if (!canvas_) return false;
  // Surfaces with alpha blend by default when blitted; NONE makes PresentCanvas() copy the pixels
  // as they are.
  SDL_SetSurfaceBlendMode(canvas_, SDL_BLENDMODE_NONE);
  renderer_ = SDL_CreateSoftwareRenderer(canvas_);
  if (!renderer_) {
    SDL_FreeSurface(canvas_);
    canvas_ = nullptr;
    return false;
  }
  drawer_ = std::make_unique<DrawListRenderer>(renderer_, canvas_);
  return true;
}

void SdlBackend::PresentCanvas() {
  // Asked for on every present because a resize invalidates the window's surface. SDL allows this
  // surface only on a window without a renderer, which holds here since the software renderer
  // belongs to canvas_.
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (!target) return;
  SDL_BlitSurface(canvas_, nullptr, target, nullptr);
  SDL_UpdateWindowSurface(window_);
}

SdlBackend::~SdlBackend() {
  // Same order as in MakeCanvas(): drawer, renderer, surface, and then the window.
  drawer_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (canvas_) SDL_FreeSurface(canvas_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

const char* SdlBackend::RendererName() const {
  // Checked first, because SDL would report its own name for the software renderer that sits on
  // canvas_.
  if (canvas_) return "pixels";
  SDL_RendererInfo info;
  if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0) return info.name;
  return "none";
}

void SdlBackend::UpdateMapping(Vec2 canvasSize) {
  int w = 0, h = 0;
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
  // The floor of 1 keeps the letterbox away from a zero size when there is no renderer or the
  // output is empty.
  mapping_ = CanvasMapping::Letterbox(canvasSize, std::max(w, 1), std::max(h, 1));
}

Vec2 SdlBackend::ScreenSize() const {
  int w = 0, h = 0;
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

void SdlBackend::FillDeviceInfo() const {
  // The environment goes first so that SDL's answers replace it where they exist.
  DeviceInfo::DetectFromEnvironment();
  if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
    // The list is ordered by preference and ends with an entry whose language is null, so an empty
    // list leaves the environment's language standing.
    if (locales[0].language) DeviceInfo::systemLanguage = DeviceInfo::LanguageFromLocale(locales[0].language);
    SDL_free(locales);
  }
  Vec2 size = ScreenSize();
  // ScreenSize() is 0 x 0 without a renderer; the earlier screen size is then kept.
  if (size.x > 0 && size.y > 0) {
    DeviceInfo::screenWidth = static_cast<int>(size.x);
    DeviceInfo::screenHeight = static_cast<int>(size.y);
  }
}

Vec2 SdlBackend::WindowToCanvas(float windowX, float windowY) const {
  // Mouse coordinates are in window points; the canvas mapping is in
  // renderer pixels (more of them on high-density displays).
  int ww = 1, wh = 1, pw = 1, ph = 1;
  if (window_) SDL_GetWindowSize(window_, &ww, &wh);
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &pw, &ph);
  float px = windowX * pw / std::max(ww, 1), py = windowY * ph / std::max(wh, 1);
  const Rect& a = mapping_.canvasArea;
  // The canvas's y axis points up and the window's down, hence the subtraction from yMax. In a 540
  // x 960 window with 1080 x 1920 pixels fully covered by a 1080 x 1920 canvas at origin 0, the
  // point (270, 240) is pixel (540, 480) and canvas (540, 1440). Points on the bars are not
  // clamped and land outside the canvas area.
  return {a.x + (px - mapping_.pixels.x) / mapping_.ScaleX(), a.yMax() - (py - mapping_.pixels.y) / mapping_.ScaleY()};
}

// Gives a finger the lowest id not in use and keeps it until PollEvents() erases the finger on
// release. With ids 0 and 1 down, lifting 0 makes the next finger 0 again while the other stays 1.
// An unknown finger gets -1 unless `create` is set.
int SdlBackend::PointerIdForFinger(SDL_FingerID finger, bool create) {
  auto it = fingers_.find(finger);
  if (it != fingers_.end()) return it->second;
  if (!create) return -1;
  // The first finger down is pointer 0, like the mouse, so single-touch
  // code sees the same pointer either way.
  int id = 0;
  while (std::any_of(fingers_.begin(), fingers_.end(), [id](auto& f) { return f.second == id; })) ++id;
  fingers_[finger] = id;
  return id;
}

void SdlBackend::PollEvents(std::vector<InputEvent>& events) {
  SDL_Event e;
  int ww = 1, wh = 1;
  if (window_) SDL_GetWindowSize(window_, &ww, &wh);
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: {
        InputEvent q;
        q.type = InputEvent::Type::Quit;
        events.push_back(q);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        mouseDown_ = true;
        events.push_back(InputEvent::Pointer(InputEvent::Type::PointerDown, WindowToCanvas(e.button.x, e.button.y)));
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        events.push_back(InputEvent::Pointer(InputEvent::Type::PointerMove, WindowToCanvas(e.motion.x, e.motion.y)));
        break;
      case SDL_MOUSEBUTTONUP:
        // A release counts only after a press that was reported, so a stray one produces no
        // PointerUp.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
        mouseDown_ = false;
        events.push_back(InputEvent::Pointer(InputEvent::Type::PointerUp, WindowToCanvas(e.button.x, e.button.y)));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        bool down = e.type == SDL_FINGERDOWN;
        int id = PointerIdForFinger(e.tfinger.fingerId, down);
        // Motion or release of a finger whose press was not seen is dropped.
        if (id < 0) break;
        // SDL gives finger positions as fractions of the window, so 0.5 across a 540-point window
        // becomes 270 before the usual conversion.
        Vec2 p = WindowToCanvas(e.tfinger.x * ww, e.tfinger.y * wh);
        auto type = down ? InputEvent::Type::PointerDown
                         : e.type == SDL_FINGERUP ? InputEvent::Type::PointerUp : InputEvent::Type::PointerMove;
        events.push_back(InputEvent::Pointer(type, p, id));
        // Frees the id, but only after the PointerUp carrying it has been queued.
        if (e.type == SDL_FINGERUP) fingers_.erase(e.tfinger.fingerId);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (e.key.repeat && e.type == SDL_KEYUP) break;
        Key k = MapKey(e.key.keysym.sym);
        // Typed characters don't depend on MapKey(); they arrive separately as SDL_TEXTINPUT.
        if (k == Key::Unknown) break;
        events.push_back(InputEvent::KeyEvent(e.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp, k));
        break;
      }
      case SDL_TEXTINPUT:
        events.push_back(InputEvent::Text(InputEvent::Type::TextInput, e.text.text));
        break;
      case SDL_TEXTEDITING:
        events.push_back(InputEvent::Text(InputEvent::Type::TextEditing, e.edit.text));
        break;
      case SDL_TEXTEDITING_EXT:
        events.push_back(InputEvent::Text(InputEvent::Type::TextEditing, e.editExt.text ? e.editExt.text : ""));
        // The extended event hands its string over to the receiver, so it is freed once copied
        // into the queued event.
        SDL_free(e.editExt.text);
        break;
      case SDL_WINDOWEVENT: {
        InputEvent w;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED: w.type = InputEvent::Type::Focus; w.flag = true; break;
          case SDL_WINDOWEVENT_FOCUS_LOST: w.type = InputEvent::Type::Focus; w.flag = false; break;
          case SDL_WINDOWEVENT_MINIMIZED: w.type = InputEvent::Type::Pause; w.flag = true; break;
          case SDL_WINDOWEVENT_RESTORED:
            w.type = InputEvent::Type::Pause;
            w.flag = false;
            RequestRedraw();
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The order matters: MakeCanvas() replaces the renderer with one of the new size, and
            // UpdateMapping() then reads its output size.
            if (canvas_) MakeCanvas();
            UpdateMapping(lastCanvas_);
            RequestRedraw();
            // `continue` goes to the next SDL event and skips the push below, since this one has
            // no InputEvent to report.
            continue;
          // What the window showed may be gone: draw it again.
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
            RequestRedraw();
            continue;
          default: continue;
        }
        events.push_back(w);
        break;
      }
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_DIDENTERFOREGROUND: {
        InputEvent p;
        p.type = InputEvent::Type::Pause;
        p.flag = e.type == SDL_APP_WILLENTERBACKGROUND;
        events.push_back(p);
        break;
      }
      default: break;
    }
  }
}

void SdlBackend::Present(const DrawList& frame) {
  if (!renderer_) return;
  // A frame without a usable canvas size is laid out with the last good one.
  if (frame.canvasSize.x > 0 && frame.canvasSize.y > 0 && !(frame.canvasSize == lastCanvas_)) {
    lastCanvas_ = frame.canvasSize;
  }
  UpdateMapping(lastCanvas_);
  // The window keeps showing the last picture; draw only what changed. A
  // sprite whose size was still moving gets one more frame once it settles.
  bool changed = changes_.Changed(frame);
  const SDL_Rect& p = mapping_.pixels;
  bool moved = p.x != drawnArea_.x || p.y != drawnArea_.y || p.w != drawnArea_.w || p.h != drawnArea_.h;
  // A pending screenshot forces drawing even on an idle screen, because its pixels are read from a
  // freshly drawn frame.
  if (!changed && !moved && screenshotPath_.empty() && !drawer_->WantsAnotherFrame()) return;
  drawnArea_ = p;
  // Bars around the canvas when the window's shape differs from it.
  Vec2 out = ScreenSize();
  if (mapping_.pixels.x > 0 || mapping_.pixels.y > 0 || mapping_.pixels.w < out.x || mapping_.pixels.h < out.y) {
    if (canvas_) {
      SDL_FillRect(canvas_, nullptr, SDL_MapRGBA(canvas_->format, 12, 12, 16, 255));
    } else {
      SDL_SetRenderDrawColor(renderer_, 12, 12, 16, 255);
      SDL_RenderSetClipRect(renderer_, nullptr);
      SDL_RenderClear(renderer_);
    }
  }
  drawer_->Draw(frame, mapping_, frame.clearColor);
  // Has to come before presenting: SDL leaves the back buffer's contents undefined after
  // SDL_RenderPresent.
  if (!screenshotPath_.empty()) CaptureScreenshot();
  if (canvas_)
    PresentCanvas();
  else
    SDL_RenderPresent(renderer_);
  ++presented_;
}

void SdlBackend::CaptureScreenshot() {
  RgbaPicture picture;
  picture.width = mapping_.pixels.w;
  picture.height = mapping_.pixels.h;
  // Widened before multiplying so the product is computed in size_t. A 1080 x 1920 area takes
  // 2,073,600 four-byte pixels, and the row length passed below is 4320 bytes.
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  screenshotWritten_ = false;
  if (SDL_RenderReadPixels(renderer_, &mapping_.pixels, SDL_PIXELFORMAT_RGBA8888, picture.pixels.data(),
                           picture.width * 4) != 0) {
    Debug::LogError(std::string("screenshot: cannot read the window: ") + SDL_GetError());
  } else {
    // The window has no transparency; keep the picture opaque.
    for (auto& p : picture.pixels) p |= 0xFFu;
    screenshotWritten_ = PngFile::Write(screenshotPath_, picture);
  }
  // Cleared on failure too, so one request means one attempt; a path left here would make
  // Present() redraw every frame.
  screenshotPath_.clear();
}

// Tells the IME where the text field is, going the opposite way to WindowToCanvas(): canvas to
// pixels to window points. The corners are the field's top left (yMax, as canvas y points up) and
// bottom right. With 1080 pixels over 540 points the factor is 0.5, so pixels 200 to 600 become x
// 100 and width 200.
void SdlBackend::StartTextInput(const Rect& area) {
  SDL_FPoint a = mapping_.ToPixels({area.x, area.yMax()});
  SDL_FPoint b = mapping_.ToPixels({area.xMax(), area.y});
  int ww = 1, wh = 1, pw = 1, ph = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(renderer_, &pw, &ph);
  float fx = static_cast<float>(ww) / std::max(pw, 1), fy = static_cast<float>(wh) / std::max(ph, 1);
  SDL_Rect r{static_cast<int>(a.x * fx), static_cast<int>(a.y * fy), static_cast<int>((b.x - a.x) * fx),
             static_cast<int>((b.y - a.y) * fy)};
  SDL_SetTextInputRect(&r);
  SDL_StartTextInput();
}

void SdlBackend::StopTextInput() { SDL_StopTextInput(); }

long SdlBackend::Run(Engine& engine, double maxSeconds, long maxFrames) {
  long frames = 0;
  double start = clock_.RealtimeSeconds();
  const double frameTime = 1.0 / 60;
  while (!engine.QuitRequested()) {
    double begin = clock_.RealtimeSeconds();
    // Limits are tested before a frame runs: maxFrames 0 returns 0 without running one, and a
    // negative limit is ignored.
    if ((maxSeconds >= 0 && begin - start >= maxSeconds) || (maxFrames >= 0 && frames >= maxFrames)) break;
    engine.Frame();
    ++frames;
    // Vsync paces real displays; virtual ones (Xvfb) need a sleep.
    double spent = clock_.RealtimeSeconds() - begin;
    // The delay is cut to whole milliseconds: 4 ms of work out of 16.67 leaves a sleep of 12. A
    // frame that overran does not sleep, and the lost time is not made up.
    if (spent < frameTime) SDL_Delay(static_cast<Uint32>((frameTime - spent) * 1000));
  }
  return frames;
}
