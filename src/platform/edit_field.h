// Edit fields: our own text edit control, placed over the shell like a child window. Single-line
// fields scroll sideways to keep the caret in view; multi-line ones wrap their text at the
// field's width (text_wrap.h) and scroll by lines. A field has the keyboard focus or not: while
// one has it, it takes every key and typed character, so the screens' shortcut keys do not fire;
// a click outside every field gives the focus back to the main window.
//
// Keys of a focused field: typed characters replace the selection; Backspace and Delete remove
// the selection or the character before or after the caret (CR LF as one); Left and Right move
// the caret (collapsing a selection to its edge), Home and End to the start and end of the line,
// Up and Down by a line (multi-line), Shift with any of them extends the selection; Enter starts a
// new line in a multi-line field; Tab moves the focus to the next visible field of the Tab list.
// A click places the caret, a drag selects, a click with Shift extends the selection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/host.h"
#include "platform/draw_port.h"
#include "platform/text_wrap.h"

constexpr int32_t kMaxEditFields = 50;
constexpr uint32_t kFirstEditFieldId = 100;
constexpr size_t kEditTextLimit = 30000;

struct EditField {
  // The control (the child window).
  uint32_t controlId = 0;
  DrawRect rect{0, 0, 0, 0};  // screen coordinates
  bool multiLine = false;
  bool listed = true;         // in the Tab list
  bool windowShown = false;
  bool windowEnabled = true;
  std::string text;
  size_t caret = 0, anchor = 0;  // the selection runs between them
  // The caret stands at the end of a wrapped line rather than at the start of the next (both
  // are the same position in the text).
  bool caretAtLineEnd = false;
  int32_t scrollX = 0;           // single-line: pixels scrolled off the left
  int32_t firstLine = 0;         // multi-line: the wrapped line shown at the top
  bool fileNameFilter = false;
  EditField* lookupCallsign = nullptr;  // the pilot-name lookup's two other fields
  EditField* lookupNotes = nullptr;
  bool lookup = false;

  uint8_t hasTextColour = 0;
  RgbColour textColour{0, 0, 0};
  uint8_t hasBackColour = 0;
  RgbColour backColour{255, 255, 255};
  bool brush = false;  // a background brush was made with the colour
  int font = 0;        // host font
  uint32_t fontId = 0;
  int32_t fontHeight = 0;
  uint8_t fontBold = 0;
  uint8_t enabled = 1, visible = 0;
};

// The Tab list of listed fields, in creation order.
extern EditField* gEditFields[kMaxEditFields];
extern int32_t gEditFieldCount;

// A field at (x, y) of the current port, hidden; listed in the Tab list unless `unlisted`. Null
// when 50 listed fields exist already.
EditField* NewEditField(int32_t x, int32_t y, int32_t width, int32_t height, bool multiLine,
                        bool unlisted);
// Frees one field (a field of a window that goes away, like the file chooser's); it leaves the
// Tab list and any pane must have let it go.
void DeleteEditField(EditField* field);
// Frees every field (at shut-down).
void FreeAllEditFields();
// Every field made and not freed, listed or not.
int32_t LiveEditFieldCount();

void SetEditText(EditField* field, const char* text);
// At most size - 1 characters and a NUL.
void GetEditText(const EditField* field, char* buffer, size_t size);
DrawRect GetEditFieldRect(const EditField* field);
// Paints the field when its window is shown.
void InvalidateEditField(EditField* field);
void SetEditTextColour(EditField* field, RgbColour colour);
void SetEditBackColour(EditField* field, RgbColour colour);
void SetEditFont(EditField* field, uint32_t fontId, int32_t points, bool bold);
void EnableEditField(EditField* field);
void DisableEditField(EditField* field);
void ShowEditField(EditField* field);
void HideEditField(EditField* field);
int32_t GetEditLineCount(EditField* field);
// Line n (from 0) of the field as wrapped, at most size - 1 (and at most 99) characters and a NUL;
// the characters copied.
size_t GetEditLine(EditField* field, int32_t n, char* buffer, size_t size);

// Notes the field as focused, selects all its text and gives it the keyboard focus.
void FocusEditField(EditField* field);
// A field is noted as focused (a click in the main window clears the note).
bool HasFocusedEditField();
// The field with the keyboard focus, null when the main window has it.
EditField* KeyboardFocusField();
// The main window takes the keyboard focus back; the field that had it collapses its selection.
void FocusMainWindow();
// Clears the note that a field is focused (a click in the main window).
void ClearEditFieldFocusNote();

void InstallFileNameFilter(EditField* field);
void InstallPilotNameLookup(EditField* nameField, EditField* callsignField, EditField* notesField);
// What the pilot-name lookup asks after every letter typed (the pilot record's built-in table):
// true when the name is a known pilot, his callsign and remark copied out (terminated, cut to
// the sizes). Null: no name is known.
extern bool (*gPilotNameLookup)(const char* name, char* callsign, size_t callsignSize,
                                char* notes, size_t notesSize);

// The field whose window is shown under screen point (x, y), null when none.
EditField* EditFieldAt(int32_t x, int32_t y);
// Moves every field by (dx, dy) (the centred area moved).
void MoveAllEditFields(int32_t dx, int32_t dy);
// Paints every shown field (after the window was repainted under them).
void PaintVisibleEditFields();
// Tab in the main window: focuses the first shown listed field; false when none is shown.
bool FocusFirstVisibleEditField();

// What the window does with an event while a field may want it; true when a field took it.
bool EditFieldsTakeEvent(const host::Event& event);
// Blinks the caret of the focused field (called whenever messages are pumped).
void ServiceEditCaret();
