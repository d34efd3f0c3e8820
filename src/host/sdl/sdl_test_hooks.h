// Test-only entries into the SDL back end: they put events into SDL's own queue as the system
// would (the mapping of window pixels to logical ones applies to them), and read back what the
// window shows. Only the tests of the SDL back end call these.
#pragma once

#include <cstdint>
#include <vector>

namespace host::sdl {

// A key event. `sdlScancode` is the USB HID usage id of the key (4 A, 41 Escape, 88 keypad
// Enter, 224 left Ctrl...); `sdlMods` is SDL's own modifier bits (0x0001 left Shift, 0x0040
// left Ctrl, 0x0100 left Alt, 0x2000 Caps Lock...).
void InjectKeyForTest(bool down, int sdlScancode, uint16_t sdlMods, bool repeat);
void InjectTextForTest(const char* utf8);
// Mouse events at window pixels; buttons are SDL's numbers (1 left, 2 middle, 3 right).
void InjectMouseMotionForTest(int windowX, int windowY, int xrel, int yrel);
void InjectMouseButtonForTest(bool down, int sdlButton, int windowX, int windowY);
// A wheel turn; `flipped` as the system reports natural scrolling.
void InjectMouseWheelForTest(int y, bool flipped);

enum class WindowEventForTest { Close, FocusGained, FocusLost, Shown, Exposed, Restored, Moved };
void InjectWindowEventForTest(WindowEventForTest which);
// The request to quit (what SDL sends on SIGINT and SIGTERM).
void InjectQuitForTest();

// The window's size in pixels; 0x0 when none is open.
void GetWindowSizeForTest(int* width, int* height);
// Where the window's top-left corner is on the screen; 0, 0 when none is open.
void GetWindowPositionForTest(int* x, int* y);
// Reads back the picture of the last present over the whole window: `width` x `height` pixels
// 0x00RRGGBB, letterbox included. False without a window, in the OpenGL mode, or when the
// picture can't be read back.
bool ReadWindowPixelsForTest(std::vector<uint32_t>* pixels, int* width, int* height);
// True while pictures reach the window through the window surface (no renderer, no OpenGL).
bool PresentsThroughWindowSurfaceForTest();

}  // namespace host::sdl
