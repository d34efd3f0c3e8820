// A modal message box with one OK button and no owner window, for errors the player must see.
#pragma once

#include <string>
#include <vector>

namespace host {

// Shows the box and returns once the player has closed it: Enter (either key), Escape or a click
// on OK; the window's close button closes it too and is still heard by the program. The box is
// drawn by this layer over the window's picture (the 32-bit or the 8-bit surface), which is given
// back afterwards. Where the game has no window (before it opens one) or shows an OpenGL
// picture, the same box comes up in a window of its own in the middle of the display. Caption
// and text are written to stderr as well. Headless (and without a display): they are also kept
// for TakeShownMessageBoxes, and the call returns at once.
void ShowMessageBox(const char* caption, const char* text);
// The same box without the line on stderr, for a caller that has said the text there in its own
// words already.
void ShowMessageBoxOnly(const char* caption, const char* text);
// The boxes shown on the headless back end since the last call (the last 256 of them), as
// "caption: text".
std::vector<std::string> TakeShownMessageBoxes();

}  // namespace host
