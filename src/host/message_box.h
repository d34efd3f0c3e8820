// A modal message box with one OK button and no owner window, for errors the player must see.
#pragma once

#include <string>
#include <vector>

namespace host {

// Shows the box and returns once the player has closed it. Headless (and without a display):
// the caption and text are written to stderr and kept for TakeShownMessageBoxes; the call
// returns at once.
void ShowMessageBox(const char* caption, const char* text);
// The boxes shown on the headless back end since the last call, as "caption: text".
std::vector<std::string> TakeShownMessageBoxes();

}  // namespace host
