// Widgets of the shell and the editor: picture buttons (each state a bitmap resource), control
// panes that group a screen's buttons and edit fields, popup menus filled from a StringList, and
// the zoom box. Up to five panes are active at a time; once per shell pass PollControls polls
// them and hands the first click to the pane's screen (HandleControl).
#pragma once

#include <cstdint>

#include "platform/draw_port.h"

class ScreenBase;
class StringList;
struct EditField;

// A rectangle of port coordinates; IsPointInRect counts its edges in.
using WidgetRect = DrawRect;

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
constexpr uint32_t kRepeatIntervalTicks = 5;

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

// A button in state 4, enabled and visible; its bounds span the largest of its pictures.
PictureButton* NewPictureButton(uint32_t id, int32_t x, int32_t y, uint8_t kind,
                                uint32_t normalPicture, uint32_t pressedPicture,
                                uint32_t hoverPicture, uint32_t dimmedPicture);
void DeletePictureButton(PictureButton* button);
// The second hit rectangle; ignored for negative sizes.
void SetButtonHitRect(PictureButton* button, int32_t x, int32_t y, int32_t width, int32_t height);
// A popup-menu button keeps the pixels of its arrow at the right clear of its label.
constexpr int32_t kPopupArrowPixels = 15;
// The width its label has between the label offset and the arrow.
int32_t PopupLabelRoom(const PictureButton* button);
// Nothing when invisible; otherwise the picture of its state (the dimmed picture when dimmed and
// there is one); a popup-menu button also draws its label.
void DrawPictureButton(PictureButton* button);
// True when the button was clicked in this pass.
bool PollPictureButton(PictureButton* button);

// The flags only: the next draw shows them. A missing button is ignored (state 0).
void SetButtonState(PictureButton* button, uint8_t state);
uint8_t GetButtonState(const PictureButton* button);
void EnableButton(PictureButton* button);
void DisableButton(PictureButton* button);
void ShowButton(PictureButton* button);
void HideButton(PictureButton* button);
void DimButton(PictureButton* button);
void UndimButton(PictureButton* button);
void SetButtonAutoRepeat(PictureButton* button);
void ClearButtonAutoRepeat(PictureButton* button);
// Up to 50 characters.
void SetButtonLabel(PictureButton* button, const char* label);
void SetButtonPopupMenu(PictureButton* button, StringList* menu);
// Null unless the button is a popup-menu button.
StringList* GetButtonPopupMenu(const PictureButton* button);
// 0 without a menu.
uint32_t GetButtonMenuChoice(const PictureButton* button);

bool IsPointInRect(int32_t x, int32_t y, const WidgetRect& rect);
bool IsPointInButton(int32_t x, int32_t y, const PictureButton* button);

// ---------------------------------------------------------------------------------------------
// Control panes

constexpr int32_t kMaxPaneButtons = 50;
constexpr int32_t kMaxPaneEditFields = 50;
constexpr int32_t kActivePaneSlots = 5;

struct ControlPane {
  PictureButton* buttons[kMaxPaneButtons] = {};
  int32_t buttonCount = 0;
  EditField* fields[kMaxPaneEditFields] = {};
  int32_t fieldCount = 0;
  ScreenBase* owner = nullptr;
};

ControlPane* NewControlPane(ScreenBase* owner);
void DeleteControlPane(ControlPane* pane);
// Each is ignored when 50 are held.
void PaneAddButton(PictureButton* button, ControlPane* pane);
void PaneAddEditField(EditField* field, ControlPane* pane);
// Takes the first free slot of five and shows the pane's edit fields whose visible flag is set;
// nothing when all five are taken (or the pane is active already).
void ActivatePane(ControlPane* pane);
// Frees its slot and hides all its edit fields, clearing their visible flags.
void DeactivatePane(ControlPane* pane);
bool IsPaneActive(const ControlPane* pane);
void ShowPaneEditFields(ControlPane* pane);
void HidePaneEditFields(ControlPane* pane);
// Draws every button of every active pane and repaints their visible edit fields.
void RedrawActivePanes();
// Once per shell pass: the first button clicked in an active pane goes to its screen's
// HandleControl; a press outside every edit field takes the keyboard focus from them.
void PollControls();
// A press began in an edit field and the button is not yet released.
bool IsEditClickPending();
bool IsMouseOverEditField();

// ---------------------------------------------------------------------------------------------
// Popup menus and the zoom box

// Shows `list` as a popup menu at (x, y) of the current port: one item per shown line, a new
// column at a line with the column-break flag and after every 20 items, the selected line
// checked, lines not enabled greyed. Returns the chosen line number (from 1), or 0 when the menu
// is left (Escape, a click outside, the window losing the focus) or the list shows nothing.
uint32_t ShowPopupMenu(const StringList* list, int32_t x, int32_t y);
constexpr int32_t kPopupColumnItems = 20;
// The columns a menu of `list` has, and how many items each holds (for up to `maxColumns`).
int32_t PopupMenuColumns(const StringList* list, int32_t* itemsPerColumn, int32_t maxColumns);

// The outline animation between the small box (600, 429)-(626, 455) and the area
// (433, 156)-(626, 452) of the centred 640 x 480 area, 16 frames a tick apart.
void AnimateZoomBox(bool grow);

// The child windows' own timers (the edit caret, the movie): called whenever messages are pumped.
void ServiceShellWindows();
