/*
 * Runs the text fields: their text, caret, selection, keyboard focus and painting straight into
 * the window. gEdit owns the fields, while gEditFields points to the listed ones in the order Tab
 * follows. EditFieldsTakeEvent sends keys and typed text to the focused field and clicks to the
 * field under the mouse; the handlers change text or caret, and the field is then repainted.
 * Wrapped lines are not stored but worked out from the text whenever needed. The blinking caret
 * depends on ServiceEditCaret being called regularly.
 */
#include "platform/edit_field.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "host/fonts.h"
#include "host/keys.h"
#include "platform/app_frame.h"
#include "platform/key_events.h"
#include "platform/text_fonts.h"

// Pointers only, without ownership. The first gEditFieldCount entries are in use with no gaps, and
// the rest are null.
EditField* gEditFields[kMaxEditFields] = {};
int32_t gEditFieldCount = 0;

// Receives the typed name, then a buffer and its size for the callsign and another pair for the
// notes. On false the linked fields keep their text.
bool (*gPilotNameLookup)(const char*, char*, size_t, char*, size_t) = nullptr;

namespace {

// The length of one on or off phase, so a full blink takes 1,060 ms.
constexpr uint32_t kCaretBlinkMs = 530;
constexpr size_t kLineFetchLimit = 99;
const RgbColour kSelectionBack{0, 0, 128};
const RgbColour kSelectionText{255, 255, 255};
const RgbColour kDisabledText{128, 128, 128};

struct EditState {
  std::vector<std::unique_ptr<EditField>> fields;  // every field, listed or not
  uint32_t nextId = kFirstEditFieldId;
  EditField* focus = nullptr;  // the keyboard focus
  // Kept apart from focus: taking the focus away leaves the note standing until it is cleared or
  // its field is deleted.
  EditField* noted = nullptr;  // the field noted as focused
  // Set by a left press in an enabled field, so that mouse moves extend its selection until the
  // button is released.
  EditField* dragging = nullptr;
  bool caretOn = true;
  uint64_t caretChangedMs = 0;
};
EditState gEdit;

// ---------------------------------------------------------------------------------------------
// Geometry

int FontOf(EditField* f) {
  f->font = FindOrCreateFont(f->fontId, f->fontHeight, f->fontBold != 0);
  return f->font;
}

// At least 1, because callers divide by it.
int32_t CellHeight(EditField* f) { return std::max<int32_t>(FontCellHeight(FontOf(f)), 1); }

int32_t ClientWidth(const EditField* f) {
  return std::max<int32_t>(f->rect.right - f->rect.left - 2 * kEditTextMargin, 1);
}

// A single-line field yields exactly one line covering the whole text, even when empty, so callers
// can use the same line-based code for both kinds.
std::vector<WrappedLine> LinesOf(EditField* f) {
  if (!f->multiLine) return {WrappedLine{0, f->text.size(), f->text.size()}};
  return WrapText(FontOf(f), f->text.data(), f->text.size(), ClientWidth(f));
}

// The wrapped line holding text position `pos`.
size_t LineOf(const std::vector<WrappedLine>& lines, size_t pos) {
  size_t line = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].start <= pos) line = i;
  }
  return line;
}

// The line the caret is shown on: at the end of a line that wraps (no break ends it) it may stand
// on that line rather than at the start of the next.
size_t CaretLine(const EditField* f, const std::vector<WrappedLine>& lines) {
  const size_t line = LineOf(lines, f->caret);
  if (f->caretAtLineEnd && line > 0) {
    const WrappedLine& before = lines[line - 1];
    if (before.start + before.length == f->caret && before.next == f->caret) return line - 1;
  }
  return line;
}

int32_t XInLine(EditField* f, const WrappedLine& line, size_t pos) {
  // Positions past the line's end, such as inside its break, are measured as the end itself.
  const size_t end = std::min(pos, line.start + line.length);
  if (end <= line.start) return 0;
  return host::MeasureText(FontOf(f), f->text.data() + line.start, end - line.start);
}

// The position in `line` nearest to x pixels from its start.
size_t PositionAtX(EditField* f, const WrappedLine& line, int32_t x) {
  std::vector<int32_t> positions;
  host::MeasureTextPositions(FontOf(f), f->text.data() + line.start, line.length, &positions);
  int32_t previous = 0;
  for (size_t i = 0; i < positions.size(); ++i) {
    // A character's midpoint decides the side: if it spans 10 to 18, the limit is 14, so x = 13
    // falls before it and x = 14 after it.
    if (x < (previous + positions[i] + 1) / 2) return line.start + i;
    previous = positions[i];
  }
  return line.start + line.length;
}

size_t SelectionStart(const EditField* f) { return std::min(f->caret, f->anchor); }
size_t SelectionEnd(const EditField* f) { return std::max(f->caret, f->anchor); }

// Scrolls so that the caret is in view.
void KeepCaretInView(EditField* f) {
  const std::vector<WrappedLine> lines = LinesOf(f);
  const size_t line = CaretLine(f, lines);
  if (!f->multiLine) {
    const int32_t x = XInLine(f, lines[line], f->caret);
    const int32_t width = ClientWidth(f);
    // Scrolling jumps by more than needed, so that the caret does not sit at the edge and scroll
    // again with the next character. With width 90 and the caret at 200, scrollX goes from 0 to
    // 140, which puts the caret 60 pixels in.
    if (x < f->scrollX) f->scrollX = std::max(0, x - width / 3);
    if (x > f->scrollX + width - 1) f->scrollX = x - width + width / 3;
    f->scrollX = std::max(f->scrollX, 0);
    return;
  }
  const int32_t visible =
      std::max<int32_t>((f->rect.bottom - f->rect.top) / CellHeight(f), 1);
  if (int32_t(line) < f->firstLine) f->firstLine = int32_t(line);
  if (int32_t(line) >= f->firstLine + visible) f->firstLine = int32_t(line) - visible + 1;
  // Deleting text can leave firstLine beyond the last line, so it is brought back into range.
  f->firstLine = std::clamp<int32_t>(f->firstLine, 0, std::max<int32_t>(int32_t(lines.size()) - 1, 0));
}

// ---------------------------------------------------------------------------------------------
// Painting

void Paint(EditField* f) {
  if (f == nullptr || !f->windowShown) return;
  // Takes the window even during a back-buffer repaint, so fields do not end up in the back
  // buffer.
  DrawContext dc(true);
  if (!dc.Valid()) return;
  const DrawRect clip = f->rect;
  FillScreenRect(dc, clip, f->hasBackColour ? f->backColour : gColourWhite);
  // The text stays inside the margins, as the edit control's formatting rectangle keeps it: a
  // text longer than the field ends short of its edge instead of running up to whatever stands
  // beside the field.
  const DrawRect textClip{clip.left + kEditTextMargin, clip.top, clip.right - kEditTextMargin,
                          clip.bottom};
  const int font = FontOf(f);
  // Without a font the field still shows its background.
  if (font == 0) return;
  const RgbColour back = f->hasBackColour ? f->backColour : gColourWhite;
  const RgbColour ink =
      f->windowEnabled ? (f->hasTextColour ? f->textColour : gColourBlack) : kDisabledText;
  const bool focused = gEdit.focus == f;
  const size_t selStart = SelectionStart(f), selEnd = SelectionEnd(f);
  const std::vector<WrappedLine> lines = LinesOf(f);
  const int32_t cell = CellHeight(f);
  // Only single-line fields scroll sideways; scrolling moves the text's start left of the margin,
  // where textClip hides it.
  const int32_t left = f->rect.left + kEditTextMargin - (f->multiLine ? 0 : f->scrollX);
  for (size_t i = f->multiLine ? size_t(f->firstLine) : 0; i < lines.size(); ++i) {
    const int32_t y = f->rect.top + int32_t(i - (f->multiLine ? size_t(f->firstLine) : 0)) * cell;
    if (y >= f->rect.bottom) break;
    const WrappedLine& line = lines[i];
    const char* text = f->text.data() + line.start;
    DrawTextRun(dc, font, text, line.length, left, y, &textClip, true, ink, back);
    // The selection shows only while the field has the focus.
    const size_t a = std::max(selStart, line.start);
    // The part of the selection on this line: for a selection 5 to 25 and a line covering 10 to
    // 18, it is 10 to 18.
    const size_t b = std::min(selEnd, line.start + line.length);
    if (focused && a < b) {
      const int32_t x0 = left + XInLine(f, line, a);
      const int32_t x1 = left + XInLine(f, line, b);
      DrawRect band{std::max(x0, textClip.left), std::max(y, clip.top),
                    std::min(x1, textClip.right), std::min(y + cell, clip.bottom)};
      // The selected part is drawn a second time over the normal text, with both band and text cut
      // at the margins.
      FillScreenRect(dc, band, kSelectionBack);
      DrawTextRun(dc, font, f->text.data() + a, b - a, x0, y, &textClip, true, kSelectionText,
                  kSelectionBack);
    }
  }
  // A selection replaces the caret, so just one of the two is shown.
  if (focused && gEdit.caretOn && selStart == selEnd) {
    const size_t line = CaretLine(f, lines);
    const int32_t row = int32_t(line) - (f->multiLine ? f->firstLine : 0);
    const int32_t x = left + XInLine(f, lines[line], f->caret);
    const int32_t y = f->rect.top + row * cell;
    // Tested against the whole field rather than the margins, so a caret right after the last
    // visible character still shows. On a line scrolled out of view the loop below has no rows to
    // draw.
    if (x >= clip.left && x < clip.right) {
      for (int32_t py = std::max(y, clip.top); py < std::min(y + cell, clip.bottom); ++py) {
        dc.Put(x, py, SurfaceColour(ink));
      }
    }
  }
}

// Called after typing, clicking and focus changes, so the caret is visible at once and stays on
// for a full phase.
void RestartCaret() {
  gEdit.caretOn = true;
  gEdit.caretChangedMs = host::Milliseconds();
}

// ---------------------------------------------------------------------------------------------
// Focus

void GiveFocus(EditField* f) {
  if (gEdit.focus == f) return;
  EditField* old = gEdit.focus;
  // Changed before the old field is painted, because Paint consults it to decide whether to show
  // caret and selection.
  gEdit.focus = f;
  if (old != nullptr) {
    // Losing the focus collapses the selection.
    old->anchor = old->caret;
    Paint(old);
  }
  host::SetTextInput(f != nullptr);
  RestartCaret();
}

bool Focusable(const EditField* f) { return f != nullptr && f->windowShown && f->windowEnabled; }

// The next shown listed field after `f` in list order, wrapping; null when there is none other.
EditField* NextInTabOrder(const EditField* f) {
  int32_t at = -1;
  for (int32_t i = 0; i < gEditFieldCount; ++i) {
    if (gEditFields[i] == f) at = i;
  }
  // An unlisted field has no place in the order, so Tab leads nowhere from it.
  if (at < 0) return nullptr;
  // Stops one short of a full round, so f itself is not a candidate: with 3 fields and f at index
  // 2, it tries 0 and then 1.
  for (int32_t k = 1; k < gEditFieldCount; ++k) {
    EditField* candidate = gEditFields[(at + k) % gEditFieldCount];
    if (Focusable(candidate)) return candidate;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Editing

// The bytes typed text gives in the game's character set; characters it has none for are left out.
std::vector<char> BytesOfUtf8(const char* utf8) {
  std::vector<char> out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p != 0) {
    uint32_t code = 0;
    int extra = 0;
    if (*p < 0x80) {
      code = *p;
    } else if ((*p & 0xE0) == 0xC0) {
      code = *p & 0x1F;
      extra = 1;
    } else if ((*p & 0xF0) == 0xE0) {
      code = *p & 0x0F;
      extra = 2;
    } else if ((*p & 0xF8) == 0xF0) {
      code = *p & 0x07;
      extra = 3;
    } else {
      ++p;
      continue;
    }
    ++p;
    bool good = true;
    for (int i = 0; i < extra; ++i) {
      // The terminating zero fails this test too, so a sequence cut short cannot read past the
      // string. The offending byte is not consumed and is decoded afresh as a possible start.
      if ((*p & 0xC0) != 0x80) {
        good = false;
        break;
      }
      code = code << 6 | (*p & 0x3F);
      ++p;
    }
    if (!good) continue;
    // Control characters are keys, not text.
    const int byte = code >= 0x20 && code != 0x7F ? host::CharsetByte(code) : -1;
    // Zero is refused along with failures, which keeps string terminators out of the text.
    if (byte > 0) out.push_back(char(byte));
  }
  return out;
}

// Without a selection the range is empty and nothing changes.
void DeleteSelection(EditField* f) {
  const size_t a = SelectionStart(f), b = SelectionEnd(f);
  f->text.erase(a, b - a);
  f->caret = f->anchor = a;
}

void RunPilotLookup(EditField* f) {
  if (!f->lookup) return;
  char callsign[64] = {}, notes[512] = {};
  if (gPilotNameLookup == nullptr ||
      !gPilotNameLookup(f->text.c_str(), callsign, sizeof callsign, notes, sizeof notes)) {
    return;
  }
  // SetEditText does not start a lookup itself, so filling the linked fields cannot set off
  // another one.
  if (f->lookupCallsign != nullptr) SetEditText(f->lookupCallsign, callsign);
  if (f->lookupNotes != nullptr) SetEditText(f->lookupNotes, notes);
}

void InsertBytes(EditField* f, const char* bytes, size_t count) {
  std::string accepted;
  for (size_t i = 0; i < count; ++i) {
    const char c = bytes[i];
    if (f->fileNameFilter && IsForbiddenFileNameChar(c)) {
      PlayBeep();
      continue;
    }
    accepted.push_back(c);
  }
  // Filtering comes before the deletion, so input that is refused entirely leaves the selection in
  // place.
  if (accepted.empty()) return;
  DeleteSelection(f);
  // Counted after the selection is gone, so a full field still accepts a replacement. Input that
  // does not fit is cut at its end.
  const size_t room = f->text.size() >= kEditTextLimit ? 0 : kEditTextLimit - f->text.size();
  if (accepted.size() > room) accepted.resize(room);
  f->text.insert(f->caret, accepted);
  f->caret += accepted.size();
  f->anchor = f->caret;
  f->caretAtLineEnd = false;
}

// How many bytes one step over the caret covers: 2 for a CR LF pair, else 1.
size_t BreakBefore(const std::string& t, size_t pos) {
  // Keeps a step from stopping inside a pair: in "ab\r\ncd" with the caret at 4 the result is 2,
  // so Left moves to 2 and Backspace removes both bytes.
  if (pos >= 2 && t[pos - 2] == '\r' && t[pos - 1] == '\n') return 2;
  return 1;
}
size_t BreakAt(const std::string& t, size_t pos) {
  if (pos + 1 < t.size() && t[pos] == '\r' && t[pos + 1] == '\n') return 2;
  return 1;
}

// With extend the anchor stays put and the selection grows or shrinks; without it the anchor
// follows and the selection collapses.
void MoveCaret(EditField* f, size_t to, bool extend, bool atLineEnd = false) {
  f->caret = std::min(to, f->text.size());
  f->caretAtLineEnd = atLineEnd;
  if (!extend) f->anchor = f->caret;
}

// The caret at the character nearest a screen point of the field (the selection extended to it
// when asked).
void PlaceCaretAt(EditField* f, int32_t x, int32_t y, bool extend) {
  const std::vector<WrappedLine> lines = LinesOf(f);
  size_t row = 0;
  if (f->multiLine) {
    // Clamped because a drag can leave the field: points far above or below select on the first or
    // last line.
    row = size_t(std::clamp<int32_t>(f->firstLine + (y - f->rect.top) / CellHeight(f), 0,
                                     int32_t(lines.size()) - 1));
  }
  const int32_t along = x - f->rect.left - kEditTextMargin + (f->multiLine ? 0 : f->scrollX);
  const size_t pos = PositionAtX(f, lines[row], along);
  // The flag is set at any line end; CaretLine later ignores it where the line does not wrap.
  MoveCaret(f, pos, extend, pos == lines[row].start + lines[row].length);
}

// One key pressed in the focused field; true when the text changed.
bool HandleKey(EditField* f, const host::KeyInfo& key) {
  const bool shift = (key.mods & host::kModShift) != 0;
  const bool hasSelection = f->caret != f->anchor;
  const std::vector<WrappedLine> lines = LinesOf(f);
  const size_t line = CaretLine(f, lines);
  // A position in a neighbouring line at the caret's x; at that line's end when it wraps there.
  auto moveToLine = [&](size_t target, int32_t x) {
    const size_t pos = PositionAtX(f, lines[target], x);
    MoveCaret(f, pos, shift, pos == lines[target].start + lines[target].length);
  };
  switch (key.vk) {
    case host::kVkLeft:
      // Without Shift an arrow key first collapses the selection to the side it points to, with no
      // further step.
      if (hasSelection && !shift) {
        MoveCaret(f, SelectionStart(f), false);
      } else if (f->caret > 0) {
        MoveCaret(f, f->caret - BreakBefore(f->text, f->caret), shift);
      }
      return false;
    case host::kVkRight:
      if (hasSelection && !shift) {
        MoveCaret(f, SelectionEnd(f), false);
      } else if (f->caret < f->text.size()) {
        MoveCaret(f, f->caret + BreakAt(f->text, f->caret), shift);
      }
      return false;
    case host::kVkHome:
      MoveCaret(f, lines[line].start, shift);
      return false;
    case host::kVkEnd:
      // Setting the flag keeps the caret on this line when it wraps, instead of showing it at the
      // start of the next.
      MoveCaret(f, lines[line].start + lines[line].length, shift, true);
      return false;
    case host::kVkUp:
    case host::kVkDown: {
      if (!f->multiLine) return false;
      // Taken from the caret's present place on each press, so passing through a short line gives
      // up the earlier column.
      const int32_t x = XInLine(f, lines[line], f->caret);
      if (key.vk == host::kVkUp && line > 0) {
        moveToLine(line - 1, x);
      } else if (key.vk == host::kVkDown && line + 1 < lines.size()) {
        moveToLine(line + 1, x);
      }
      return false;
    }
    case host::kVkBack:
      if (hasSelection) {
        DeleteSelection(f);
        return true;
      }
      if (f->caret == 0) return false;
      {
        const size_t count = BreakBefore(f->text, f->caret);
        f->text.erase(f->caret - count, count);
        MoveCaret(f, f->caret - count, false);
      }
      return true;
    case host::kVkDelete:
      if (hasSelection) {
        DeleteSelection(f);
        return true;
      }
      // At the end of the text there is nothing to delete, and false spares the caller a lookup.
      if (f->caret >= f->text.size()) return false;
      f->text.erase(f->caret, BreakAt(f->text, f->caret));
      return true;
    case host::kVkReturn:
      // No text changes, yet the key still counts as handled in EditFieldsTakeEvent.
      if (!f->multiLine) return false;
      InsertBytes(f, "\r\n", 2);
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Fields

EditField* NewEditField(int32_t x, int32_t y, int32_t width, int32_t height, bool multiLine,
                        bool unlisted) {
  if (!unlisted && gEditFieldCount >= kMaxEditFields) return nullptr;
  auto field = std::make_unique<EditField>();
  const PortPoint o = GetPortOrigin(gCurrentPort);
  field->controlId = gEdit.nextId++;
  field->rect = DrawRect{x + o.x, y + o.y, x + o.x + std::max(width, 0),
                         y + o.y + std::max(height, 0)};
  field->multiLine = multiLine;
  field->listed = !unlisted;
  // The default face until the screen sets one: 10 points.
  field->fontId = 0;
  field->fontHeight = -13;
  EditField* raw = field.get();
  gEdit.fields.push_back(std::move(field));
  if (!unlisted) gEditFields[gEditFieldCount++] = raw;
  return raw;
}

// Clears each reference held here before freeing the field: focus, note, drag, lookup links and
// list entry.
void DeleteEditField(EditField* field) {
  if (field == nullptr) return;
  // Must come first, since losing the focus repaints the field and so needs it alive.
  if (gEdit.focus == field) GiveFocus(nullptr);
  if (gEdit.noted == field) gEdit.noted = nullptr;
  if (gEdit.dragging == field) gEdit.dragging = nullptr;
  for (auto& f : gEdit.fields) {
    if (f.get() == field) continue;
    if (f->lookupCallsign == field) f->lookupCallsign = nullptr;
    if (f->lookupNotes == field) f->lookupNotes = nullptr;
  }
  int32_t kept = 0;
  for (int32_t i = 0; i < gEditFieldCount; ++i) {
    // Closes the gap and keeps the Tab order: deleting B from A, B, C leaves A, C and a null.
    if (gEditFields[i] != field) gEditFields[kept++] = gEditFields[i];
  }
  for (int32_t i = kept; i < gEditFieldCount; ++i) gEditFields[i] = nullptr;
  gEditFieldCount = kept;
  gEdit.fields.erase(std::remove_if(gEdit.fields.begin(), gEdit.fields.end(),
                                    [field](const std::unique_ptr<EditField>& f) {
                                      return f.get() == field;
                                    }),
                     gEdit.fields.end());
}

void FreeAllEditFields() {
  // Done before the fields are destroyed, because it repaints the one losing focus.
  GiveFocus(nullptr);
  gEdit.noted = nullptr;
  gEdit.dragging = nullptr;
  gEdit.fields.clear();
  for (EditField*& f : gEditFields) f = nullptr;
  gEditFieldCount = 0;
}

int32_t LiveEditFieldCount() { return int32_t(gEdit.fields.size()); }

// Cuts the text at kEditTextLimit, treats null as empty, and puts caret and view back at the start
// with nothing selected. No lookup runs for text set this way.
void SetEditText(EditField* f, const char* text) {
  if (f == nullptr) return;
  f->text = text != nullptr ? text : "";
  if (f->text.size() > kEditTextLimit) f->text.resize(kEditTextLimit);
  f->caret = f->anchor = 0;
  f->scrollX = 0;
  f->firstLine = 0;
  InvalidateEditField(f);
}

void GetEditText(const EditField* f, char* buffer, size_t size) {
  if (f == nullptr || buffer == nullptr || size == 0) return;
  // Leaves room for the terminator, so text that is too long is cut and the result is still
  // terminated.
  const size_t n = std::min(f->text.size(), size - 1);
  std::memcpy(buffer, f->text.data(), n);
  buffer[n] = '\0';
}

DrawRect GetEditFieldRect(const EditField* f) {
  return f != nullptr ? f->rect : DrawRect{0, 0, 0, 0};
}

void InvalidateEditField(EditField* f) {
  // A field paints over whatever the screens drew: while the screens repaint into the back
  // buffer, it paints after the copy to the window instead.
  if (f != nullptr && f->windowShown && gOverrideDc == nullptr) Paint(f);
}

// Does not repaint; the colour appears when the field is next painted.
void SetEditTextColour(EditField* f, RgbColour colour) {
  if (f == nullptr) return;
  f->hasTextColour = 1;
  f->textColour = colour;
}

void SetEditBackColour(EditField* f, RgbColour colour) {
  if (f == nullptr) return;
  f->hasBackColour = 1;
  f->backColour = colour;
  f->brush = true;
}

void SetEditFont(EditField* f, uint32_t fontId, int32_t points, bool bold) {
  if (f == nullptr) return;
  // SetTextPointSize works through the shared text settings, which are borrowed to turn points
  // into a height and then restored, so other text keeps its size.
  const int32_t savedPoints = gTextPointSize, savedHeight = gTextHeight;
  SetTextPointSize(points);
  f->fontId = fontId;
  f->fontHeight = gTextHeight;
  f->fontBold = bold ? 1 : 0;
  gTextPointSize = savedPoints;
  gTextHeight = savedHeight;
  FontOf(f);
  InvalidateEditField(f);
}

void EnableEditField(EditField* f) {
  if (f == nullptr) return;
  f->enabled = 1;
  f->windowEnabled = true;
  InvalidateEditField(f);
}

void DisableEditField(EditField* f) {
  if (f == nullptr) return;
  f->enabled = 0;
  // Cleared before the focus is dropped, so the repaint that causes already uses the disabled
  // colour.
  f->windowEnabled = false;
  if (gEdit.focus == f) GiveFocus(nullptr);
  InvalidateEditField(f);
}

void ShowEditField(EditField* f) {
  if (f == nullptr) return;
  f->visible = 1;
  // A field already shown is not painted again.
  if (!f->windowShown) {
    f->windowShown = true;
    InvalidateEditField(f);
  }
}

void HideEditField(EditField* f) {
  if (f == nullptr) return;
  f->visible = 0;
  // Cleared first, so dropping the focus does not paint the field again. What lies beneath
  // reappears when the screens are next repainted.
  f->windowShown = false;
  if (gEdit.focus == f) GiveFocus(nullptr);
  if (gEdit.dragging == f) gEdit.dragging = nullptr;
}

int32_t GetEditLineCount(EditField* f) {
  return f != nullptr ? int32_t(LinesOf(f).size()) : 0;
}

size_t GetEditLine(EditField* f, int32_t n, char* buffer, size_t size) {
  if (f == nullptr || buffer == nullptr || size == 0) return 0;
  const std::vector<WrappedLine> lines = LinesOf(f);
  if (n < 0 || size_t(n) >= lines.size()) {
    buffer[0] = '\0';
    return 0;
  }
  // The smallest of line length, buffer space less the terminator, and the fixed limit. The return
  // value counts the bytes copied.
  const size_t count = std::min({lines[size_t(n)].length, size - 1, kLineFetchLimit});
  std::memcpy(buffer, f->text.data() + lines[size_t(n)].start, count);
  buffer[count] = '\0';
  return count;
}

// ---------------------------------------------------------------------------------------------
// Focus

void FocusEditField(EditField* f) {
  if (f == nullptr) return;
  gEdit.noted = f;
  // Selects the whole text, so typing replaces it.
  f->anchor = 0;
  f->caret = f->text.size();
  GiveFocus(f);
  KeepCaretInView(f);
  // GiveFocus does not paint the new field and returns early if it already has focus, so the new
  // selection has to be drawn here.
  Paint(f);
}

// Answers from the note rather than the keyboard focus, so it can stay true after FocusMainWindow.
bool HasFocusedEditField() { return gEdit.noted != nullptr; }
EditField* KeyboardFocusField() { return gEdit.focus; }

void FocusMainWindow() { GiveFocus(nullptr); }

void ClearEditFieldFocusNote() { gEdit.noted = nullptr; }

void InstallFileNameFilter(EditField* f) {
  if (f != nullptr) f->fileNameFilter = true;
}

// Either target may be null and is then skipped. The lookup runs after user edits that change the
// name field, not at installation.
void InstallPilotNameLookup(EditField* nameField, EditField* callsignField, EditField* notesField) {
  if (nameField == nullptr) return;
  nameField->lookup = true;
  nameField->lookupCallsign = callsignField;
  nameField->lookupNotes = notesField;
}

EditField* EditFieldAt(int32_t x, int32_t y) {
  // The field made last lies on top.
  for (auto it = gEdit.fields.rbegin(); it != gEdit.fields.rend(); ++it) {
    EditField* f = it->get();
    if (f->windowShown && x >= f->rect.left && x < f->rect.right && y >= f->rect.top &&
        y < f->rect.bottom) {
      return f;
    }
  }
  return nullptr;
}

// Shifts the stored rectangles without painting, unlisted fields included.
void MoveAllEditFields(int32_t dx, int32_t dy) {
  for (auto& f : gEdit.fields) OffsetRectBy(&f->rect, dx, dy);
}

// Paints in creation order, so a later field covers an earlier one, matching the reverse search in
// EditFieldAt.
void PaintVisibleEditFields() {
  for (auto& f : gEdit.fields) Paint(f.get());
}

bool FocusFirstVisibleEditField() {
  for (int32_t i = 0; i < gEditFieldCount; ++i) {
    if (Focusable(gEditFields[i])) {
      FocusEditField(gEditFields[i]);
      return true;
    }
  }
  return false;
}

// True means the event is used up. Keys and text are taken only while a field has the focus; mouse
// moves and releases are passed on even when they affect a drag.
bool EditFieldsTakeEvent(const host::Event& event) {
  EditField* f = gEdit.focus;
  switch (event.type) {
    case host::EventType::KeyDown: {
      if (f == nullptr) return false;
      gEdit.noted = f;
      if (event.key.vk == host::kVkTab) {
        // Tab moves on to the next shown field of the list; it is not typed.
        EditField* next = NextInTabOrder(f);
        if (next != nullptr) FocusEditField(next);
        // Taken even when there is no other field to move to.
        return true;
      }
      const bool changed = HandleKey(f, event.key);
      if (changed) RunPilotLookup(f);
      KeepCaretInView(f);
      RestartCaret();
      Paint(f);
      return true;
    }
    case host::EventType::KeyUp:
      return f != nullptr;
    case host::EventType::TextInput: {
      if (f == nullptr) return false;
      gEdit.noted = f;
      const std::vector<char> bytes = BytesOfUtf8(event.text);
      if (!bytes.empty()) {
        InsertBytes(f, bytes.data(), bytes.size());
        RunPilotLookup(f);
      }
      // Runs even if no byte was usable, so the caret comes into view and the event still counts
      // as taken.
      KeepCaretInView(f);
      RestartCaret();
      Paint(f);
      return true;
    }
    case host::EventType::MouseDown: {
      if (event.mouse.button != host::kMouseLeft) return false;
      EditField* hit = EditFieldAt(event.mouse.x, event.mouse.y);
      if (hit == nullptr) return false;
      if (!hit->windowEnabled) return true;  // a disabled field takes the click and does nothing
      const bool extend = IsShiftDown();
      gEdit.noted = hit;
      GiveFocus(hit);
      PlaceCaretAt(hit, event.mouse.x, event.mouse.y, extend && gEdit.focus == hit);
      gEdit.dragging = hit;
      RestartCaret();
      Paint(hit);
      return true;
    }
    case host::EventType::MouseMove: {
      EditField* d = gEdit.dragging;
      // Checks the real button state, so a drag whose release was not seen here does not go on
      // selecting.
      if (d == nullptr || !host::IsMouseButtonDown(host::kMouseLeft)) return false;
      PlaceCaretAt(d, event.mouse.x, event.mouse.y, true);
      KeepCaretInView(d);
      Paint(d);
      return false;
    }
    case host::EventType::MouseUp:
      if (event.mouse.button == host::kMouseLeft) gEdit.dragging = nullptr;
      return false;
    default:
      return false;
  }
}

void ServiceEditCaret() {
  EditField* f = gEdit.focus;
  if (f == nullptr || !f->windowShown) return;
  const uint64_t now = host::Milliseconds();
  // Guards against a clock that went back: the values are unsigned, so 1,000 - 2,000 would wrap to
  // a huge number and toggle the caret at once.
  if (now < gEdit.caretChangedMs) gEdit.caretChangedMs = now;
  if (now - gEdit.caretChangedMs < kCaretBlinkMs) return;
  gEdit.caretOn = !gEdit.caretOn;
  gEdit.caretChangedMs = now;
  Paint(f);
}
