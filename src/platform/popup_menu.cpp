// The popup menu: drawn by us over the shell in the classic desktop's look (light grey, a raised
// edge, the item under the cursor in white on navy), modal until an item is chosen or the menu
// is left; what it covered is put back afterwards.
#include <algorithm>
#include <vector>

#include "host/host.h"
#include "host/keys.h"
#include "platform/app_frame.h"
#include "platform/classic_look.h"
#include "platform/containers.h"
#include "platform/key_events.h"
#include "platform/text_fonts.h"
#include "platform/widgets.h"

namespace {

using classic::kDark;
using classic::kFace;
using classic::kGreyText;
using classic::kHighlight;
using classic::kLight;
using classic::kShadow;

constexpr int32_t kEdge = 3;        // border width
constexpr int32_t kCheckWidth = 16;  // room for the check mark left of the text
constexpr int32_t kRightRoom = 16;
constexpr int32_t kColumnGap = 6;    // between columns, the separator line in the middle

struct Item {
  uint32_t line;  // the line number reported
  bool enabled, checked;
  DrawRect rect;  // screen coordinates
};

struct Menu {
  std::vector<Item> items;
  std::vector<int32_t> columnX;  // separators, screen x
  DrawRect rect;
  int font = 0;
  int32_t itemHeight = 0;
  const StringList* list = nullptr;
};

// The columns as the menu shows them: a new column at a flagged line or at every 20th shown item
// after the first.
std::vector<std::vector<uint32_t>> ColumnsOf(const StringList* list) {
  std::vector<std::vector<uint32_t>> columns;
  int32_t shown = 0;
  for (uint32_t n = 1; n <= list->Count(); ++n) {
    if (!list->Flag2(n)) continue;
    const bool newColumn =
        columns.empty() || (shown > 0 && (list->Flag3(n) || shown % kPopupColumnItems == 0));
    if (newColumn) columns.emplace_back();
    columns.back().push_back(n);
    ++shown;
  }
  return columns;
}

Menu Layout(const StringList* list, int32_t x, int32_t y) {
  Menu menu;
  menu.list = list;
  menu.font = classic::InterfaceFont(false);
  const int32_t cell = std::max<int32_t>(FontCellHeight(menu.font), 12);
  menu.itemHeight = cell + 4;
  const auto columns = ColumnsOf(list);
  int32_t width = 0, tallest = 0;
  std::vector<int32_t> widths;
  for (const auto& column : columns) {
    int32_t w = 0;
    for (uint32_t n : column) {
      const char* text = list->Line(n);
      w = std::max(w, TextRunWidth(menu.font, text, std::char_traits<char>::length(text)));
    }
    w += kCheckWidth + kRightRoom;
    widths.push_back(w);
    width += w;
    tallest = std::max<int32_t>(tallest, int32_t(column.size()));
  }
  width += kColumnGap * int32_t(columns.size() > 0 ? columns.size() - 1 : 0);
  const int32_t boxW = width + 2 * kEdge, boxH = tallest * menu.itemHeight + 2 * kEdge;
  // The menu stays on the screen: moved left and up when it would run off.
  int32_t screenW = 0, screenH = 0;
  GetScreenSize(&screenW, &screenH);
  x = std::max(0, std::min(x, screenW - boxW));
  y = std::max(0, std::min(y, screenH - boxH));
  menu.rect = DrawRect{x, y, x + boxW, y + boxH};
  int32_t cx = x + kEdge;
  for (size_t c = 0; c < columns.size(); ++c) {
    if (c > 0) {
      menu.columnX.push_back(cx + kColumnGap / 2);
      cx += kColumnGap;
    }
    for (size_t i = 0; i < columns[c].size(); ++i) {
      const uint32_t n = columns[c][i];
      const int32_t top = y + kEdge + int32_t(i) * menu.itemHeight;
      menu.items.push_back(Item{n, list->Flag0(n) != 0, list->Flag1(n) != 0,
                                DrawRect{cx, top, cx + widths[c], top + menu.itemHeight}});
    }
    cx += widths[c];
  }
  return menu;
}

int32_t ItemAt(const Menu& menu, int32_t x, int32_t y) {
  for (size_t i = 0; i < menu.items.size(); ++i) {
    const DrawRect& r = menu.items[i].rect;
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return int32_t(i);
  }
  return -1;
}

bool Inside(const DrawRect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void DrawCheck(DrawContext& dc, int32_t x, int32_t y, RgbColour colour) {
  // A check mark of 7 x 7 pixels, three pixels thick.
  static const int32_t kMark[7][2] = {{0, 2}, {1, 3}, {2, 4}, {3, 3}, {4, 2}, {5, 1}, {6, 0}};
  for (const auto& p : kMark) {
    for (int32_t t = 0; t < 3; ++t) dc.Put(x + p[0], y + p[1] + t, SurfaceColour(colour));
  }
}

void DrawItem(DrawContext& dc, const Menu& menu, const Item& item, bool hot) {
  const bool lit = hot && item.enabled;
  FillScreenRect(dc, item.rect, lit ? kHighlight : kFace);
  const char* text = menu.list->Line(item.line);
  const size_t length = std::char_traits<char>::length(text);
  const int32_t cell = FontCellHeight(menu.font);
  const int32_t tx = item.rect.left + kCheckWidth;
  const int32_t ty = item.rect.top + (menu.itemHeight - cell) / 2;
  if (!item.enabled) {
    // Greyed text with its light shadow, as the classic desktop shows it.
    DrawTextRun(dc, menu.font, text, length, tx + 1, ty + 1, &item.rect, true, kLight,
                kFace);
    DrawTextRun(dc, menu.font, text, length, tx, ty, &item.rect, true, kGreyText, kFace);
  } else {
    DrawTextRun(dc, menu.font, text, length, tx, ty, &item.rect, true,
                lit ? kLight : kDark, kFace);
  }
  if (item.checked) {
    DrawCheck(dc, item.rect.left + 5, item.rect.top + menu.itemHeight / 2 - 4,
              lit ? kLight : (item.enabled ? kDark : kGreyText));
  }
}

void DrawMenu(const Menu& menu, int32_t hot) {
  DrawContext dc(true);
  const DrawRect& r = menu.rect;
  FillScreenRect(dc, r, kFace);
  classic::RaisedEdge(dc, r);
  for (int32_t x : menu.columnX) {
    StrokeScreenLine(dc, x - 1, r.top + kEdge, x - 1, r.bottom - kEdge, 0, 1, kShadow);
    StrokeScreenLine(dc, x, r.top + kEdge, x, r.bottom - kEdge, 0, 1, kLight);
  }
  for (size_t i = 0; i < menu.items.size(); ++i) {
    DrawItem(dc, menu, menu.items[i], int32_t(i) == hot);
  }
}

// The next enabled item from `from` in direction `step`, wrapping; -1 when none is enabled.
int32_t NextEnabled(const Menu& menu, int32_t from, int32_t step) {
  const int32_t n = int32_t(menu.items.size());
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t i = ((from + step * k) % n + n) % n;
    if (menu.items[size_t(i)].enabled) return i;
  }
  return -1;
}

}  // namespace

int32_t PopupMenuColumns(const StringList* list, int32_t* itemsPerColumn, int32_t maxColumns) {
  if (list == nullptr) return 0;
  const auto columns = ColumnsOf(list);
  for (int32_t i = 0; i < maxColumns && i < int32_t(columns.size()); ++i) {
    if (itemsPerColumn != nullptr) itemsPerColumn[i] = int32_t(columns[size_t(i)].size());
  }
  return int32_t(columns.size());
}

uint32_t ShowPopupMenu(const StringList* list, int32_t x, int32_t y) {
  if (list == nullptr) return 0;
  const PortPoint o = GetPortOrigin(gCurrentPort);
  const Menu menu = Layout(list, x + o.x, y + o.y);
  if (menu.items.empty()) return 0;
  classic::SavedPixels under(menu.rect);
  const MousePoint start = GetMousePosition();
  int32_t hot = ItemAt(menu, start.x, start.y);
  bool moved = false;
  bool pressedInside = false;
  uint32_t chosen = 0;
  bool done = false;
  DrawMenu(menu, hot);
  while (!done) {
    host::Event event;
    bool quitting = false;
    if (!classic::NextModalEvent(&event, &quitting)) {
      if (quitting) break;
      continue;
    }
    int32_t newHot = hot;
    switch (event.type) {
      case host::EventType::MouseMove:
        if (event.mouse.x != start.x || event.mouse.y != start.y) moved = true;
        newHot = ItemAt(menu, event.mouse.x, event.mouse.y);
        break;
      case host::EventType::MouseDown:
        if (event.mouse.button != host::kMouseLeft) break;
        if (!Inside(menu.rect, event.mouse.x, event.mouse.y)) {
          done = true;  // a click outside leaves the menu; the click is spent
          break;
        }
        pressedInside = true;
        newHot = ItemAt(menu, event.mouse.x, event.mouse.y);
        break;
      case host::EventType::MouseUp: {
        if (event.mouse.button != host::kMouseLeft) break;
        const int32_t at = ItemAt(menu, event.mouse.x, event.mouse.y);
        // The release of the press that opened the menu chooses only after the mouse moved.
        if (at >= 0 && (moved || pressedInside) && menu.items[size_t(at)].enabled) {
          chosen = menu.items[size_t(at)].line;
          done = true;
        }
        break;
      }
      case host::EventType::KeyDown:
        switch (event.key.vk) {
          case host::kVkEscape:
            done = true;
            break;
          case host::kVkUp:
            newHot = NextEnabled(menu, hot < 0 ? 0 : hot, -1);
            break;
          case host::kVkDown:
            newHot = NextEnabled(menu, hot < 0 ? -1 : hot, 1);
            break;
          case host::kVkReturn:
            if (hot >= 0 && menu.items[size_t(hot)].enabled) {
              chosen = menu.items[size_t(hot)].line;
              done = true;
            }
            break;
          default:
            break;
        }
        break;
      case host::EventType::FocusLost:
      case host::EventType::CloseRequested:
        HandleWindowEvent(event);
        done = true;
        break;
      default:
        break;
    }
    if (!done && newHot != hot) {
      hot = newHot;
      DrawMenu(menu, hot);
    }
  }
  return chosen;
}
