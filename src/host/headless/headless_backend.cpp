// The headless back end: no window, a virtual clock and a queue of scripted events, so that
// tests run the game's own loops without a display and without waiting in real time.
#include <algorithm>
#include <cstring>
#include <deque>

#include "host/backend.h"
#include "host/headless.h"

namespace host {
// The audio device and joystick of the headless machine (headless_audio.cpp).
namespace headless_machine {
// Runs the host layer without a display by keeping a clock, a queue of events and a present
// counter in memory. Tests fill the queue through the `headless` functions, and the host layer
// drains it through the function table at the end of the back end's code. Time moves only through
// SetClockTo, reached from polls, waits, delays and SetClock, so waiting costs no real time. Audio
// and joystick entries come from headless_machine and are reset together with the rest.
void ResetAudioAndJoystick();
bool OpenAudio();
void CloseAudio();
void LockAudio();
void UnlockAudio();
bool OpenJoystick(JoystickCaps* caps);
void CloseJoystick();
bool ReadJoystick(JoystickState* state);
}  // namespace headless_machine

namespace {

struct Scripted {
  Event event;
  uint64_t atMs;
};

struct HeadlessState {
  uint64_t clockMs = 0;
  uint32_t idleStepMs = 1;
  std::deque<Scripted> queue;
  int32_t lastMouseX = 0, lastMouseY = 0;
  int presents = 0;
  int desktopWidth = 1024, desktopHeight = 768;
};

HeadlessState gHeadless;
// Kept outside HeadlessState so that Init and Shutdown, which replace that struct, leave the
// observer in place.
void (*gClockObserver)(uint64_t ms) = nullptr;

// The new time is stored before the observer runs, so an observer that asks for the clock sees it.
// Setting the clock back also counts as a move.
void SetClockTo(uint64_t ms) {
  const bool moved = ms != gHeadless.clockMs;
  gHeadless.clockMs = ms;
  if (moved && gClockObserver != nullptr) gClockObserver(ms);
}

void MoveClock(uint64_t ms) { SetClockTo(gHeadless.clockMs + ms); }

bool HeadlessInit() {
  gHeadless = HeadlessState{};
  headless_machine::ResetAudioAndJoystick();
  return true;
}

void HeadlessShutdown() {
  gHeadless = HeadlessState{};
  headless_machine::ResetAudioAndJoystick();
}

bool HeadlessOpenWindow(const char*, int, int, bool) { return true; }
void HeadlessCloseWindow() {}
void HeadlessSetLogicalSize(int, int) {}
void HeadlessDesktopSize(int* width, int* height) {
  *width = gHeadless.desktopWidth;
  *height = gHeadless.desktopHeight;
}
void HeadlessSetWindowIcon(const uint32_t*, int, int) {}

// Looks at the front only, which is what makes an event that is not due hold back the ones behind
// it.
bool FrontDue() {
  return !gHeadless.queue.empty() && gHeadless.queue.front().atMs <= gHeadless.clockMs;
}

// Returns the front event if it is due, moving the clock up to `waitMs` to reach it. At clock 100
// with a wait of 50, an event due at 120 is returned at 120; one due at 200 leaves the clock at
// 150 and gives false.
bool HeadlessTakeEvent(Event* event, uint32_t waitMs) {
  if (!FrontDue()) {
    if (waitMs == 0) {
      // The idle step is taken after the check, so an event that becomes due by it is returned by
      // the next call.
      MoveClock(gHeadless.idleStepMs);
      return false;
    }
    if (gHeadless.queue.empty()) {
      // Nothing will ever come: a wait without limit gives up at once.
      if (waitMs != backend::kWaitForever) MoveClock(waitMs);
      return false;
    }
    const uint64_t due = gHeadless.queue.front().atMs;
    uint64_t target = due;
    if (waitMs != backend::kWaitForever) target = std::min(due, gHeadless.clockMs + waitMs);
    SetClockTo(std::max(gHeadless.clockMs, target));
    if (!FrontDue()) return false;
  }
  *event = gHeadless.queue.front().event;
  gHeadless.queue.pop_front();
  return true;
}

void HeadlessSetRelativeMouse(bool) {}
void HeadlessSetTextInput(bool) {}

uint64_t HeadlessMilliseconds() { return gHeadless.clockMs; }

void HeadlessDelay(uint32_t ms) { MoveClock(ms); }

void HeadlessPresent(const backend::Frame&) { ++gHeadless.presents; }

// The headless machine has no OpenGL.
bool HeadlessOpenGl(std::string* why) {
  *why = "there is no window to draw OpenGL in (the display is headless)";
  return false;
}
void HeadlessCloseGl() {}
void HeadlessSwapGl() {}
GlScreenArea HeadlessGlArea() { return GlScreenArea{}; }
bool HeadlessGlRenderer(char*, int) { return false; }

// Filled by position, so the order must follow the members of backend::Table. Several neighbours,
// such as LockAudio and UnlockAudio, have the same signature and could be swapped without a
// compile error.
constexpr backend::Table kHeadlessTable = {
    HeadlessInit,
    HeadlessShutdown,
    HeadlessOpenWindow,
    HeadlessCloseWindow,
    HeadlessSetLogicalSize,
    HeadlessDesktopSize,
    HeadlessSetWindowIcon,
    HeadlessTakeEvent,
    HeadlessSetRelativeMouse,
    HeadlessSetTextInput,
    HeadlessMilliseconds,
    HeadlessDelay,
    HeadlessPresent,
    HeadlessOpenGl,
    HeadlessCloseGl,
    HeadlessSwapGl,
    HeadlessGlArea,
    HeadlessGlRenderer,
    headless_machine::OpenAudio,
    headless_machine::CloseAudio,
    headless_machine::LockAudio,
    headless_machine::UnlockAudio,
    headless_machine::OpenJoystick,
    headless_machine::CloseJoystick,
    headless_machine::ReadJoystick,
};

}  // namespace

namespace backend {
const Table& HeadlessTable() { return kHeadlessTable; }
}  // namespace backend

namespace headless {

void SetClock(uint64_t ms) { SetClockTo(ms); }

void SetClockObserver(void (*observer)(uint64_t ms)) { gClockObserver = observer; }

void SetIdleStep(uint32_t ms) { gHeadless.idleStepMs = ms; }

void QueueEvent(const Event& event, uint64_t atMs) {
  gHeadless.queue.push_back(Scripted{event, atMs});
  // The position is noted when the event is queued, not when it is taken, so a script's later
  // moves are relative to its earlier ones.
  if (event.type == EventType::MouseMove || event.type == EventType::MouseDown ||
      event.type == EventType::MouseUp) {
    gHeadless.lastMouseX = event.mouse.x;
    gHeadless.lastMouseY = event.mouse.y;
  }
}

void QueueKey(bool down, uint16_t vk, uint16_t scan, uint8_t mods, uint64_t atMs) {
  Event event;
  event.type = down ? EventType::KeyDown : EventType::KeyUp;
  event.key = KeyInfo{vk, scan, 0, mods};
  QueueEvent(event, atMs);
}

void QueueText(const char* utf8, uint64_t atMs) {
  Event event;
  event.type = EventType::TextInput;
  if (utf8 != nullptr) {
    // One byte is kept free for the terminating zero.
    size_t length = std::min(std::strlen(utf8), sizeof(event.text) - 1);
    // Never split a UTF-8 sequence: back off over continuation bytes at the cut.
    if (length < std::strlen(utf8)) {
      while (length > 0 && (static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80) --length;
    }
    std::memcpy(event.text, utf8, length);
    event.text[length] = '\0';
  }
  QueueEvent(event, atMs);
}

void QueueMouseMove(int32_t x, int32_t y, uint64_t atMs) {
  Event event;
  event.type = EventType::MouseMove;
  event.mouse.x = x;
  event.mouse.y = y;
  // Worked out before QueueEvent stores the new position: after a mouse event at (10, 20), a move
  // to (15, 18) gives dx 5 and dy -2.
  event.mouse.dx = x - gHeadless.lastMouseX;
  event.mouse.dy = y - gHeadless.lastMouseY;
  QueueEvent(event, atMs);
}

void QueueMouseButton(bool down, uint8_t button, int32_t x, int32_t y, uint64_t atMs) {
  Event event;
  event.type = down ? EventType::MouseDown : EventType::MouseUp;
  event.mouse.x = x;
  event.mouse.y = y;
  event.mouse.button = button;
  QueueEvent(event, atMs);
}

void QueueClose(uint64_t atMs) {
  Event event;
  event.type = EventType::CloseRequested;
  QueueEvent(event, atMs);
}

int PendingEvents() { return int(gHeadless.queue.size()); }

int PresentCount() { return gHeadless.presents; }

void SetDesktopSize(int width, int height) {
  gHeadless.desktopWidth = width;
  gHeadless.desktopHeight = height;
}

}  // namespace headless
}  // namespace host
