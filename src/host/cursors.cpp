// The cursor state shared by both back ends; the SDL back end also makes and sets the cursors
// (sdl/sdl_cursors.cpp).
#include "host/cursors.h"

#include "host/cursors_internal.h"
#include "host/host.h"

namespace host {

namespace sdl_machine {
bool SetSystemCursor(SystemCursor shape);
bool SetPictureCursor(uint32_t key, const uint32_t* rgba, int width, int height, int hotX,
                      int hotY);
void ShowCursor(bool shown);
void ReleaseCursors();
}  // namespace sdl_machine

namespace {

// The same values that Release puts back: the arrow, no picture, shown.
CursorState gCursor{false, SystemCursor::Arrow, 0, true};

// Without an open SDL window the setters below skip the machine and only record the state.
bool OnSdl() { return ActiveBackend() == Backend::Sdl && IsWindowOpen(); }

}  // namespace

bool SetSystemCursor(SystemCursor shape) {
  // The machine goes first, so a shape it refuses leaves gCursor as it was.
  if (OnSdl() && !sdl_machine::SetSystemCursor(shape)) return false;
  gCursor.picture = false;
  gCursor.system = shape;
  gCursor.key = 0;
  return true;
}

bool SetPictureCursor(uint32_t key, const uint32_t* rgba, int width, int height, int hotX,
                      int hotY) {
  // Checked for both back ends, so bad arguments fail headless too. The hot spot counts from 0: a
  // picture 32 wide takes hotX 0 to 31.
  if (rgba == nullptr || width < 1 || height < 1 || width > 128 || height > 128 || hotX < 0 ||
      hotY < 0 || hotX >= width || hotY >= height) {
    return false;
  }
  if (OnSdl() && !sdl_machine::SetPictureCursor(key, rgba, width, height, hotX, hotY)) {
    return false;
  }
  // The system field keeps the last shape set; it means nothing while picture is true.
  gCursor.picture = true;
  gCursor.key = key;
  return true;
}

void ShowCursor(bool shown) {
  gCursor.shown = shown;
  if (OnSdl()) sdl_machine::ShowCursor(shown);
}

bool IsCursorShown() { return gCursor.shown; }

CursorState CurrentCursor() { return gCursor; }

namespace cursors {

void Release() {
  // Asks for the back end alone, not OnSdl(), so the cursors are freed even when no window is
  // open.
  if (ActiveBackend() == Backend::Sdl) sdl_machine::ReleaseCursors();
  gCursor = CursorState{false, SystemCursor::Arrow, 0, true};
}

}  // namespace cursors
}  // namespace host
