// Widgets of the shell and the editor: picture buttons (each state a bitmap resource), edit
// fields, popup menus filled from a StringList, and control panes that group a screen's buttons.
#pragma once

#include <cstdint>

class StringList;

// A rectangle of port coordinates, edges included.
struct WidgetRect {
  int32_t left, top, right, bottom;
};

// Button states; each has its own picture.
enum : uint8_t {
  kButtonPressed = 3,  // pressed, or the selected one of a group
  kButtonNormal = 4,
  kButtonHover = 5,
};

// Button kinds: how a button reacts to the mouse.
enum : uint8_t {
  kButtonKindHighlight = 0,  // highlights under the cursor, clicks on the press
  kButtonKindPush = 1,       // clicks on release over it, optionally repeating while held
  kButtonKindToggle = 2,     // flips between pressed and normal, clicks on the press
  kButtonKindPopupMenu = 6,  // shows its menu on the press
};

constexpr int kButtonLabelLength = 50;

struct PictureButton {
  uint32_t id = 0;       // reported to the owning screen on a click
  int32_t x = 0, y = 0;  // top-left in port coordinates
  // (x, y, x + the largest width, y + the largest height of its pictures).
  WidgetRect bounds{0, 0, 0, 0};
  // A second rectangle that also counts as the button; empty unless set.
  WidgetRect hitRect{0, 0, -1, -1};
  // Bitmap resource ids of the states; 0 = none.
  uint32_t normalPicture = 0, pressedPicture = 0, hoverPicture = 0, dimmedPicture = 0;
  uint8_t state = kButtonNormal;
  uint8_t kind = kButtonKindHighlight;
  uint8_t enabled = 1;
  uint8_t visible = 1;
  uint8_t dimmed = 0;
  uint8_t autoRepeat = 0;
  // The label of a popup-menu button: up to 50 characters and a NUL, drawn at (x, y) plus the
  // label offset.
  char label[kButtonLabelLength + 1] = {};
  int32_t labelX = 4, labelY = 1;
  StringList* menu = nullptr;  // shown as the button's menu
  uint32_t menuChoice = 0;     // the line last chosen; 0 none
  uint8_t repeating = 0;       // a held push button is being repeated
};

// The flags only: the next draw shows them. A missing button is ignored (state 0).
void SetButtonState(PictureButton* button, uint8_t state);
uint8_t GetButtonState(const PictureButton* button);
void EnableButton(PictureButton* button);
void DisableButton(PictureButton* button);

// Draws every button of every active control pane and repaints their visible edit fields.
void RedrawActivePanes();

// Shows `list` as a popup menu at (x, y) of the current port; the chosen line number (from 1),
// or 0.
uint32_t ShowPopupMenu(const StringList* list, int32_t x, int32_t y);
