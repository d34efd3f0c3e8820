// The mouse cursor: a shape of the desktop's own set or a picture of the game's, shown or
// hidden. The game keeps its own show count and cursor ids; the host only sets what is seen.
// Headless, nothing is seen and the calls only keep the state tests read.
#pragma once

#include <cstdint>

namespace host {

enum class SystemCursor : uint8_t {
  Arrow, IBeam, Wait, Crosshair, UpArrow, SizeNWSE, SizeNESW, SizeWE, SizeNS, SizeAll, No,
  WaitArrow, Hand,
};

// Sets a shape of the desktop's set. False when the machine has none for it (nothing changes).
bool SetSystemCursor(SystemCursor shape);
// Sets a picture cursor: width x height RGBA pixels (red in the lowest byte, alpha 0 clear), up
// to 128 x 128, with its hot spot inside. `key` names the picture: the same key set again reuses
// the cursor made the first time. False for bad arguments or when it can't be made.
bool SetPictureCursor(uint32_t key, const uint32_t* rgba, int width, int height, int hotX,
                      int hotY);
void ShowCursor(bool shown);
bool IsCursorShown();

struct CursorState {
  bool picture;         // a picture cursor (else a system shape)
  SystemCursor system;  // the shape, when not a picture
  uint32_t key;         // the picture's key, when a picture
  bool shown;
};
CursorState CurrentCursor();

}  // namespace host
