#include "platform/widgets.h"

void SetButtonState(PictureButton* button, uint8_t state) {
  if (button != nullptr) button->state = state;
}

uint8_t GetButtonState(const PictureButton* button) {
  return button != nullptr ? button->state : 0;
}

void EnableButton(PictureButton* button) {
  if (button != nullptr) button->enabled = 1;
}

void DisableButton(PictureButton* button) {
  if (button != nullptr) button->enabled = 0;
}

void RedrawActivePanes() {
  // Draws the buttons and edit fields of the active control panes; there are no panes until
  // the control panes are built, so there is nothing to draw.
}

uint32_t ShowPopupMenu(const StringList* list, int32_t x, int32_t y) {
  // Tracks the list as a menu at (x, y) and answers the chosen line; until the menus are drawn
  // nothing is chosen.
  (void)list;
  (void)x;
  (void)y;
  return 0;
}
