// The "Load Mission..." chooser: an in-program modal window in the classic desktop's look,
// listing a folder (folders first, then the files the chosen type shows), with a file-name field,
// the type choice ("Mission Files (*.MSN)", "All Files (*.*)"), Open and Cancel. A click picks a
// row, a double click opens a folder or takes a file, the wheel scrolls, Enter is Open and
// Escape Cancel. Only a file that exists can be taken; the current folder never changes.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/keys.h"
#include "platform/app_frame.h"
#include "platform/classic_look.h"
#include "platform/containers.h"
#include "platform/edit_field.h"
#include "platform/key_events.h"
#include "platform/mac_paths.h"
#include "platform/text_fonts.h"
#include "platform/widgets.h"

namespace {

// The rectangles in Chooser are fixed offsets from the frame's edges and are laid out for this
// size, so changing either number means checking them as well.
constexpr int32_t kWidth = 424, kHeight = 296;
constexpr int32_t kRowHeight = 16;
constexpr uint64_t kDoubleClickMs = 500;
const char* const kTitle = "Load Mission...";
// The order matters: Chooser::type is an index into this array, and Load filters by extension only
// for index 0.
const char* const kTypeNames[] = {"Mission Files (*.MSN)", "All Files (*.*)"};

// Folds ASCII capitals only; other bytes pass unchanged, whatever the locale.
char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Compares the last n characters, ignoring case: for "M1.MSN" and ".msn" it starts at index 6 - 4
// = 2. The length check must come first, or the unsigned subtraction would wrap for a name shorter
// than the suffix.
bool EndsWithFolded(const std::string& name, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (FoldCase(name[name.size() - n + i]) != FoldCase(suffix[i])) return false;
  }
  return true;
}

struct Entry {
  std::string name;
  bool folder;
};

// Where the chooser stands: a folder given relative to the current folder (or absolute), kept
// as its components so that ".." steps back instead of growing the path.
struct Location {
  bool absolute = false;
  int32_t up = 0;  // leading ".." components
  std::vector<std::string> parts;

  // Splits at either kind of slash and feeds each component to Enter, which resolves "." and "..".
  // For example, "a/../b\c" pushes a, pops it, then leaves b and c.
  static Location FromPath(const std::string& folder) {
    Location l;
    l.absolute = !folder.empty() && folder[0] == '/';
    std::string part;
    // Runs one step past the end, where a made-up '/' flushes the last component. Enter drops the
    // empty parts this makes after a trailing or doubled slash.
    for (size_t i = 0; i <= folder.size(); ++i) {
      const char c = i < folder.size() ? folder[i] : '/';
      if (c != '/' && c != '\\') {
        part.push_back(c);
        continue;
      }
      l.Enter(part);
      part.clear();
    }
    return l;
  }

  // A ".." removes the last part if there is one. Otherwise a relative location counts one more
  // level up, and an absolute one stays at its root. Since `up` grows only while `parts` is empty,
  // the leading ".." components come before the named ones: from "../x", two steps back give up =
  // 2 and no parts.
  void Enter(const std::string& part) {
    if (part.empty() || part == ".") return;
    if (part == "..") {
      if (!parts.empty()) {
        parts.pop_back();
      } else if (!absolute) {
        ++up;
      }
      return;
    }
    parts.push_back(part);
  }

  // The result ends in a slash in every case, so callers can append a name directly. The starting
  // folder itself comes out as "./", which TryOpen strips again from the path it hands back.
  std::string Path() const {
    std::string path = absolute ? "/" : "";
    for (int32_t i = 0; i < up; ++i) path += "../";
    for (const std::string& p : parts) path += p + "/";
    if (path.empty()) path = "./";
    return path;
  }

  // Text for the "Look in" box only, with backslashes between the parts of a relative location;
  // use Path for file access.
  std::string Shown() const {
    if (absolute) return Path();
    std::string shown = "Game folder";
    for (int32_t i = 0; i < up; ++i) shown += "\\..";
    for (const std::string& p : parts) shown += "\\" + p;
    return shown;
  }

  // The one place with no parent, where Load leaves out the ".." row.
  bool AtRoot() const { return absolute && parts.empty(); }
};

struct Chooser {
  DrawRect frame{};
  Location where;
  std::vector<Entry> entries;
  // An index into `entries`, or -1 for none. Load resets it, because an old index means nothing in
  // a new listing.
  int32_t selected = -1;
  int32_t top = 0;  // first row shown
  int32_t type = 0;
  // Made and freed by AskMissionFileToLoad; the other functions only use it.
  EditField* name = nullptr;
  int fontRegular = 0, fontBold = 0;
  uint64_t lastClickMs = 0;
  // The row of the previous click, or -1 when the next click cannot complete a double click.
  int32_t lastClickRow = -1;
  // Set only while TrackButton follows a press, so that DrawChooser shows the button down.
  bool pressedOpen = false, pressedCancel = false;

  DrawRect Title() const { return {frame.left + 3, frame.top + 3, frame.right - 3, frame.top + 21}; }
  DrawRect FolderBox() const { return {frame.left + 70, frame.top + 30, frame.right - 10, frame.top + 50}; }
  DrawRect List() const { return {frame.left + 10, frame.top + 58, frame.right - 10, frame.top + 218}; }
  DrawRect NameBox() const { return {frame.left + 96, frame.top + 228, frame.left + 324, frame.top + 248}; }
  DrawRect TypeBox() const { return {frame.left + 96, frame.top + 258, frame.left + 324, frame.top + 278}; }
  DrawRect OpenButton() const { return {frame.left + 334, frame.top + 227, frame.right - 10, frame.top + 249}; }
  DrawRect CancelButton() const { return {frame.left + 334, frame.top + 257, frame.right - 10, frame.top + 279}; }
  // Whole rows only: the list is 160 pixels high, less 2 for the edge at top and bottom, and 156 /
  // 16 gives 9.
  int32_t VisibleRows() const { return (List().bottom - List().top - 4) / kRowHeight; }
};

// The right and bottom edges are outside, so rectangles that share an edge never both claim a
// point.
bool Inside(const DrawRect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Rebuilds the rows from the current location and type. Two passes over one listing put folders
// ahead of files while keeping the listing's order within each group. Names starting with a dot
// are skipped, so the only ".." row is the one added here. The text in the name field is left
// alone.
void Load(Chooser& c) {
  c.entries.clear();
  std::vector<host::FolderEntry> listing;
  host::ListFolder(c.where.Path(), &listing);
  if (!c.where.AtRoot()) c.entries.push_back(Entry{"..", true});
  for (const auto& e : listing) {
    if (e.name.empty() || e.name[0] == '.') continue;
    if (e.isFolder) c.entries.push_back(Entry{e.name, true});
  }
  for (const auto& e : listing) {
    if (e.name.empty() || e.name[0] == '.' || e.isFolder) continue;
    if (c.type == 0 && !EndsWithFolded(e.name, ".msn")) continue;
    c.entries.push_back(Entry{e.name, false});
  }
  c.selected = -1;
  c.top = 0;
}

void DrawFolderGlyph(DrawContext& dc, int32_t x, int32_t y) {
  const RgbColour yellow{255, 255, 128}, brown{128, 128, 0};
  FillScreenRect(dc, DrawRect{x, y + 2, x + 6, y + 4}, brown);
  FillScreenRect(dc, DrawRect{x, y + 3, x + 14, y + 12}, brown);
  // Laid over the brown body one pixel in from each side, which leaves a brown outline.
  FillScreenRect(dc, DrawRect{x + 1, y + 4, x + 13, y + 11}, yellow);
}

void DrawPageGlyph(DrawContext& dc, int32_t x, int32_t y) {
  FillScreenRect(dc, DrawRect{x + 2, y, x + 12, y + 14}, classic::kDark);
  FillScreenRect(dc, DrawRect{x + 3, y + 1, x + 11, y + 13}, classic::kLight);
  for (int32_t line = 0; line < 4; ++line) {
    FillScreenRect(dc, DrawRect{x + 4, y + 3 + 2 * line, x + 10, y + 4 + 2 * line},
                   classic::kShadow);
  }
}

// Draws from `top` until the visible rows or the entries run out. Text is clipped to the area
// inside the sunken edge.
void DrawList(Chooser& c, DrawContext& dc) {
  const DrawRect list = c.List();
  FillScreenRect(dc, list, classic::kLight);
  classic::SunkenEdge(dc, list);
  const DrawRect inner{list.left + 2, list.top + 2, list.right - 2, list.bottom - 2};
  for (int32_t row = 0; row < c.VisibleRows(); ++row) {
    const int32_t i = c.top + row;
    if (i >= int32_t(c.entries.size())) break;
    const int32_t y = inner.top + row * kRowHeight;
    const Entry& e = c.entries[size_t(i)];
    if (e.folder) {
      DrawFolderGlyph(dc, inner.left + 2, y + 1);
    } else {
      DrawPageGlyph(dc, inner.left + 2, y + 1);
    }
    const bool chosen = i == c.selected;
    const int32_t textX = inner.left + 20;
    const int32_t textW = TextRunWidth(c.fontRegular, e.name.c_str(), e.name.size());
    if (chosen) {
      // The highlight is as wide as the name, not the row, and is cut at the inner edge for long
      // names.
      FillScreenRect(dc, DrawRect{textX - 1, y, std::min(textX + textW + 2, inner.right), y + kRowHeight},
                     classic::kHighlight);
    }
    DrawTextRun(dc, c.fontRegular, e.name.c_str(), e.name.size(), textX,
                y + (kRowHeight - FontCellHeight(c.fontRegular)) / 2, &inner, true,
                chosen ? classic::kLight : classic::kDark, classic::kLight);
  }
}

// Repaints the whole chooser from back to front, so callers only change the state and call this.
void DrawChooser(Chooser& c) {
  DrawContext dc(true);
  FillScreenRect(dc, c.frame, classic::kFace);
  classic::RaisedEdge(dc, c.frame);
  FillScreenRect(dc, c.Title(), classic::kHighlight);
  classic::Label(dc, c.fontBold, kTitle, c.Title().left + 4,
                 c.Title().top + (18 - FontCellHeight(c.fontBold)) / 2, c.Title(), classic::kLight);
  const int32_t labelDy = (20 - FontCellHeight(c.fontRegular)) / 2;
  classic::Label(dc, c.fontRegular, "Look in:", c.frame.left + 10, c.FolderBox().top + labelDy,
                 c.frame, classic::kDark);
  const DrawRect folder = c.FolderBox();
  FillScreenRect(dc, folder, classic::kLight);
  classic::SunkenEdge(dc, folder);
  DrawFolderGlyph(dc, folder.left + 4, folder.top + 4);
  const std::string shown = c.where.Shown();
  DrawTextRun(dc, c.fontRegular, shown.c_str(), shown.size(), folder.left + 22,
              folder.top + labelDy, &folder, true, classic::kDark, classic::kLight);
  DrawList(c, dc);
  classic::Label(dc, c.fontRegular, "File name:", c.frame.left + 10, c.NameBox().top + labelDy,
                 c.frame, classic::kDark);
  FillScreenRect(dc, c.NameBox(), classic::kLight);
  classic::SunkenEdge(dc, c.NameBox());
  classic::Label(dc, c.fontRegular, "Files of type:", c.frame.left + 10,
                 c.TypeBox().top + labelDy, c.frame, classic::kDark);
  const DrawRect type = c.TypeBox();
  FillScreenRect(dc, type, classic::kLight);
  classic::SunkenEdge(dc, type);
  DrawTextRun(dc, c.fontRegular, kTypeNames[c.type], std::strlen(kTypeNames[c.type]),
              type.left + 4, type.top + labelDy, &type, true, classic::kDark, classic::kLight);
  const DrawRect arrow{type.right - 18, type.top + 2, type.right - 2, type.bottom - 2};
  FillScreenRect(dc, arrow, classic::kFace);
  classic::RaisedEdge(dc, arrow);
  // The down arrow: each row starts one pixel further in on both sides, so it narrows by two
  // pixels a row.
  for (int32_t i = 0; i < 4; ++i) {
    dc.Span(arrow.top + 7 + i, arrow.left + 4 + i, arrow.right - 4 - i, SurfaceColour(classic::kDark));
  }
  classic::PushButton(dc, c.OpenButton(), "Open", c.pressedOpen, c.fontRegular);
  classic::PushButton(dc, c.CancelButton(), "Cancel", c.pressedCancel, c.fontRegular);
  dc.NoteChanged();
  // The name field comes last because filling its box above has painted over it.
  InvalidateEditField(c.name);
}

// Moves `top` no further than needed to show the row. With 9 visible rows and top 0, row 12 gives
// top 12 - 9 + 1 = 4, showing rows 4 to 12. The clamp keeps the last page full, and holds top at 0
// when everything fits.
void ScrollTo(Chooser& c, int32_t row) {
  if (row < c.top) c.top = row;
  if (row >= c.top + c.VisibleRows()) c.top = row - c.VisibleRows() + 1;
  c.top = std::clamp<int32_t>(c.top, 0, std::max<int32_t>(int32_t(c.entries.size()) - c.VisibleRows(), 0));
}

// An index outside the list is ignored. A file's name goes into the field, where TryOpen reads it;
// a folder leaves the field as it was. Focusing also selects the text, so typing replaces the
// name.
void Select(Chooser& c, int32_t row) {
  if (row < 0 || row >= int32_t(c.entries.size())) return;
  c.selected = row;
  ScrollTo(c, row);
  if (!c.entries[size_t(row)].folder) {
    SetEditText(c.name, c.entries[size_t(row)].name.c_str());
    FocusEditField(c.name);
  }
}

void EnterFolder(Chooser& c, const std::string& name) {
  // This must come before Load: `name` may refer to a string inside c.entries, which Load clears,
  // so it must not be used after that.
  c.where.Enter(name);
  Load(c);
  // Empties the field so that a name from the folder just left is not opened in this one.
  SetEditText(c.name, "");
  FocusEditField(c.name);
}

// Open: a folder named is entered; an existing file ends the chooser with its path.
bool TryOpen(Chooser& c, char* path, size_t pathSize) {
  char typed[256] = {};
  GetEditText(c.name, typed, sizeof typed);
  std::string name = typed;
  // What stands in the field wins; the selected folder counts only when the field is empty.
  if (name.empty() && c.selected >= 0 && c.entries[size_t(c.selected)].folder) {
    name = c.entries[size_t(c.selected)].name;
  }
  if (name.empty()) return false;
  const bool absolute = name[0] == '/';
  const std::string full = absolute ? name : c.where.Path() + name;
  if (host::IsFolder(full)) {
    // An absolute folder replaces the location, while a relative one is added to it.
    if (absolute) {
      c.where = Location::FromPath(name);
      Load(c);
      SetEditText(c.name, "");
    } else {
      EnterFolder(c, name);
    }
    DrawChooser(c);
    // False keeps the chooser open, now showing the folder entered.
    return false;
  }
  std::string chosen = full;
  // Turns "./m1.msn" into "m1.msn"; a path such as "missions/m1.msn" is unaffected.
  if (chosen.compare(0, 2, "./") == 0) chosen = chosen.substr(2);
  // A path that does not fit the caller's buffer with its NUL is refused, not cut short, and
  // `path` stays untouched.
  if (!host::PathExists(full) || chosen.size() + 1 > pathSize) {
    PlayBeep();
    return false;
  }
  std::memcpy(path, chosen.c_str(), chosen.size() + 1);
  return true;
}

// Gives an index into `entries`, or -1 on the edge or below the last entry. With top 4, a click 40
// pixels below the inner top gives 4 + 40 / 16 = 6.
int32_t RowAt(const Chooser& c, int32_t x, int32_t y) {
  const DrawRect list = c.List();
  if (!Inside(DrawRect{list.left + 2, list.top + 2, list.right - 2, list.bottom - 2}, x, y)) {
    return -1;
  }
  const int32_t row = c.top + (y - list.top - 2) / kRowHeight;
  return row < int32_t(c.entries.size()) ? row : -1;
}

// Tracks a press on a push button until the release; true when released over it.
bool TrackButton(Chooser& c, bool open) {
  const DrawRect r = open ? c.OpenButton() : c.CancelButton();
  // The press that led here landed on the button, so it starts out down.
  bool over = true;
  for (;;) {
    (open ? c.pressedOpen : c.pressedCancel) = over;
    DrawChooser(c);
    host::Event e;
    bool quitting = false;
    if (!classic::NextModalEvent(&e, &quitting)) {
      if (quitting) break;
      continue;
    }
    if (e.type == host::EventType::MouseMove) over = Inside(r, e.mouse.x, e.mouse.y);
    if (e.type == host::EventType::MouseUp && e.mouse.button == host::kMouseLeft) {
      // Tested again at the release point, since the last move seen may have been elsewhere.
      over = Inside(r, e.mouse.x, e.mouse.y);
      break;
    }
    if (e.type == host::EventType::CloseRequested) {
      HandleWindowEvent(e);
      // Closing the window must not also set off the button.
      over = false;
      break;
    }
  }
  c.pressedOpen = c.pressedCancel = false;
  DrawChooser(c);
  return over;
}

}  // namespace

// `path` works both ways: on entry it proposes a folder and name, on success it holds the chosen
// file. It is emptied once split, so every return of false after that leaves an empty string.
bool AskMissionFileToLoad(char* path, size_t pathSize) {
  if (path == nullptr || pathSize == 0) return false;
  char name[256] = {}, folder[512] = {};
  SplitFolderAndName(path, name, sizeof name, folder, sizeof folder);
  path[0] = '\0';

  Chooser c;
  int32_t w = 0, h = 0;
  GetScreenSize(&w, &h);
  // Centres the frame: on an 800 by 600 screen it starts at (188, 152). On a smaller screen the
  // top left corner stays visible.
  const int32_t left = std::max(0, (w - kWidth) / 2), top = std::max(0, (h - kHeight) / 2);
  c.frame = DrawRect{left, top, left + kWidth, top + kHeight};
  c.where = Location::FromPath(folder);
  c.fontRegular = classic::InterfaceFont(false);
  c.fontBold = classic::InterfaceFont(true);
  Load(c);

  // Must be read before the chooser's own field takes the focus, so that the focus can be given
  // back at the end.
  EditField* previousFocus = KeyboardFocusField();
  // Saved before anything of the chooser is drawn.
  auto under = std::make_unique<classic::SavedPixels>(c.frame);
  DrawPort* savedPort = gCurrentPort;
  // NewEditField takes coordinates of the current port, and the chooser's rectangles are screen
  // coordinates, so the screen port is set just for this call.
  SetDrawPort(&gScreenPort);
  const DrawRect nameBox = c.NameBox();
  // Two pixels inside the box, which keeps its sunken edge clear of the field. The field is
  // unlisted, so it stays out of the Tab list.
  c.name = NewEditField(nameBox.left + 2, nameBox.top + 2, nameBox.right - nameBox.left - 4,
                        nameBox.bottom - nameBox.top - 4, false, true);
  SetDrawPort(savedPort);
  SetEditFont(c.name, 2, 9, false);
  SetEditText(c.name, name);
  ShowEditField(c.name);
  DrawChooser(c);
  FocusEditField(c.name);

  bool chosen = false;
  bool done = false;
  // `done` alone means cancelled; `done` with `chosen` means TryOpen has filled in `path`.
  while (!done) {
    host::Event e;
    bool quitting = false;
    if (!classic::NextModalEvent(&e, &quitting)) {
      if (quitting) break;
      continue;
    }
    switch (e.type) {
      case host::EventType::KeyDown:
        // The dialog's own keys come before the field's.
        if (e.key.vk == host::kVkReturn) {
          done = chosen = TryOpen(c, path, pathSize);
        } else if (e.key.vk == host::kVkEscape) {
          done = true;
        } else if (e.key.vk == host::kVkUp || e.key.vk == host::kVkDown) {
          const int32_t step = e.key.vk == host::kVkUp ? -1 : 1;
          Select(c, std::clamp<int32_t>(c.selected + step, 0, int32_t(c.entries.size()) - 1));
          DrawChooser(c);
        } else {
          EditFieldsTakeEvent(e);
        }
        break;
      case host::EventType::MouseWheel:
        // Three rows per wheel step, with positive dy moving towards the start. The selection
        // stays put and may scroll out of view.
        c.top = std::clamp<int32_t>(c.top - 3 * e.mouse.dy, 0,
                                    std::max<int32_t>(int32_t(c.entries.size()) - c.VisibleRows(), 0));
        DrawChooser(c);
        break;
      case host::EventType::MouseDown: {
        if (e.mouse.button != host::kMouseLeft) break;
        const int32_t x = e.mouse.x, y = e.mouse.y;
        // The name field gets the press first, to place its caret; only a press it does not take
        // is tested against the chooser's parts.
        if (EditFieldsTakeEvent(e)) break;
        if (!Inside(c.frame, x, y)) {
          PlayBeep();  // the chooser must be answered first
          break;
        }
        if (Inside(c.OpenButton(), x, y)) {
          // Acts on release over the button. TryOpen may just enter a folder, and the loop then
          // goes on.
          if (TrackButton(c, true)) done = chosen = TryOpen(c, path, pathSize);
        } else if (Inside(c.CancelButton(), x, y)) {
          if (TrackButton(c, false)) done = true;
        } else if (Inside(c.TypeBox(), x, y)) {
          StringList types;
          for (const char* t : kTypeNames) types.Add(t);
          // The menu counts from 1 and uses 0 for no choice, hence the + 1 here and the - 1 below.
          types.Select(uint32_t(c.type + 1), 1);
          DrawPort* before = gCurrentPort;
          SetDrawPort(&gScreenPort);
          const uint32_t pick = ShowPopupMenu(&types, c.TypeBox().left, c.TypeBox().bottom);
          SetDrawPort(before);
          // Choosing the same type again skips the reload, which would lose the selection and
          // scroll position.
          if (pick != 0 && int32_t(pick - 1) != c.type) {
            c.type = int32_t(pick - 1);
            Load(c);
          }
          DrawChooser(c);
        } else {
          const int32_t row = RowAt(c, x, y);
          if (row >= 0) {
            // Both clicks must hit the same row: after one at 1000 ms, a second counts up to and
            // including 1500 ms.
            const bool twice = row == c.lastClickRow && e.timeMs - c.lastClickMs <= kDoubleClickMs;
            c.lastClickRow = row;
            c.lastClickMs = e.timeMs;
            Select(c, row);
            if (twice) {
              // Forgotten so that a quick third click starts a new pair, instead of opening
              // whatever the new folder lists at that row.
              c.lastClickRow = -1;
              if (c.entries[size_t(row)].folder) {
                EnterFolder(c, c.entries[size_t(row)].name);
              } else {
                // Select has just put this file's name into the field, which is where TryOpen
                // looks.
                done = chosen = TryOpen(c, path, pathSize);
              }
            }
            DrawChooser(c);
          }
        }
        break;
      }
      case host::EventType::CloseRequested:
        HandleWindowEvent(e);
        done = true;
        break;
      case host::EventType::Exposed:
        DrawChooser(c);
        break;
      default:
        // Mouse moves and releases come this way, which the field needs to follow a drag
        // selection.
        EditFieldsTakeEvent(e);
        break;
    }
  }
  // The chooser's field goes before the focus is handed back, so nothing is left pointing the
  // keyboard at it.
  DeleteEditField(c.name);
  under.reset();
  if (previousFocus != nullptr) {
    FocusEditField(previousFocus);
  } else {
    FocusMainWindow();
  }
  return chosen;
}
