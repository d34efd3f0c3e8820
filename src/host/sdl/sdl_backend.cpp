// The SDL back end: one window, the event pump, the clock. The surfaces live in memory
// (host.cpp); a present scales the shown one into the window, letterboxed, by one of two paths:
// - the window surface (the window system's own frame buffer; SDL's framebuffer acceleration is
//   off), into which the logical screen is scaled and converted in one pass by the CPU. Used
//   wherever the only OpenGL would be a software one, so the software mode and the shell never
//   load an OpenGL driver;
// - SDL's accelerated renderer with a streaming texture, where the display can render directly
//   on graphics hardware.
// The OpenGL render mode makes the window an OpenGL window with a context of its own instead;
// the game then draws and swaps, and no surface is presented.
#include <SDL2/SDL.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/backend.h"
#include "host/keys.h"
#include "host/sdl/compose_table.h"
#include "host/sdl/sdl_test_hooks.h"

namespace host {
// The audio device and joystick (sdl_audio.cpp, sdl_joystick.cpp).
namespace sdl_machine {
bool OpenAudio();
void CloseAudio();
void LockAudio();
void UnlockAudio();
bool OpenJoystick(JoystickCaps* caps);
void CloseJoystick();
bool ReadJoystick(JoystickState* state);
// Whether the window's display renders OpenGL on graphics hardware (sdl_display.cpp).
bool DisplayRendersOnHardware(SDL_Window* window);
}  // namespace sdl_machine

namespace {

enum class Path { Surface, Renderer, Gl };

// Where a picture of the logical size lies in an output of another size: scaled to fit with its
// aspect ratio kept, centred.
struct Fit {
  int x = 0, y = 0, width = 0, height = 0;
};

Fit FitInto(int outWidth, int outHeight, int width, int height) {
  Fit f;
  if (outWidth < 1 || outHeight < 1 || width < 1 || height < 1) return f;
  if (int64_t(outWidth) * height <= int64_t(outHeight) * width) {
    f.width = outWidth;
    f.height = int(int64_t(outWidth) * height / width);
  } else {
    f.height = outHeight;
    f.width = int(int64_t(outHeight) * width / height);
  }
  f.x = (outWidth - f.width) / 2;
  f.y = (outHeight - f.height) / 2;
  return f;
}

struct SdlState {
  SDL_Window* window = nullptr;
  Path path = Path::Surface;
  std::string title;
  int logicalWidth = 0, logicalHeight = 0;
  bool fullscreen = false;
  bool relativeMouse = false;
  // Decided once, at the first window: whether the display renders on graphics hardware.
  bool hardwareKnown = false, hardware = false;

  // Renderer path.
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureWidth = 0, textureHeight = 0;

  // Surface path: the layout of the last picture (a change repaints the border), the column of
  // the logical screen each window column shows, and a staging surface for window surfaces
  // that are not 32-bit XRGB.
  SDL_Surface* lastSurface = nullptr;
  int lastSurfaceWidth = 0, lastSurfaceHeight = 0;
  Fit lastFit;
  std::vector<int> columns;
  int columnsFrom = 0;
  SDL_Surface* staging = nullptr;

  // Gl path.
  SDL_GLContext gl = nullptr;

  // Relative motion scaled to logical pixels keeps its fractions.
  float restX = 0, restY = 0;

  uint64_t startTicks = 0;
  std::vector<uint32_t> icon;
  int iconWidth = 0, iconHeight = 0;
};

SdlState gSdl;

// ---------------------------------------------------------------------------------------------
// Window

void DestroyTexture() {
  if (gSdl.texture != nullptr) SDL_DestroyTexture(gSdl.texture);
  gSdl.texture = nullptr;
  gSdl.textureWidth = gSdl.textureHeight = 0;
}

// The texture has the logical size; 0x00RRGGBB words are SDL's RGB888.
bool MakeTexture(int width, int height) {
  DestroyTexture();
  gSdl.texture = SDL_CreateTexture(gSdl.renderer, SDL_PIXELFORMAT_RGB888,
                                   SDL_TEXTUREACCESS_STREAMING, width, height);
  if (gSdl.texture == nullptr) return false;
  gSdl.textureWidth = width;
  gSdl.textureHeight = height;
  return true;
}

void ApplyIcon() {
  if (gSdl.window == nullptr || gSdl.icon.empty()) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      gSdl.icon.data(), gSdl.iconWidth, gSdl.iconHeight, 32, gSdl.iconWidth * 4,
      SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(gSdl.window, surface);
  SDL_FreeSurface(surface);
}

// The GL_RENDERER of the current context; null when there is none.
const char* CurrentGlRenderer() {
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return nullptr;
  constexpr unsigned int kGlRenderer = 0x1F01;
  return reinterpret_cast<const char*>(getString(kGlRenderer));
}

// Whether the renderer's OpenGL (made current by SDL) is a software rasteriser after all.
bool RendererIsSoftware() {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(gSdl.renderer, &info) != 0) return true;
  if ((info.flags & SDL_RENDERER_ACCELERATED) == 0) return true;
  if (SDL_GL_GetProcAddress("glGetString") == nullptr) return false;  // not an OpenGL renderer
  return IsSoftwareGlRenderer(CurrentGlRenderer());
}

void DestroyPresenter() {
  DestroyTexture();
  if (gSdl.renderer != nullptr) SDL_DestroyRenderer(gSdl.renderer);
  gSdl.renderer = nullptr;
  if (gSdl.staging != nullptr) SDL_FreeSurface(gSdl.staging);
  gSdl.staging = nullptr;
  gSdl.lastSurface = nullptr;
  gSdl.columns.clear();
}

void DestroyWindow() {
  DestroyPresenter();
  if (gSdl.gl != nullptr) SDL_GL_DeleteContext(gSdl.gl);
  gSdl.gl = nullptr;
  if (gSdl.window != nullptr) SDL_DestroyWindow(gSdl.window);
  gSdl.window = nullptr;
  gSdl.path = Path::Surface;
}

// Makes the window (an OpenGL one when asked), at `x`, `y` when windowed.
bool MakeWindow(bool gl, int x, int y) {
  Uint32 flags = gl ? SDL_WINDOW_OPENGL : 0;
  int width = gSdl.logicalWidth, height = gSdl.logicalHeight;
  if (gSdl.fullscreen) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Made at the desktop's size from the start: without a window manager to honour the
    // full-screen request, a window made small keeps its small size.
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
      width = desktop.w;
      height = desktop.h;
    }
  }
  gSdl.window = SDL_CreateWindow(gSdl.title.c_str(), x, y, width, height, flags);
  if (gSdl.window == nullptr) return false;
  ApplyIcon();
  if (gSdl.relativeMouse) SDL_SetRelativeMouseMode(SDL_TRUE);
  return true;
}

// The way pictures reach the window: the accelerated renderer on graphics hardware, else the
// window surface.
bool OpenPresenter() {
  if (!gSdl.hardwareKnown) {
    gSdl.hardware = sdl_machine::DisplayRendersOnHardware(gSdl.window);
    gSdl.hardwareKnown = true;
  }
  gSdl.path = Path::Surface;
  if (gSdl.hardware) {
    gSdl.renderer = SDL_CreateRenderer(gSdl.window, -1, SDL_RENDERER_ACCELERATED);
    if (gSdl.renderer != nullptr && !RendererIsSoftware() &&
        SDL_RenderSetLogicalSize(gSdl.renderer, gSdl.logicalWidth, gSdl.logicalHeight) == 0 &&
        MakeTexture(gSdl.logicalWidth, gSdl.logicalHeight)) {
      gSdl.path = Path::Renderer;
    } else {
      DestroyPresenter();
      gSdl.hardware = false;
    }
  }
  if (gSdl.path == Path::Renderer) {
    SDL_SetRenderDrawColor(gSdl.renderer, 0, 0, 0, 255);
    SDL_RenderClear(gSdl.renderer);
    SDL_RenderPresent(gSdl.renderer);
    return true;
  }
  // The window is shown at once, black until the first picture.
  SDL_Surface* surface = SDL_GetWindowSurface(gSdl.window);
  if (surface == nullptr) return false;
  SDL_FillRect(surface, nullptr, 0);
  SDL_UpdateWindowSurface(gSdl.window);
  return true;
}

void SdlCloseWindow() { DestroyWindow(); }

bool SdlOpenWindow(const char* title, int width, int height, bool fullscreen) {
  if (gSdl.window != nullptr) return false;
  gSdl.title = title;
  gSdl.logicalWidth = width;
  gSdl.logicalHeight = height;
  gSdl.fullscreen = fullscreen;
  if (!MakeWindow(false, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED)) return false;
  if (!OpenPresenter()) {
    DestroyWindow();
    return false;
  }
  return true;
}

// The display the window is on (the first one without a window).
int WindowDisplay() {
  const int display = gSdl.window != nullptr ? SDL_GetWindowDisplayIndex(gSdl.window) : 0;
  return display >= 0 ? display : 0;
}

void SdlSetLogicalSize(int width, int height) {
  if (gSdl.window == nullptr) return;
  gSdl.logicalWidth = width;
  gSdl.logicalHeight = height;
  if (gSdl.path == Path::Renderer) {
    SDL_RenderSetLogicalSize(gSdl.renderer, width, height);
    MakeTexture(width, height);
  }
  gSdl.lastSurface = nullptr;
  if (!gSdl.fullscreen) {
    // A window that takes a new size stays centred on its display, as it was opened: grown to
    // the display's own size it covers the display instead of running off its edges.
    const int display = WindowDisplay();
    SDL_SetWindowSize(gSdl.window, width, height);
    SDL_SetWindowPosition(gSdl.window, int(SDL_WINDOWPOS_CENTERED_DISPLAY(display)),
                          int(SDL_WINDOWPOS_CENTERED_DISPLAY(display)));
  }
}

void SdlDesktopSize(int* width, int* height) {
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(WindowDisplay(), &desktop) == 0) {
    *width = desktop.w;
    *height = desktop.h;
  }
}

void SdlSetWindowIcon(const uint32_t* rgba, int width, int height) {
  gSdl.icon.assign(rgba, rgba + size_t(width) * size_t(height));
  gSdl.iconWidth = width;
  gSdl.iconHeight = height;
  ApplyIcon();
}

// Where the logical screen lies in the window, in window coordinates.
Fit WindowFit() {
  int w = 0, h = 0;
  if (gSdl.window != nullptr) SDL_GetWindowSize(gSdl.window, &w, &h);
  return FitInto(w, h, gSdl.logicalWidth, gSdl.logicalHeight);
}

// ---------------------------------------------------------------------------------------------
// Events

uint8_t ModsFromSdl(Uint16 mod) {
  uint8_t mods = 0;
  if (mod & KMOD_SHIFT) mods |= kModShift;
  if (mod & KMOD_CTRL) mods |= kModControl;
  if (mod & KMOD_ALT) mods |= kModAlt;
  if (mod & KMOD_CAPS) mods |= kModCapsLock;
  return mods;
}

// The game's number of an SDL mouse button; 0 for the side buttons it has no use for.
uint8_t ButtonFromSdl(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return kMouseLeft;
    case SDL_BUTTON_MIDDLE:
      return kMouseMiddle;
    case SDL_BUTTON_RIGHT:
      return kMouseRight;
    default:
      return 0;
  }
}

bool TranslateWindowEvent(const SDL_WindowEvent& window, Event* out) {
  switch (window.event) {
    case SDL_WINDOWEVENT_CLOSE:
      out->type = EventType::CloseRequested;
      return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      out->type = EventType::FocusGained;
      return true;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      out->type = EventType::FocusLost;
      return true;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
      out->type = EventType::Exposed;
      return true;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // The picture is fitted into the new size at the next present.
      MarkScreenChanged();
      return false;
    default:
      return false;
  }
}

// Window coordinates to logical ones. The renderer maps them itself; the other paths scale
// by the fit of the logical screen in the window.
void MapPoint(int32_t* x, int32_t* y) {
  if (gSdl.path == Path::Renderer) return;
  const Fit f = WindowFit();
  if (f.width < 1 || f.height < 1) return;
  const int64_t lx = (int64_t(*x) - f.x) * gSdl.logicalWidth;
  const int64_t ly = (int64_t(*y) - f.y) * gSdl.logicalHeight;
  // Rounded down also left of and above the picture.
  *x = int32_t(lx >= 0 ? lx / f.width : -((-lx + f.width - 1) / f.width));
  *y = int32_t(ly >= 0 ? ly / f.height : -((-ly + f.height - 1) / f.height));
}

void MapMotion(int32_t* dx, int32_t* dy) {
  if (gSdl.path == Path::Renderer) return;
  const Fit f = WindowFit();
  if (f.width < 1 || f.height < 1) return;
  const float sx = float(gSdl.logicalWidth) / float(f.width);
  const float sy = float(gSdl.logicalHeight) / float(f.height);
  const float x = float(*dx) * sx + gSdl.restX, y = float(*dy) * sy + gSdl.restY;
  *dx = int32_t(x);
  *dy = int32_t(y);
  gSdl.restX = x - float(*dx);
  gSdl.restY = y - float(*dy);
}

// False for the events the game has no use for.
bool Translate(const SDL_Event& sdl, Event* out) {
  *out = Event{};
  switch (sdl.type) {
    case SDL_QUIT:
      out->type = EventType::CloseRequested;
      return true;
    case SDL_WINDOWEVENT:
      // Events of a window made anew for the OpenGL mode (or back) come no more.
      if (gSdl.window == nullptr || sdl.window.windowID != SDL_GetWindowID(gSdl.window)) {
        return false;
      }
      return TranslateWindowEvent(sdl.window, out);
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const KeyCodes codes = MapScancode(sdl.key.keysym.scancode);
      // A key with neither code means nothing to the shell or the flight.
      if (codes.vk == 0 && codes.scan == 0) return false;
      out->type = sdl.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
      out->key.vk = codes.vk;
      out->key.scan = codes.scan;
      out->key.repeat = sdl.key.repeat != 0 ? 1 : 0;
      out->key.mods = ModsFromSdl(sdl.key.keysym.mod);
      return true;
    }
    case SDL_TEXTINPUT:
      out->type = EventType::TextInput;
      static_assert(sizeof(out->text) == sizeof(sdl.text.text));
      std::memcpy(out->text, sdl.text.text, sizeof(out->text));
      out->text[sizeof(out->text) - 1] = '\0';
      return true;
    case SDL_MOUSEMOTION:
      out->type = EventType::MouseMove;
      out->mouse.x = sdl.motion.x;
      out->mouse.y = sdl.motion.y;
      out->mouse.dx = sdl.motion.xrel;
      out->mouse.dy = sdl.motion.yrel;
      MapPoint(&out->mouse.x, &out->mouse.y);
      MapMotion(&out->mouse.dx, &out->mouse.dy);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      out->mouse.button = ButtonFromSdl(sdl.button.button);
      if (out->mouse.button == 0) return false;
      out->type = sdl.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseDown : EventType::MouseUp;
      out->mouse.x = sdl.button.x;
      out->mouse.y = sdl.button.y;
      MapPoint(&out->mouse.x, &out->mouse.y);
      return true;
    case SDL_MOUSEWHEEL: {
      int32_t dy = sdl.wheel.y;
      if (sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
      if (dy == 0) return false;  // sideways only
      out->type = EventType::MouseWheel;
      out->mouse.dy = dy;
      GetMousePosition(&out->mouse.x, &out->mouse.y);
      return true;
    }
    case SDL_RENDER_DEVICE_RESET:
      // The texture went with the device.
      if (gSdl.path == Path::Renderer) MakeTexture(gSdl.logicalWidth, gSdl.logicalHeight);
      MarkScreenChanged();
      return false;
    case SDL_RENDER_TARGETS_RESET:
      MarkScreenChanged();
      return false;
    default:
      return false;
  }
}

// How often a wait without limit looks for a quit signal.
constexpr int kSignalCheckMs = 100;

bool SdlTakeEvent(Event* event, uint32_t waitMs) {
  const uint64_t deadline = SDL_GetTicks64() + waitMs;
  for (;;) {
    SDL_Event sdl;
    int got;
    if (waitMs == backend::kWaitForever) {
      // Waited in slices: SDL turns SIGINT and SIGTERM into its quit event only when it pumps,
      // and a wait without limit on the display connection would never see them.
      got = SDL_WaitEventTimeout(&sdl, kSignalCheckMs);
      if (got == 0) continue;
    } else {
      const uint64_t now = SDL_GetTicks64();
      got = (waitMs == 0 || now >= deadline) ? SDL_PollEvent(&sdl)
                                             : SDL_WaitEventTimeout(&sdl, int(deadline - now));
    }
    if (got == 0) return false;
    if (Translate(sdl, event)) return true;
  }
}

void SdlSetRelativeMouse(bool on) {
  gSdl.relativeMouse = on;
  gSdl.restX = gSdl.restY = 0;
  SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
}

void SdlSetTextInput(bool on) {
  if (on) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

// ---------------------------------------------------------------------------------------------
// Clock

uint64_t SdlMilliseconds() { return SDL_GetTicks64() - gSdl.startTicks; }

void SdlDelay(uint32_t ms) { SDL_Delay(ms); }

// ---------------------------------------------------------------------------------------------
// Present

bool UploadTexture(const backend::Frame& frame) {
  if (gSdl.texture == nullptr || gSdl.textureWidth != frame.width ||
      gSdl.textureHeight != frame.height) {
    if (!MakeTexture(frame.width, frame.height)) return false;
  }
  if (frame.mode == ScreenMode::Colour32) {
    return SDL_UpdateTexture(gSdl.texture, nullptr, frame.pixels32,
                             frame.pitch * int(sizeof(uint32_t))) == 0;
  }
  void* pixels = nullptr;
  int pitchBytes = 0;
  if (SDL_LockTexture(gSdl.texture, nullptr, &pixels, &pitchBytes) != 0) return false;
  for (int y = 0; y < frame.height; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) +
                                                size_t(y) * size_t(pitchBytes));
    backend::ConvertIndexedRow(frame.pixels8 + size_t(y) * size_t(frame.pitch), frame.palette,
                               frame.width, row);
  }
  SDL_UnlockTexture(gSdl.texture);
  return true;
}

// Draws the texture letterboxed into the window (not yet shown).
void DrawTexture() {
  SDL_SetRenderDrawColor(gSdl.renderer, 0, 0, 0, 255);
  SDL_RenderClear(gSdl.renderer);
  if (gSdl.texture != nullptr) SDL_RenderCopy(gSdl.renderer, gSdl.texture, nullptr, nullptr);
}

// One row of the window: logical row `sourceRow` scaled through the column map.
void ScaleRow(const backend::Frame& frame, int sourceRow, uint32_t* out) {
  const int* column = gSdl.columns.data();
  const int count = int(gSdl.columns.size());
  if (frame.mode == ScreenMode::Colour32) {
    const uint32_t* in = frame.pixels32 + size_t(sourceRow) * size_t(frame.pitch);
    for (int x = 0; x < count; ++x) out[x] = in[column[x]];
  } else {
    const uint8_t* in = frame.pixels8 + size_t(sourceRow) * size_t(frame.pitch);
    for (int x = 0; x < count; ++x) out[x] = frame.palette[in[column[x]]];
  }
}

// The picture scaled (nearest pixel) and converted into 32-bit XRGB rows of the window
// surface, each logical row converted once and its repeats copied.
void ScaleInto(const backend::Frame& frame, SDL_Surface* surface, const Fit& f) {
  if (int(gSdl.columns.size()) != f.width || gSdl.columnsFrom != frame.width) {
    gSdl.columns.resize(size_t(f.width));
    for (int x = 0; x < f.width; ++x) {
      gSdl.columns[size_t(x)] = int(int64_t(x) * frame.width / f.width);
    }
    gSdl.columnsFrom = frame.width;
  }
  uint8_t* base = static_cast<uint8_t*>(surface->pixels);
  int previous = -1;
  const uint32_t* previousRow = nullptr;
  for (int y = 0; y < f.height; ++y) {
    const int sourceRow = int(int64_t(y) * frame.height / f.height);
    uint32_t* row =
        reinterpret_cast<uint32_t*>(base + size_t(f.y + y) * size_t(surface->pitch)) + f.x;
    if (sourceRow == previous) {
      std::memcpy(row, previousRow, size_t(f.width) * sizeof(uint32_t));
    } else {
      ScaleRow(frame, sourceRow, row);
    }
    previous = sourceRow;
    previousRow = row;
  }
}

// A window surface of another format: the picture goes through a staging surface of the
// logical size and SDL's scaled blit.
void BlitThroughStaging(const backend::Frame& frame, SDL_Surface* surface, const Fit& f) {
  if (gSdl.staging == nullptr || gSdl.staging->w != frame.width ||
      gSdl.staging->h != frame.height) {
    if (gSdl.staging != nullptr) SDL_FreeSurface(gSdl.staging);
    gSdl.staging = SDL_CreateRGBSurfaceWithFormat(0, frame.width, frame.height, 32,
                                                  SDL_PIXELFORMAT_RGB888);
    if (gSdl.staging == nullptr) return;
  }
  uint8_t* base = static_cast<uint8_t*>(gSdl.staging->pixels);
  for (int y = 0; y < frame.height; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(base + size_t(y) * size_t(gSdl.staging->pitch));
    if (frame.mode == ScreenMode::Colour32) {
      std::memcpy(row, frame.pixels32 + size_t(y) * size_t(frame.pitch),
                  size_t(frame.width) * sizeof(uint32_t));
    } else {
      backend::ConvertIndexedRow(frame.pixels8 + size_t(y) * size_t(frame.pitch),
                                 frame.palette, frame.width, row);
    }
  }
  SDL_Rect to{f.x, f.y, f.width, f.height};
  SDL_BlitScaled(gSdl.staging, nullptr, surface, &to);
}

void PresentToSurface(const backend::Frame& frame) {
  SDL_Surface* surface = SDL_GetWindowSurface(gSdl.window);
  if (surface == nullptr) return;
  const Fit f = FitInto(surface->w, surface->h, frame.width, frame.height);
  if (f.width < 1 || f.height < 1) return;
  const bool layoutChanged = surface != gSdl.lastSurface || surface->w != gSdl.lastSurfaceWidth ||
                             surface->h != gSdl.lastSurfaceHeight || f.x != gSdl.lastFit.x ||
                             f.y != gSdl.lastFit.y || f.width != gSdl.lastFit.width;
  if (layoutChanged) SDL_FillRect(surface, nullptr, 0);
  const SDL_PixelFormat* format = surface->format;
  const bool xrgb = format->BytesPerPixel == 4 && format->Rmask == 0x00FF0000u &&
                    format->Gmask == 0x0000FF00u && format->Bmask == 0x000000FFu;
  if (xrgb) {
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    ScaleInto(frame, surface, f);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  } else {
    BlitThroughStaging(frame, surface, f);
  }
  gSdl.lastSurface = surface;
  gSdl.lastSurfaceWidth = surface->w;
  gSdl.lastSurfaceHeight = surface->h;
  gSdl.lastFit = f;
  SDL_UpdateWindowSurface(gSdl.window);
}

void SdlPresent(const backend::Frame& frame) {
  if (gSdl.window == nullptr) return;
  switch (gSdl.path) {
    case Path::Surface:
      PresentToSurface(frame);
      break;
    case Path::Renderer:
      if (!UploadTexture(frame)) return;
      DrawTexture();
      SDL_RenderPresent(gSdl.renderer);
      break;
    case Path::Gl:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// OpenGL

// The window made anew as what `gl` asks for, where the old one stood.
bool RemakeWindow(bool gl) {
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  if (!gSdl.fullscreen) SDL_GetWindowPosition(gSdl.window, &x, &y);
  DestroyWindow();
  return MakeWindow(gl, x, y);
}

// Back to presenting surfaces after the OpenGL mode, or after a failed start of it.
void RestorePresenter(bool remakePlainWindow) {
  if (remakePlainWindow && gSdl.window != nullptr) RemakeWindow(false);
  if (gSdl.window == nullptr) MakeWindow(false, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  if (gSdl.window != nullptr) OpenPresenter();
}

// Why an OpenGL window or context could not be made: what the display lacks and SDL's words.
std::string GlFailure(const char* what) {
  const char* error = SDL_GetError();
  return std::string("the display offers no ") + what +
         " with 8 bits per colour, as the OpenGL mode needs (a 24-bit display does)" +
         (error != nullptr && *error != '\0' ? std::string(": ") + error : std::string());
}

bool SdlOpenGl(std::string* why) {
  if (gSdl.window == nullptr) {
    *why = "there is no window to draw OpenGL in";
    return false;
  }
  if (gSdl.path == Path::Gl) return true;
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // Immediate mode and the fixed pipeline: OpenGL 1.1 in a compatibility profile.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  // The accelerated renderer's window is an OpenGL window already: only its context goes.
  const bool glWindow = (SDL_GetWindowFlags(gSdl.window) & SDL_WINDOW_OPENGL) != 0;
  if (glWindow) {
    DestroyPresenter();
  } else if (!RemakeWindow(true)) {
    *why = GlFailure("OpenGL window");
    RestorePresenter(false);
    return false;
  }
  gSdl.gl = SDL_GL_CreateContext(gSdl.window);
  if (gSdl.gl == nullptr || SDL_GL_MakeCurrent(gSdl.window, gSdl.gl) != 0) {
    *why = GlFailure("OpenGL 1.1 context");
    if (gSdl.gl != nullptr) SDL_GL_DeleteContext(gSdl.gl);
    gSdl.gl = nullptr;
    RestorePresenter(!glWindow);
    return false;
  }
  // Frames wait for the display's refresh where it has one; none is no failure.
  SDL_GL_SetSwapInterval(1);
  gSdl.path = Path::Gl;
  return true;
}

void SdlCloseGl() {
  if (gSdl.path != Path::Gl || gSdl.window == nullptr) return;
  SDL_GL_MakeCurrent(gSdl.window, nullptr);
  SDL_GL_DeleteContext(gSdl.gl);
  gSdl.gl = nullptr;
  gSdl.path = Path::Surface;
  // On graphics hardware the window stays an OpenGL window, for the renderer.
  RestorePresenter(!gSdl.hardware);
}

void SdlSwapGl() {
  if (gSdl.path == Path::Gl) SDL_GL_SwapWindow(gSdl.window);
}

GlScreenArea SdlGlArea() {
  if (gSdl.path != Path::Gl) return GlScreenArea{};
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(gSdl.window, &w, &h);
  const Fit f = FitInto(w, h, gSdl.logicalWidth, gSdl.logicalHeight);
  // OpenGL counts rows from the bottom.
  return GlScreenArea{f.x, h - f.y - f.height, f.width, f.height};
}

bool CopyName(const char* from, char* name, int size) {
  if (from == nullptr || size < 1) return false;
  SDL_strlcpy(name, from, size_t(size));
  return true;
}

// The hardware is known from the first window (direct rendering, and the presenter's own check);
// without it no OpenGL driver is loaded for the answer. Otherwise the context of the OpenGL mode
// answers, or one made on a hidden window of its own for the moment.
bool SdlGlRenderer(char* name, int size) {
  if (gSdl.window == nullptr || !gSdl.hardwareKnown || !gSdl.hardware) return false;
  if (gSdl.path == Path::Gl) return CopyName(CurrentGlRenderer(), name, size);
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (probe == nullptr) return false;
  SDL_GLContext context = SDL_GL_CreateContext(probe);
  bool ok = false;
  if (context != nullptr) {
    if (SDL_GL_MakeCurrent(probe, context) == 0) ok = CopyName(CurrentGlRenderer(), name, size);
    SDL_GL_MakeCurrent(probe, nullptr);
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(probe);
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Start and end

// Without a display SDL falls back to video drivers that show nothing to anyone; those are no
// display for the game. Without a display server named in the environment (and no driver asked
// for by name) SDL is not even tried: its window-system libraries would print their own lines.
bool DisplayNamed() {
  return SDL_getenv("DISPLAY") != nullptr || SDL_getenv("WAYLAND_DISPLAY") != nullptr ||
         SDL_getenv("SDL_VIDEODRIVER") != nullptr;
}

bool ShowsWindows() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  for (const char* none : {"offscreen", "dummy", "evdev"}) {
    if (SDL_strcasecmp(driver, none) == 0) return false;
  }
  return true;
}

bool SdlInit() {
  gSdl = SdlState{};
  // The window surface is the window system's own frame buffer, never an OpenGL texture: a
  // software OpenGL would cost more than the whole picture is worth.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Closing the one window is a request the game answers (it may ask first); SDL must not turn
  // it into a second, separate quit.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // Old pixels scaled up stay sharp.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (!DisplayNamed()) return false;
  bool started = false;
  {
    // The input method reads its table of composed characters as SDL starts: the charset's
    // own, much smaller than the locale's, in a locale that can hold every character of it.
    const ::sdl::ComposeTableForStart compose;
    const ::sdl::InputMethodLocaleForStart locale;
    started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) == 0;
  }
  if (!started || !ShowsWindows()) {
    SDL_Quit();
    return false;
  }
  // SDL starts with text input on; edit fields ask for it.
  SDL_StopTextInput();
  gSdl.startTicks = SDL_GetTicks64();
  return true;
}

void SdlShutdown() {
  DestroyWindow();
  SDL_Quit();
  gSdl = SdlState{};
}

constexpr backend::Table kSdlTable = {
    SdlInit,
    SdlShutdown,
    SdlOpenWindow,
    SdlCloseWindow,
    SdlSetLogicalSize,
    SdlDesktopSize,
    SdlSetWindowIcon,
    SdlTakeEvent,
    SdlSetRelativeMouse,
    SdlSetTextInput,
    SdlMilliseconds,
    SdlDelay,
    SdlPresent,
    SdlOpenGl,
    SdlCloseGl,
    SdlSwapGl,
    SdlGlArea,
    SdlGlRenderer,
    sdl_machine::OpenAudio,
    sdl_machine::CloseAudio,
    sdl_machine::LockAudio,
    sdl_machine::UnlockAudio,
    sdl_machine::OpenJoystick,
    sdl_machine::CloseJoystick,
    sdl_machine::ReadJoystick,
};

}  // namespace

namespace backend {
const Table& SdlTable() { return kSdlTable; }
}  // namespace backend

// ---------------------------------------------------------------------------------------------
// Test hooks

namespace sdl {
namespace {

Uint32 WindowId() { return gSdl.window != nullptr ? SDL_GetWindowID(gSdl.window) : 0; }

void Push(SDL_Event* event) { SDL_PushEvent(event); }

}  // namespace

void InjectKeyForTest(bool down, int sdlScancode, uint16_t sdlMods, bool repeat) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = WindowId();
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.scancode = static_cast<SDL_Scancode>(sdlScancode);
  event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
  event.key.keysym.mod = sdlMods;
  Push(&event);
}

void InjectTextForTest(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  event.text.windowID = WindowId();
  SDL_strlcpy(event.text.text, utf8 != nullptr ? utf8 : "", sizeof(event.text.text));
  Push(&event);
}

void InjectMouseMotionForTest(int windowX, int windowY, int xrel, int yrel) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = WindowId();
  event.motion.x = windowX;
  event.motion.y = windowY;
  event.motion.xrel = xrel;
  event.motion.yrel = yrel;
  Push(&event);
}

void InjectMouseButtonForTest(bool down, int sdlButton, int windowX, int windowY) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.windowID = WindowId();
  event.button.button = static_cast<Uint8>(sdlButton);
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = 1;
  event.button.x = windowX;
  event.button.y = windowY;
  Push(&event);
}

void InjectMouseWheelForTest(int y, bool flipped) {
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.windowID = WindowId();
  event.wheel.y = y;
  event.wheel.preciseY = float(y);
  event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  Push(&event);
}

void InjectWindowEventForTest(WindowEventForTest which) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = WindowId();
  switch (which) {
    case WindowEventForTest::Close:
      event.window.event = SDL_WINDOWEVENT_CLOSE;
      break;
    case WindowEventForTest::FocusGained:
      event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
      break;
    case WindowEventForTest::FocusLost:
      event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
      break;
    case WindowEventForTest::Shown:
      event.window.event = SDL_WINDOWEVENT_SHOWN;
      break;
    case WindowEventForTest::Exposed:
      event.window.event = SDL_WINDOWEVENT_EXPOSED;
      break;
    case WindowEventForTest::Restored:
      event.window.event = SDL_WINDOWEVENT_RESTORED;
      break;
    case WindowEventForTest::Moved:
      event.window.event = SDL_WINDOWEVENT_MOVED;
      break;
  }
  Push(&event);
}

void InjectQuitForTest() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  Push(&event);
}

void GetWindowSizeForTest(int* width, int* height) {
  int w = 0, h = 0;
  if (gSdl.window != nullptr) SDL_GetWindowSize(gSdl.window, &w, &h);
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
}

void GetWindowPositionForTest(int* x, int* y) {
  int wx = 0, wy = 0;
  if (gSdl.window != nullptr) SDL_GetWindowPosition(gSdl.window, &wx, &wy);
  if (x != nullptr) *x = wx;
  if (y != nullptr) *y = wy;
}

bool ReadWindowPixelsForTest(std::vector<uint32_t>* pixels, int* width, int* height) {
  if (gSdl.window == nullptr || pixels == nullptr) return false;
  int w = 0, h = 0;
  if (gSdl.path == Path::Surface) {
    SDL_Surface* surface = SDL_GetWindowSurface(gSdl.window);
    if (surface == nullptr || surface->w < 1 || surface->h < 1) return false;
    w = surface->w;
    h = surface->h;
    pixels->assign(size_t(w) * size_t(h), 0u);
    if (SDL_ConvertPixels(w, h, surface->format->format, surface->pixels, surface->pitch,
                          SDL_PIXELFORMAT_RGB888, pixels->data(),
                          w * int(sizeof(uint32_t))) != 0) {
      return false;
    }
  } else if (gSdl.path == Path::Renderer) {
    if (SDL_GetRendererOutputSize(gSdl.renderer, &w, &h) != 0 || w < 1 || h < 1) return false;
    DrawTexture();
    // Read the whole output, letterbox included: without a logical size for the moment the
    // renderer's viewport is the whole window.
    int logicalWidth = 0, logicalHeight = 0;
    SDL_RenderGetLogicalSize(gSdl.renderer, &logicalWidth, &logicalHeight);
    SDL_RenderSetLogicalSize(gSdl.renderer, 0, 0);
    SDL_RenderSetViewport(gSdl.renderer, nullptr);
    pixels->assign(size_t(w) * size_t(h), 0u);
    const int result = SDL_RenderReadPixels(gSdl.renderer, nullptr, SDL_PIXELFORMAT_RGB888,
                                            pixels->data(), w * int(sizeof(uint32_t)));
    SDL_RenderSetLogicalSize(gSdl.renderer, logicalWidth, logicalHeight);
    SDL_RenderPresent(gSdl.renderer);
    if (result != 0) return false;
  } else {
    return false;
  }
  for (uint32_t& pixel : *pixels) pixel &= 0x00FFFFFFu;
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return true;
}

bool PresentsThroughWindowSurfaceForTest() { return gSdl.path == Path::Surface; }

}  // namespace sdl
}  // namespace host
