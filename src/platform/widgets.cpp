/*
 * Runs the shell's picture buttons and the panes that group them with edit fields. PollControls,
 * meant to be called repeatedly, polls the buttons of the active panes and hands a click to the
 * pane's owner as the button's id; a press that no button reports goes to an edit field or returns
 * the focus to the main window. The buttons share one record of the current press, which stops a
 * held mouse button from counting as several clicks. Panes hold plain pointers to their buttons
 * and fields and do not delete them.
 */
#include "platform/widgets.h"

#include <algorithm>
#include <cstring>

#include "platform/app_frame.h"
#include "platform/clock.h"
#include "platform/edit_field.h"
#include "platform/key_events.h"
#include "platform/movies.h"
#include "platform/screen_manager.h"
#include "platform/text_fonts.h"

namespace {

// The state the buttons share: the active panes, the held push button's repeat and the click
// that has been taken already (until the mouse button is released).
struct WidgetState {
  // A null entry is a free slot, so the active panes need not be contiguous.
  ControlPane* active[kActivePaneSlots] = {};
  uint32_t repeatDeadline = 0;
  uint32_t repeatInterval = kRepeatIntervalTicks;
  // Repeats fired during the current press; polling a button with the mouse button up sets it back
  // to 0.
  int32_t repeatCount = 0;
  bool clickConsumed = false;
  // Set when a press lands on an edit field; until the release, PollControls leaves the buttons
  // alone, so dragging from a field across a button doesn't press it.
  bool editClickPending = false;
};
WidgetState gWidgets;

const RgbColour kDisabledLabel{80, 80, 80};

// The dimmed picture wins over the button's state. A picture id of 0 means none was given, and the
// normal picture stands in for it.
uint32_t PictureOfState(const PictureButton* b) {
  if (b->dimmed && b->dimmedPicture != 0) return b->dimmedPicture;
  uint32_t picture = b->normalPicture;
  if (b->state == kButtonPressed && b->pressedPicture != 0) picture = b->pressedPicture;
  if (b->state == kButtonHover && b->hoverPicture != 0) picture = b->hoverPicture;
  return picture;
}

bool MouseOver(const PictureButton* b) {
  const MousePoint m = GetMousePosition();
  const PortPoint p = GlobalToPortLocal(m.x, m.y);
  return IsPointInButton(p.x, p.y, b);
}

// The signed difference keeps working when the tick counter wraps: with a deadline of 5 and a
// clock at 0xFFFFFFFB the difference is -10, so the deadline has not passed.
bool TicksPassed(uint32_t deadline) { return int32_t(GetTicks() - deadline) >= 0; }

// Takes screen coordinates, unlike the button tests, which use port coordinates. The right and
// bottom edges are outside here, whereas IsPointInRect counts them as inside.
bool PaneHoldsShownField(const ControlPane* pane, int32_t x, int32_t y) {
  for (int32_t i = 0; i < pane->fieldCount; ++i) {
    const EditField* f = pane->fields[i];
    if (f != nullptr && f->windowShown && x >= f->rect.left && x < f->rect.right &&
        y >= f->rect.top && y < f->rect.bottom) {
      return true;
    }
  }
  return false;
}

// A held push button: messages are pumped while the mouse button stays down. True when the
// button reports a click (a repeat that fired, or the release over it).
bool TrackPushButton(PictureButton* b) {
  // `repeating` stays set when a repeat returns to the caller, so the next poll resumes the same
  // press with the deadline already set instead of starting a new one.
  if (!b->repeating) {
    gWidgets.repeatDeadline = GetTicks() + gWidgets.repeatInterval;
    b->repeating = 1;
  }
  bool over = true;
  while (IsMouseButtonDown() && !IsQuitRequested() && !IsCloseRequested()) {
    PumpOneMessage();
    over = MouseOver(b);
    const uint8_t state = over ? kButtonPressed : kButtonNormal;
    if (state != b->state) {
      b->state = state;
      DrawPictureButton(b);
    }
    if (b->autoRepeat && TicksPassed(gWidgets.repeatDeadline)) break;
  }
  if (IsMouseButtonDown() && b->autoRepeat) {
    ++gWidgets.repeatCount;
    gWidgets.repeatDeadline = GetTicks() + kRepeatIntervalTicks;
    return true;
  }
  // The press is over: the button is drawn normal before the click is reported, and a release away
  // from the button reports none.
  b->state = kButtonNormal;
  b->repeating = 0;
  DrawPictureButton(b);
  return MouseOver(b);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Picture buttons

PictureButton* NewPictureButton(uint32_t id, int32_t x, int32_t y, uint8_t kind,
                                uint32_t normalPicture, uint32_t pressedPicture,
                                uint32_t hoverPicture, uint32_t dimmedPicture) {
  auto* b = new PictureButton;
  b->id = id;
  b->x = x;
  b->y = y;
  b->kind = kind;
  b->normalPicture = normalPicture;
  b->pressedPicture = pressedPicture;
  b->hoverPicture = hoverPicture;
  b->dimmedPicture = dimmedPicture;
  // The bounds take the largest width and height among the given pictures, so they hold still as
  // the state changes: pictures of 40 x 20 and 44 x 18 give 44 x 20.
  int32_t w = 0, h = 0;
  for (uint32_t picture : {normalPicture, pressedPicture, hoverPicture, dimmedPicture}) {
    if (picture == 0) continue;
    const PictureSize size = GetPictureSize(picture);
    w = std::max(w, size.width);
    h = std::max(h, size.height);
  }
  b->bounds = WidgetRect{x, y, x + w, y + h};
  return b;
}

// Active panes are polled and redrawn through their stored pointers, so a pane holding this button
// must be deactivated first.
void DeletePictureButton(PictureButton* button) { delete button; }

// An extra clickable area on top of the bounds, in port coordinates. A negative size leaves the
// earlier rectangle in place.
void SetButtonHitRect(PictureButton* b, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (b == nullptr || width < 0 || height < 0) return;
  b->hitRect = WidgetRect{x, y, x + width, y + height};
}

// Pixels from the label's left edge to the arrow: with a right edge of 220, a label at 106 and an
// arrow of 16, 98 are left.
int32_t PopupLabelRoom(const PictureButton* b) {
  return b != nullptr ? b->bounds.right - kPopupArrowPixels - (b->x + b->labelX) : 0;
}

void DrawPictureButton(PictureButton* b) {
  if (b == nullptr || !b->visible) return;
  DrawPicture(PictureOfState(b), b->x, b->y);
  if (b->kind != kButtonKindPopupMenu || b->label[0] == '\0') return;
  // The label in the interface face at 9 points, kept clear of the arrow at the right; a name
  // longer than that room takes the face's narrow cut.
  const uint32_t savedId = gTextFontId;
  // The text style is global, so it is saved here and put back after the label; otherwise the next
  // text drawn elsewhere would take on this one's font and clipping.
  const int32_t savedPoints = gTextPointSize, savedHeight = gTextHeight;
  const uint8_t savedBold = gTextBold, savedClip = gTextClip;
  const DrawRect savedRect = gTextClipRect;
  SetTextFontId(2);
  SetTextPointSize(9);
  ClearTextBold();
  SetTextClipRect(b->bounds.left, b->bounds.top, b->bounds.right - kPopupArrowPixels, b->bounds.bottom);
  DrawTextFitted(b->label, b->x + b->labelX, b->y + b->labelY, PopupLabelRoom(b), true,
                 b->enabled ? gColourBlack : kDisabledLabel, gColourWhite);
  gTextFontId = savedId;
  gTextPointSize = savedPoints;
  gTextHeight = savedHeight;
  gTextBold = savedBold;
  gTextClip = savedClip;
  // Written back directly because the saved rectangle is already in screen coordinates;
  // SetTextClipRect would add the port origin a second time.
  gTextClipRect = savedRect;
}

bool PollPictureButton(PictureButton* b) {
  if (b == nullptr) return false;
  const bool down = IsMouseButtonDown();
  // This runs before the enabled and visible tests, so the release is noticed even through a
  // disabled or hidden button. A push button let go between two polls returns to normal here
  // without reporting a click.
  if (!down) {
    gWidgets.repeatInterval = kRepeatIntervalTicks;
    gWidgets.repeatCount = 0;
    if (b->repeating) {
      b->state = kButtonNormal;
      DrawPictureButton(b);
      b->repeating = 0;
    }
    gWidgets.clickConsumed = false;
  }
  if (!b->enabled || !b->visible || gWidgets.clickConsumed) return false;
  const bool over = MouseOver(b);
  // A pressed highlight button is left out, so it keeps its pressed look until SetButtonState
  // changes it.
  if (b->kind == kButtonKindHighlight && b->state != kButtonPressed) {
    const uint8_t state = over ? kButtonHover : kButtonNormal;
    if (state != b->state) {
      b->state = state;
      DrawPictureButton(b);
    }
  }
  if (!over || !down) return false;
  if (b->kind == kButtonKindToggle) {
    b->state = b->state == kButtonPressed ? kButtonNormal : kButtonPressed;
  } else {
    b->state = kButtonPressed;
  }
  DrawPictureButton(b);
  if (b->kind == kButtonKindPopupMenu) {
    // The press that opened the menu is spent, so a held button does not open it again.
    gWidgets.clickConsumed = true;
    if (b->menu == nullptr) {
      b->state = kButtonNormal;
      DrawPictureButton(b);
      return false;
    }
    const uint32_t choice = ShowPopupMenu(b->menu, b->x, b->y);
    // Closing the menu without choosing returns 0, and the earlier choice is kept.
    if (choice != 0) b->menuChoice = choice;
    b->state = kButtonNormal;
    DrawPictureButton(b);
    return choice != 0;
  }
  if (b->kind == kButtonKindPush) return TrackPushButton(b);
  // Toggles and the remaining kinds report once per press. Push buttons returned above without
  // setting this, since they follow the press themselves and may repeat.
  gWidgets.clickConsumed = true;
  return true;
}

// Like the setters below, this changes only the field; the screen shows it after the next
// DrawPictureButton or RedrawActivePanes.
void SetButtonState(PictureButton* b, uint8_t state) {
  if (b != nullptr) b->state = state;
}
uint8_t GetButtonState(const PictureButton* b) { return b != nullptr ? b->state : 0; }
void EnableButton(PictureButton* b) {
  if (b != nullptr) b->enabled = 1;
}
void DisableButton(PictureButton* b) {
  if (b != nullptr) b->enabled = 0;
}
void ShowButton(PictureButton* b) {
  if (b != nullptr) b->visible = 1;
}
void HideButton(PictureButton* b) {
  if (b != nullptr) b->visible = 0;
}
void DimButton(PictureButton* b) {
  if (b != nullptr) b->dimmed = 1;
}
void UndimButton(PictureButton* b) {
  if (b != nullptr) b->dimmed = 0;
}
void SetButtonAutoRepeat(PictureButton* b) {
  if (b != nullptr) b->autoRepeat = 1;
}
void ClearButtonAutoRepeat(PictureButton* b) {
  if (b != nullptr) b->autoRepeat = 0;
}

// A label longer than kButtonLabelLength is cut there, and a null one clears the label. The buffer
// needs one more byte for the NUL.
void SetButtonLabel(PictureButton* b, const char* label) {
  if (b == nullptr) return;
  const size_t n = label != nullptr ? std::min(std::strlen(label), size_t(kButtonLabelLength)) : 0;
  if (n > 0) std::memcpy(b->label, label, n);
  b->label[n] = '\0';
}

void SetButtonPopupMenu(PictureButton* b, StringList* menu) {
  if (b != nullptr) b->menu = menu;
}

StringList* GetButtonPopupMenu(const PictureButton* b) {
  return b != nullptr && b->kind == kButtonKindPopupMenu ? b->menu : nullptr;
}

// Without a menu the answer is 0, even if an earlier choice is still stored.
uint32_t GetButtonMenuChoice(const PictureButton* b) {
  return b != nullptr && b->menu != nullptr ? b->menuChoice : 0;
}

// Both far edges count as inside: a rectangle from 100 to 140 accepts 41 columns.
bool IsPointInRect(int32_t x, int32_t y, const WidgetRect& r) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

bool IsPointInButton(int32_t x, int32_t y, const PictureButton* b) {
  if (b == nullptr) return false;
  return IsPointInRect(x, y, b->bounds) || IsPointInRect(x, y, b->hitRect);
}

// ---------------------------------------------------------------------------------------------
// Panes

ControlPane* NewControlPane(ScreenBase* owner) {
  auto* pane = new ControlPane;
  pane->owner = owner;
  return pane;
}

// Deactivating first clears the pane's slot, so later polls can't reach the freed memory. It also
// hides the fields, which must therefore still exist.
void DeleteControlPane(ControlPane* pane) {
  if (pane == nullptr) return;
  DeactivatePane(pane);
  delete pane;
}

// A null argument or a full pane is ignored without a report, and the button is then never polled
// through this pane.
void PaneAddButton(PictureButton* button, ControlPane* pane) {
  if (pane == nullptr || button == nullptr || pane->buttonCount >= kMaxPaneButtons) return;
  pane->buttons[pane->buttonCount++] = button;
}

void PaneAddEditField(EditField* field, ControlPane* pane) {
  if (pane == nullptr || field == nullptr || pane->fieldCount >= kMaxPaneEditFields) return;
  pane->fields[pane->fieldCount++] = field;
}

bool IsPaneActive(const ControlPane* pane) {
  if (pane == nullptr) return false;
  for (ControlPane* p : gWidgets.active) {
    if (p == pane) return true;
  }
  return false;
}

// A pane already active is left alone, so it can't take two slots and be polled twice. When no
// slot is free nothing happens; IsPaneActive tells whether it worked.
void ActivatePane(ControlPane* pane) {
  if (pane == nullptr || IsPaneActive(pane)) return;
  for (ControlPane*& slot : gWidgets.active) {
    if (slot != nullptr) continue;
    slot = pane;
    for (int32_t i = 0; i < pane->fieldCount; ++i) {
      if (pane->fields[i]->visible) ShowEditField(pane->fields[i]);
    }
    return;
  }
}

void DeactivatePane(ControlPane* pane) {
  if (pane == nullptr) return;
  for (ControlPane*& slot : gWidgets.active) {
    if (slot == pane) slot = nullptr;
  }
  for (int32_t i = 0; i < pane->fieldCount; ++i) HideEditField(pane->fields[i]);
}

// Shows the fields whatever their `visible` flag says, whereas ActivatePane skips those not marked
// visible.
void ShowPaneEditFields(ControlPane* pane) {
  if (pane == nullptr) return;
  for (int32_t i = 0; i < pane->fieldCount; ++i) ShowEditField(pane->fields[i]);
}

void HidePaneEditFields(ControlPane* pane) {
  if (pane == nullptr) return;
  for (int32_t i = 0; i < pane->fieldCount; ++i) HideEditField(pane->fields[i]);
}

void RedrawActivePanes() {
  for (ControlPane* pane : gWidgets.active) {
    if (pane == nullptr) continue;
    for (int32_t i = 0; i < pane->buttonCount; ++i) DrawPictureButton(pane->buttons[i]);
    for (int32_t i = 0; i < pane->fieldCount; ++i) InvalidateEditField(pane->fields[i]);
  }
}

void PollControls() {
  if (gWidgets.editClickPending) {
    if (IsMouseButtonDown()) return;
    gWidgets.editClickPending = false;
  }
  for (ControlPane* pane : gWidgets.active) {
    if (pane == nullptr) continue;
    for (int32_t i = 0; i < pane->buttonCount; ++i) {
      PictureButton* b = pane->buttons[i];
      if (!PollPictureButton(b)) continue;
      // Nothing of the pane or button is touched after the handler, which may therefore deactivate
      // or delete them. At most one click is delivered per call.
      if (pane->owner != nullptr) pane->owner->HandleControl(b->id);
      return;
    }
  }
  if (!IsMouseButtonDown()) return;
  if (IsMouseOverEditField()) {
    gWidgets.editClickPending = true;
  } else {
    FocusMainWindow();
  }
}

bool IsEditClickPending() { return gWidgets.editClickPending; }

bool IsMouseOverEditField() {
  const MousePoint m = GetMousePosition();
  for (const ControlPane* pane : gWidgets.active) {
    if (pane != nullptr && PaneHoldsShownField(pane, m.x, m.y)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// The zoom box

void AnimateZoomBox(bool grow) {
  const int32_t ox = gCentredPort.originX, oy = gCentredPort.originY;
  {
    DrawContext dc(true);
    FillScreenRect(dc, DrawRect{ox + 600, oy + 429, ox + 626, oy + 455}, gColourWhite);
    FillScreenRect(dc, DrawRect{ox + 433, oy + 156, ox + 626, oy + 452}, gColourWhite);
  }
  const int32_t right = ox + 625, bottom = oy + 452;
  // The top-left corner moves 10 pixels across and 17 up per step: growing, it goes from (591,
  // 413) at k = 1 to (441, 158) at k = 16, relative to the port origin. Shrinking runs the same
  // steps backwards.
  for (int32_t frame = 0; frame < 16; ++frame) {
    const int32_t k = grow ? frame + 1 : 16 - frame;
    const int32_t cx = ox + 601 - 10 * k, cy = oy + 430 - 17 * k;
    // The box between the moving corner and the fixed bottom-right corner.
    auto outline = [&](RgbColour colour) {
      DrawContext dc(true);
      StrokeScreenLine(dc, cx, cy, right, cy, 0, 1, colour);
      StrokeScreenLine(dc, right, cy, right, bottom, 0, 1, colour);
      StrokeScreenLine(dc, right, bottom, cx, bottom, 0, 1, colour);
      StrokeScreenLine(dc, cx, bottom, cx, cy, 0, 1, colour);
    };
    outline(gColourBlack);
    DelayWithEvents(1);
    // Drawing the same outline in white erases it from the area filled white above, so nothing of
    // the box remains after the last frame.
    outline(gColourWhite);
  }
}

void ServiceShellWindows() {
  ServiceEditCaret();
  ServiceMovie();
}
