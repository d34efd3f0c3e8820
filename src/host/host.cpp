// The host layer above the back ends: the surfaces in memory, the palette, the key, button and
// mouse state kept from the events taken, and the present rule. The back end chosen by Init
// supplies the window, the events and the clock through its table (backend.h).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/audio_internal.h"
#include "host/backend.h"
#include "host/cursors_internal.h"
#include "host/host.h"
#include "host/keys.h"

namespace host {
namespace {

// DirectInput scan codes of the two keys behind each generic modifier virtual key.
constexpr uint16_t kScanLeftShift = 0x2A, kScanRightShift = 0x36;
constexpr uint16_t kScanLeftCtrl = 0x1D, kScanRightCtrl = 0x9D;
constexpr uint16_t kScanLeftAlt = 0x38, kScanRightAlt = 0xB8;

// Everything the layer remembers between calls. Init and Shutdown replace it whole, so a new
// member needs only a default value to be reset with the rest.
struct State {
  // Null until a back end has started; Started() tests exactly this.
  const backend::Table* table = nullptr;
  Backend which = Backend::Headless;
  bool windowOpen = false;
  bool glOpen = false;  // the window shows OpenGL's frames, not the surfaces
  std::string glProblem;  // why the last OpenGlContext failed; empty when it did not

  int width = 0, height = 0;
  // Both surfaces exist at the full logical size whatever the mode is, so switching modes needs no
  // allocation and keeps the contents of each.
  std::vector<uint32_t> pixels32;
  std::vector<uint8_t> pixels8;
  PaletteEntry palette[256]{};
  // The same palette packed as 0x00RRGGBB for conversion; SetPalette8 updates both arrays
  // together.
  uint32_t paletteRgb[256]{};
  ScreenMode mode = ScreenMode::Colour32;

  // The picture has changed since the last present.
  bool dirty = false;
  // False lets the next changed picture out at once, without regard to lastPresentMs.
  bool presentedOnce = false;
  uint64_t lastPresentMs = 0;

  bool vkDown[256]{};
  bool scanDown[256]{};
  // Indexed by button number 1..3; entry 0 is unused.
  bool buttonDown[4]{};
  int32_t mouseX = 0, mouseY = 0;
};

State gState;

bool Started() { return gState.table != nullptr; }

void ResizeSurfaces(int width, int height) {
  gState.width = width;
  gState.height = height;
  const size_t count = size_t(width) * size_t(height);
  // assign() rather than resize(): the new mode starts cleared, like a fresh display mode.
  gState.pixels32.assign(count, 0u);
  gState.pixels8.assign(count, uint8_t{0});
}

bool ValidSize(int width, int height) {
  return width >= 1 && height >= 1 && width <= kMaxLogicalSize && height <= kMaxLogicalSize;
}

// Shows the current surfaces without asking whether it is time; callers check the window and the
// OpenGL state first. The frame only points at the surfaces and does not own them.
void Present() {
  backend::Frame frame{};
  frame.mode = gState.mode;
  frame.width = gState.width;
  frame.height = gState.height;
  frame.pitch = gState.width;
  frame.pixels32 = gState.pixels32.data();
  frame.pixels8 = gState.pixels8.data();
  frame.palette = gState.paletteRgb;
  gState.table->Present(frame);
  gState.dirty = false;
  gState.presentedOnce = true;
  // The clock is read after the back end has presented, so the interval runs from the end of the
  // present.
  gState.lastPresentMs = gState.table->Milliseconds();
}

// Milliseconds until the rate limit lets a changed screen be presented (0: now).
uint64_t UntilPresentAllowed() {
  if (!gState.presentedOnce) return 0;
  const uint64_t now = gState.table->Milliseconds();
  // A clock set back (headless tests) counts as a long time since the last present.
  if (now < gState.lastPresentMs) return 0;
  const uint64_t since = now - gState.lastPresentMs;
  return since >= kPresentIntervalMs ? 0 : kPresentIntervalMs - since;
}

// The automatic path to the screen, called from polling, waiting and PumpPresent. A change that
// comes too early stays marked in `dirty` for a later call.
void PresentIfDue() {
  if (!Started() || !gState.windowOpen || gState.glOpen || !gState.dirty) return;
  if (UntilPresentAllowed() == 0) Present();
}

// The generic Shift, Ctrl and Alt keys are down while either of their two keys is.
void NoteModifierPair(uint16_t vk, uint16_t scan, bool down, uint16_t left, uint16_t right) {
  // With both Shift keys held, releasing the left one leaves scanDown[right] set, so the generic
  // key stays down. A scan code that is neither of the two leaves only the event itself to go by.
  if (scan == left || scan == right) {
    gState.vkDown[vk] = gState.scanDown[left] || gState.scanDown[right];
  } else {
    gState.vkDown[vk] = down;
  }
}

void NoteKey(const KeyInfo& key, bool down) {
  // The scan state must be updated first because NoteModifierPair reads it. It is kept even when
  // the virtual key is unknown and the function returns below.
  if (key.scan != 0 && key.scan < 256) gState.scanDown[key.scan] = down;
  if (key.vk == 0 || key.vk >= 256) return;
  switch (key.vk) {
    case kVkShift:
      NoteModifierPair(key.vk, key.scan, down, kScanLeftShift, kScanRightShift);
      break;
    case kVkControl:
      NoteModifierPair(key.vk, key.scan, down, kScanLeftCtrl, kScanRightCtrl);
      break;
    case kVkMenu:
      NoteModifierPair(key.vk, key.scan, down, kScanLeftAlt, kScanRightAlt);
      break;
    default:
      gState.vkDown[key.vk] = down;
      break;
  }
}

// Every event taken passes here before the caller sees it.
void NoteEvent(Event* event) {
  // Replaces whatever time the event carried with the clock at the moment it is taken.
  event->timeMs = gState.table->Milliseconds();
  switch (event->type) {
    case EventType::KeyDown:
      NoteKey(event->key, true);
      break;
    case EventType::KeyUp:
      NoteKey(event->key, false);
      break;
    case EventType::MouseMove:
      gState.mouseX = event->mouse.x;
      gState.mouseY = event->mouse.y;
      break;
    case EventType::MouseDown:
    case EventType::MouseUp:
      gState.mouseX = event->mouse.x;
      gState.mouseY = event->mouse.y;
      if (event->mouse.button >= 1 && event->mouse.button <= 3) {
        gState.buttonDown[event->mouse.button] = event->type == EventType::MouseDown;
      }
      break;
    case EventType::Exposed:
      // The window's contents need drawing again although no surface changed.
      gState.dirty = true;
      break;
    default:
      break;
  }
}

}  // namespace

namespace backend {

const Table* ActiveTable() { return gState.table; }

// The caller makes sure that `palette` has 256 entries, as any index byte may occur.
void ConvertIndexedRow(const uint8_t* indices, const uint32_t* palette, int count, uint32_t* out) {
  for (int i = 0; i < count; ++i) out[i] = palette[indices[i]];
}

}  // namespace backend

// Starting again first shuts the running back end down. The table is stored only once its Init has
// succeeded, so after a failure the layer counts as not started.
bool Init(Backend which) {
  if (Started()) Shutdown();
  gState = State{};
  const backend::Table& table =
      which == Backend::Sdl ? backend::SdlTable() : backend::HeadlessTable();
  if (!table.Init()) return false;
  gState.table = &table;
  gState.which = which;
  return true;
}

// Audio, joystick, cursors and window are closed while the table is still set, since CloseWindow
// reaches the back end through it; clearing the state comes last.
void Shutdown() {
  if (!Started()) return;
  audio::CloseDevice();
  CloseJoystick();
  cursors::Release();
  audio::ResetChannels();
  CloseWindow();
  gState.table->Shutdown();
  gState = State{};
}

Backend ActiveBackend() { return gState.which; }

// ---------------------------------------------------------------------------------------------
// Window and logical display mode

bool OpenWindow(const char* title, int logicalWidth, int logicalHeight, bool fullscreen) {
  // A second window is refused; the open one has to be closed first.
  if (!Started() || gState.windowOpen || !ValidSize(logicalWidth, logicalHeight)) return false;
  if (!gState.table->OpenWindow(title != nullptr ? title : "", logicalWidth, logicalHeight,
                                fullscreen)) {
    return false;
  }
  gState.windowOpen = true;
  ResizeSurfaces(logicalWidth, logicalHeight);
  gState.dirty = true;
  // The first picture of a new window does not wait for the rate limit of the previous one.
  gState.presentedOnce = false;
  return true;
}

void CloseWindow() {
  if (!Started() || !gState.windowOpen) return;
  // Goes first because the context belongs to the window about to be closed.
  CloseGlContext();
  gState.table->CloseWindow();
  gState.windowOpen = false;
}

bool IsWindowOpen() { return gState.windowOpen; }

void SetLogicalSize(int width, int height) {
  if (!Started() || !ValidSize(width, height)) return;
  // Clears both surfaces even when the size is unchanged, and may move them in memory, so pointers
  // from an earlier lock are no longer valid. It also works before a window is open.
  ResizeSurfaces(width, height);
  if (gState.windowOpen) {
    gState.table->SetLogicalSize(width, height);
    gState.dirty = true;
  }
}

void GetLogicalSize(int* width, int* height) {
  if (width != nullptr) *width = gState.width;
  if (height != nullptr) *height = gState.height;
}

void GetDesktopSize(int* width, int* height) {
  int w = 0, h = 0;
  if (Started()) gState.table->DesktopSize(&w, &h);
  // If either side is unusable both become 0, so a caller never gets half a size.
  if (w < 1 || h < 1) w = h = 0;
  if (width != nullptr) *width = std::min(w, kMaxLogicalSize);
  if (height != nullptr) *height = std::min(h, kMaxLogicalSize);
}

void SetWindowIcon(const uint32_t* rgba, int width, int height) {
  if (!Started() || rgba == nullptr || width < 1 || height < 1 || width > 256 || height > 256) {
    return;
  }
  gState.table->SetWindowIcon(rgba, width, height);
}

// ---------------------------------------------------------------------------------------------
// Events

bool PollEvent(Event* event) {
  if (!Started()) return false;
  // Polling also drives the screen, so a loop that only draws and polls still gets its pictures
  // shown.
  PresentIfDue();
  Event taken;
  if (!gState.table->TakeEvent(&taken, 0)) return false;
  NoteEvent(&taken);
  if (event != nullptr) *event = taken;
  return true;
}

// Waits until an event is taken or `timeoutMs` has passed; 0 means no limit. The loop is needed
// because a wait may be cut short to present a held-back picture and then has to go on.
bool WaitEvent(Event* event, uint32_t timeoutMs) {
  if (!Started()) return false;
  const bool limited = timeoutMs != 0;
  const uint64_t start = gState.table->Milliseconds();
  for (;;) {
    PresentIfDue();
    uint32_t wait = backend::kWaitForever;
    if (limited) {
      const uint64_t elapsed = gState.table->Milliseconds() - start;
      // Only what is left of the limit: with a timeout of 50 and 30 ms gone, 20. This keeps the
      // early wake-ups from lengthening the total.
      wait = elapsed >= timeoutMs ? 0 : uint32_t(timeoutMs - elapsed);
    }
    // A changed picture held back by the rate limit must not wait for the next event.
    if (gState.windowOpen && !gState.glOpen && gState.dirty) {
      // At least 1, because a wait of 0 means a poll to the back end.
      const uint64_t until = std::max<uint64_t>(UntilPresentAllowed(), 1);
      if (until < wait) wait = uint32_t(until);
    }
    Event taken;
    if (gState.table->TakeEvent(&taken, wait)) {
      NoteEvent(&taken);
      if (event != nullptr) *event = taken;
      return true;
    }
    if (wait == backend::kWaitForever) return false;  // the back end has nothing to wait for
    // Otherwise the wait ended early, and the next round presents the picture and goes on waiting.
    if (limited && gState.table->Milliseconds() - start >= timeoutMs) return false;
  }
}

void PumpPresent() { PresentIfDue(); }

// Answers from the events taken so far, so the state changes only as the caller polls or waits.
bool IsVirtualKeyDown(uint16_t vk) { return vk < 256 && gState.vkDown[vk]; }

bool IsScanCodeDown(uint16_t scan) { return scan < 256 && gState.scanDown[scan]; }

bool IsMouseButtonDown(uint8_t button) {
  return button >= 1 && button <= 3 && gState.buttonDown[button];
}

void GetMousePosition(int32_t* x, int32_t* y) {
  if (x != nullptr) *x = gState.mouseX;
  if (y != nullptr) *y = gState.mouseY;
}

void SetRelativeMouse(bool on) {
  if (Started()) gState.table->SetRelativeMouse(on);
}

void SetTextInput(bool on) {
  if (Started()) gState.table->SetTextInput(on);
}

// ---------------------------------------------------------------------------------------------
// Clock

uint64_t Milliseconds() { return Started() ? gState.table->Milliseconds() : 0; }

void Delay(uint32_t ms) {
  if (Started()) gState.table->Delay(ms);
}

// ---------------------------------------------------------------------------------------------
// Surfaces

void SetScreenMode(ScreenMode mode) {
  if (mode == gState.mode) return;
  gState.mode = mode;
  gState.dirty = true;
}

ScreenMode GetScreenMode() { return gState.mode; }

// The last member, the pitch, counts pixels and not bytes. The pointer is null while no size has
// been set.
Surface32 LockSurface32() {
  return Surface32{gState.pixels32.empty() ? nullptr : gState.pixels32.data(), gState.width,
                   gState.height, gState.width};
}

void UnlockSurface32(bool changed) {
  // Drawing into the surface that is not shown does not cause a present; SetScreenMode marks the
  // screen when that surface comes into view.
  if (changed && gState.mode == ScreenMode::Colour32) gState.dirty = true;
}

Surface8 LockSurface8() {
  return Surface8{gState.pixels8.empty() ? nullptr : gState.pixels8.data(), gState.width,
                  gState.height, gState.width};
}

void UnlockSurface8(bool changed) {
  if (changed && gState.mode == ScreenMode::Indexed8) gState.dirty = true;
}

void SetPalette8(int first, int count, const PaletteEntry* entries) {
  if (entries == nullptr || first < 0 || first > 255 || count < 1) return;
  // The count is limited before the addition so that the sum cannot overflow. With first 250 and
  // count 20 the end is 256, and just six entries are read.
  const int end = std::min(256, first + std::min(count, 256));
  for (int i = first; i < end; ++i) {
    const PaletteEntry& entry = entries[i - first];
    gState.palette[i] = entry;
    // Red 0x12, green 0x34 and blue 0x56 become 0x123456.
    gState.paletteRgb[i] = (uint32_t(entry.r) << 16) | (uint32_t(entry.g) << 8) | entry.b;
  }
  if (gState.mode == ScreenMode::Indexed8) gState.dirty = true;
}

void GetPalette8(PaletteEntry out[256]) {
  if (out != nullptr) std::memcpy(out, gState.palette, sizeof(gState.palette));
}

void MarkScreenChanged() { gState.dirty = true; }

// Ignores both the rate limit and `dirty`, but still starts a new interval for the automatic
// presents.
void PresentNow() {
  if (Started() && gState.windowOpen && !gState.glOpen) Present();
}

// Calling it with a context already open succeeds without touching the back end. On failure
// glProblem holds the reason until the next call.
bool OpenGlContext() {
  gState.glProblem.clear();
  if (!Started() || !gState.windowOpen) {
    gState.glProblem = "there is no window to draw OpenGL in";
    return false;
  }
  if (gState.glOpen) return true;
  gState.glOpen = gState.table->OpenGl(&gState.glProblem);
  return gState.glOpen;
}

std::string OpenGlProblem() { return gState.glProblem; }

// While the context was open PresentIfDue did nothing, so the picture is marked as changed and let
// through without delay.
void CloseGlContext() {
  if (!Started() || !gState.glOpen) return;
  gState.table->CloseGl();
  gState.glOpen = false;
  // The surfaces come back on screen.
  gState.dirty = true;
  gState.presentedOnce = false;
}

bool IsGlContextOpen() { return gState.glOpen; }

GlScreenArea GetGlScreenArea() {
  return Started() && gState.glOpen ? gState.table->GlArea() : GlScreenArea{};
}

void SwapGlBuffers() {
  if (Started() && gState.glOpen) gState.table->SwapGl();
}

// Looks for known software renderers anywhere in the name, ignoring case. A missing or empty name
// counts as software, so hardware is reported only for a name that was actually given.
bool IsSoftwareGlRenderer(const char* name) {
  if (name == nullptr || name[0] == '\0') return true;
  std::string lower(name);
  // The cast matters: std::tolower is undefined for negative values, which a plain char may hold.
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software"}) {
    if (lower.find(soft) != std::string::npos) return true;
  }
  return false;
}

bool OpenGlRendersOnHardware() {
  if (!Started() || !gState.windowOpen) return false;
  char name[256] = {};
  if (!gState.table->GlRenderer(name, int(sizeof name))) return false;
  return !IsSoftwareGlRenderer(name);
}

// Copies the surface of the current mode, not what the window shows, so it works without a present
// and leaves out OpenGL's frames.
void CaptureScreen(std::vector<uint32_t>* pixels, int* width, int* height) {
  if (width != nullptr) *width = gState.width;
  if (height != nullptr) *height = gState.height;
  if (pixels == nullptr) return;
  if (gState.mode == ScreenMode::Colour32) {
    *pixels = gState.pixels32;
    return;
  }
  pixels->resize(gState.pixels8.size());
  // The whole surface is converted as one long row, which works because its rows follow each other
  // without padding.
  backend::ConvertIndexedRow(gState.pixels8.data(), gState.paletteRgb,
                             int(gState.pixels8.size()), pixels->data());
}

}  // namespace host
