// The SDL back end: one window with a renderer that scales the logical screen into it, the
// event pump, the clock. The surfaces live in memory (host.cpp); a present uploads the shown
// one into a streaming texture of the logical size and draws it letterboxed into the window.
#include <SDL2/SDL.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "host/backend.h"
#include "host/keys.h"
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
}  // namespace sdl_machine

namespace {

struct SdlState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureWidth = 0, textureHeight = 0;
  bool fullscreen = false;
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

void SdlCloseWindow() {
  DestroyTexture();
  if (gSdl.renderer != nullptr) SDL_DestroyRenderer(gSdl.renderer);
  if (gSdl.window != nullptr) SDL_DestroyWindow(gSdl.window);
  gSdl.renderer = nullptr;
  gSdl.window = nullptr;
}

bool SdlOpenWindow(const char* title, int width, int height, bool fullscreen) {
  if (gSdl.window != nullptr) return false;
  // The OpenGL render mode draws into this same window later.
  Uint32 flags = SDL_WINDOW_OPENGL;
  int windowWidth = width, windowHeight = height;
  if (fullscreen) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Made at the desktop's size from the start: without a window manager to honour the
    // full-screen request, a window made small keeps a small GL drawable and shows only a corner.
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
      windowWidth = desktop.w;
      windowHeight = desktop.h;
    }
  }
  gSdl.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 windowWidth, windowHeight, flags);
  if (gSdl.window == nullptr) return false;
  gSdl.renderer = SDL_CreateRenderer(gSdl.window, -1, 0);
  if (gSdl.renderer == nullptr) {
    gSdl.renderer = SDL_CreateRenderer(gSdl.window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (gSdl.renderer == nullptr || SDL_RenderSetLogicalSize(gSdl.renderer, width, height) != 0 ||
      !MakeTexture(width, height)) {
    SdlCloseWindow();
    return false;
  }
  gSdl.fullscreen = fullscreen;
  ApplyIcon();
  // Black until the first present, and no stale picture of whatever was there before.
  SDL_SetRenderDrawColor(gSdl.renderer, 0, 0, 0, 255);
  SDL_RenderClear(gSdl.renderer);
  SDL_RenderPresent(gSdl.renderer);
  return true;
}

void SdlSetLogicalSize(int width, int height) {
  if (gSdl.renderer == nullptr) return;
  SDL_RenderSetLogicalSize(gSdl.renderer, width, height);
  MakeTexture(width, height);
  if (!gSdl.fullscreen) SDL_SetWindowSize(gSdl.window, width, height);
}

void SdlSetWindowIcon(const uint32_t* rgba, int width, int height) {
  gSdl.icon.assign(rgba, rgba + size_t(width) * size_t(height));
  gSdl.iconWidth = width;
  gSdl.iconHeight = height;
  ApplyIcon();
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
      // The renderer rescales on its own; the picture only has to be drawn again.
      MarkScreenChanged();
      return false;
    default:
      return false;
  }
}

// False for the events the game has no use for.
bool Translate(const SDL_Event& sdl, Event* out) {
  *out = Event{};
  switch (sdl.type) {
    case SDL_QUIT:
      out->type = EventType::CloseRequested;
      return true;
    case SDL_WINDOWEVENT:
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
      // The renderer has already turned window pixels into logical ones.
      out->type = EventType::MouseMove;
      out->mouse.x = sdl.motion.x;
      out->mouse.y = sdl.motion.y;
      out->mouse.dx = sdl.motion.xrel;
      out->mouse.dy = sdl.motion.yrel;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      out->mouse.button = ButtonFromSdl(sdl.button.button);
      if (out->mouse.button == 0) return false;
      out->type = sdl.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseDown : EventType::MouseUp;
      out->mouse.x = sdl.button.x;
      out->mouse.y = sdl.button.y;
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
      if (gSdl.renderer != nullptr) MakeTexture(gSdl.textureWidth, gSdl.textureHeight);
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

void SdlSetRelativeMouse(bool on) { SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE); }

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

bool Upload(const backend::Frame& frame) {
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
void Draw() {
  SDL_SetRenderDrawColor(gSdl.renderer, 0, 0, 0, 255);
  SDL_RenderClear(gSdl.renderer);
  if (gSdl.texture != nullptr) SDL_RenderCopy(gSdl.renderer, gSdl.texture, nullptr, nullptr);
}

void SdlPresent(const backend::Frame& frame) {
  if (gSdl.renderer == nullptr) return;
  if (!Upload(frame)) return;
  Draw();
  SDL_RenderPresent(gSdl.renderer);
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
  // Closing the one window is a request the game answers (it may ask first); SDL must not turn
  // it into a second, separate quit.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // Old pixels scaled up stay sharp.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (!DisplayNamed()) return false;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0 || !ShowsWindows()) {
    SDL_Quit();
    return false;
  }
  // SDL starts with text input on; edit fields ask for it.
  SDL_StopTextInput();
  gSdl.startTicks = SDL_GetTicks64();
  return true;
}

void SdlShutdown() {
  SdlCloseWindow();
  SDL_Quit();
  gSdl = SdlState{};
}

constexpr backend::Table kSdlTable = {
    SdlInit,
    SdlShutdown,
    SdlOpenWindow,
    SdlCloseWindow,
    SdlSetLogicalSize,
    SdlSetWindowIcon,
    SdlTakeEvent,
    SdlSetRelativeMouse,
    SdlSetTextInput,
    SdlMilliseconds,
    SdlDelay,
    SdlPresent,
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

bool ReadWindowPixelsForTest(std::vector<uint32_t>* pixels, int* width, int* height) {
  if (gSdl.renderer == nullptr || pixels == nullptr) return false;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(gSdl.renderer, &w, &h) != 0 || w < 1 || h < 1) return false;
  Draw();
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
  for (uint32_t& pixel : *pixels) pixel &= 0x00FFFFFFu;
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return true;
}

}  // namespace sdl
}  // namespace host
