/*
 * Shows the selected unit's route as a scrolling list and edits it. BuildRows flattens the unit's
 * waypoints and commands into rows, VisibleRows cuts out the part that starts at the scroll
 * position, and DrawRows paints it. Clicks and buttons change the shared selection or the mission
 * document and then rebuild the rows, so a row number holds only until the next BuildRows. Idle
 * compares the shared selection with the seen values and, on a difference, refreshes rows, scroll
 * position, command panel, buttons and menu in that order. SetUp must succeed before the tab
 * opens, and TearDown undoes it.
 */
#include "editor/editor_unit_tab.h"

#include <cstdio>
#include <cstring>

#include "editor/command_panel.h"
#include "editor/editor_geometry.h"
#include "editor/editor_map.h"
#include "editor/editor_tabs.h"
#include "editor/mission_document.h"
#include "editor/mission_units.h"
#include "platform/containers.h"
#include "platform/key_events.h"
#include "platform/text_fonts.h"
#include "platform/widgets.h"

namespace {

constexpr uint32_t kUnitPanel = 1187;
constexpr uint32_t kUnitHeader = 1286;
constexpr int32_t kPanelTop = 223;
// Line k of the add-command menu stands for type k + kFirstOrderType - 1. SetUp fills the menu by
// this rule, PrepareCommandMenu sets flags by it and HandleControl decodes a choice with it, so
// the three must change together.
constexpr uint32_t kFirstOrderType = kCommandTakeoff;

// The constructor hands the three pictures to NewPictureButton in the order normal, pressed, 0,
// dimmed.
struct UnitControl {
  uint32_t id;
  int32_t x, y;
  uint8_t kind;
  uint32_t normal, pressed, dimmed;
};
const UnitControl kUnitControls[] = {
    {kUnitAddCommandButton, 164, 91, kButtonKindPopupMenu, 1265, 1263, 1264},
    {kUnitDeleteButton, 164, 127, kButtonKindPush, 1274, 1272, 1273},
    {kUnitScrollUpButton, 11, 91, kButtonKindPush, 1271, 1269, 1270},
    {kUnitScrollDownButton, 11, 203, kButtonKindPush, 1268, 1266, 1267},
    {kUnitMoveUpButton, 164, 148, kButtonKindPush, 1280, 1278, 1279},
    {kUnitMoveDownButton, 164, 169, kButtonKindPush, 1277, 1275, 1276},
};

// Slots count from 1 and are 16 pixels high, each starting where the one above ends: slot 1 spans
// y 107 to 123 and slot 6 spans 187 to 203.
DrawRect SlotRect(int32_t n) { return DrawRect{12, 107 + 16 * (n - 1), 159, 123 + 16 * (n - 1)}; }

uint32_t FirstType(const MissionWaypoint* waypoint) { return GetCommandType(FirstCommand(waypoint)); }
bool StartsWithLand(const MissionWaypoint* waypoint) { return FirstType(waypoint) == kCommandLand; }
// A waypoint that starts with a landing has no row of its own: its first row is its command.
int32_t FirstRowCommand(const MissionWaypoint* waypoint) { return StartsWithLand(waypoint) ? 1 : 0; }

// Accepts null, so callers can pass the result of FindScreenControl unchecked. Turning a button
// off first puts it back to its normal state, so that it is not disabled while in another one.
void SetButtonOn(PictureButton* button, bool on) {
  if (button == nullptr) return;
  if (on) {
    EnableButton(button);
    UndimButton(button);
  } else {
    SetButtonState(button, kButtonNormal);
    DisableButton(button);
    DimButton(button);
  }
}

void RedrawMap() {
  if (EditorMapScreen* map = GetEditorMap()) map->needsRedraw = 1;
}

}  // namespace

// The type is the index into the table, which begins with an entry for type 0: type 1 gives 1295
// and type 10 gives 1313. Types above kCommandTypeCount give kNoPanelPicture, as do those whose
// entry says so. A new command type needs its entry at its own index.
uint32_t CommandPanelPicture(uint32_t type) {
  static const uint32_t kPictures[kCommandTypeCount + 1] = {
      kNoPanelPicture, 1295, 1296, 1299, 1297, 1298, 1294, kNoPanelPicture, kNoPanelPicture,
      kNoPanelPicture, 1313, 1300, 1304, 1307, 1305, 1293, 1288, 1308, 1314, 1302, 1301, 1315,
      1306, 1310, 1312, 1309, 1311};
  return type <= kCommandTypeCount ? kPictures[type] : kNoPanelPicture;
}

EditorUnitTabScreen::EditorUnitTabScreen() : EditorTabScreen(kTabUnit) {
  // Idle is where the tab notices a changed selection and a mouse press, so it has to be called
  // regularly.
  wantsIdle = 1;
  for (const UnitControl& c : kUnitControls) {
    AddScreenControl(NewPictureButton(c.id, c.x, c.y, c.kind, c.normal, c.pressed, 0, c.dimmed));
  }
  RegisterScreenControls();
}

EditorUnitTabScreen::~EditorUnitTabScreen() { TearDown(); }

// Returns false when the tab is already set up or when the panel popups cannot be built. In the
// second case isSetUp stays 0, so the next Open tries again.
bool EditorUnitTabScreen::SetUp() {
  if (isSetUp) return false;
  if (!BuildCommandPanelPopups()) return false;
  commandMenu = new StringList;
  for (uint32_t type = kFirstOrderType; type <= kCommandTypeCount; ++type) {
    commandMenu->Add(CommandTypeName(type));
  }
  SetButtonPopupMenu(FindScreenControl(kUnitAddCommandButton), commandMenu);
  currentPanel = nullptr;
  panelPicture = kNoPanelPicture;
  seenUnit = nullptr;
  seenWaypoint = nullptr;
  seenCommand = nullptr;
  seenLevel = -1;
  scrollWaypoint = 0;
  // The list starts on command 1 of waypoint 0, the row that stands for the unit itself.
  scrollCommand = 1;
  rows.clear();
  isSetUp = 1;
  return true;
}

// The order matters: the button lets go of the menu before the menu is deleted, and an open
// command panel is closed before the popups are freed. The pointers are nulled, so a later call
// finds nothing to close or delete.
void EditorUnitTabScreen::TearDown() {
  SetButtonPopupMenu(FindScreenControl(kUnitAddCommandButton), nullptr);
  if (currentPanel != nullptr && currentPanel->IsScreenOpen()) currentPanel->Close();
  FreeCommandPanelPopups();
  delete commandMenu;
  commandMenu = nullptr;
  rows.clear();
  currentPanel = nullptr;
  isSetUp = 0;
}

void EditorUnitTabScreen::Open() {
  if (!isSetUp && !SetUp()) return;
  SetButtonAutoRepeat(FindScreenControl(kUnitScrollUpButton));
  SetButtonAutoRepeat(FindScreenControl(kUnitScrollDownButton));
  ScreenBase::Open();
  PreloadPicture(kUnitPanel);
  // The panel that was current when the tab closed comes back first; the Idle call below replaces
  // it if the selection now wants another.
  if (currentPanel != nullptr) currentPanel->Open();
  // The selection may have changed while the tab was closed.
  seenLevel = -1;
  Idle();
  Redraw();
}

void EditorUnitTabScreen::Close() {
  ClearButtonAutoRepeat(FindScreenControl(kUnitScrollUpButton));
  ClearButtonAutoRepeat(FindScreenControl(kUnitScrollDownButton));
  // The panel is closed but currentPanel is kept, so that Open can bring it back.
  if (currentPanel != nullptr) currentPanel->Close();
  ScreenBase::Close();
}

// ---------------------------------------------------------------------------------------------
// Rows

void EditorUnitTabScreen::BuildRows() {
  // These stay at waypoint 0 and no command when the selection is not found in the route.
  selectedRowWaypoint = 0;
  selectedRowCommand = 0;
  // A different unit starts again at the top of its route, while the same unit keeps its scroll
  // position through edits.
  if (gSelectedUnit != seenUnit) {
    scrollWaypoint = 0;
    scrollCommand = 1;
    seenUnit = gSelectedUnit;
  }
  rows.clear();
  const MissionUnit* unit = gSelectedUnit;
  if (unit == nullptr || unit->waypoints.empty()) return;
  const int32_t count = int32_t(unit->waypoints.size());
  for (int32_t i = 0; i < count; ++i) {
    MissionWaypoint* waypoint = unit->waypoints[size_t(i)].get();
    if (!StartsWithLand(waypoint)) rows.push_back(UnitTabRow{waypoint, nullptr, i, 0});
    if (waypoint == gSelectedWaypoint) selectedRowWaypoint = i;
    const int32_t commands = CommandCount(waypoint);
    for (int32_t j = 1; j <= commands; ++j) {
      MissionCommand* command = GetWaypointCommand(waypoint, j);
      rows.push_back(UnitTabRow{waypoint, command, i, j});
      // A command counts as the selected row at command level only. With a unit or waypoint
      // selected, selectedRowCommand stays 0 even if gSelectedCommand points to a command.
      if (command == gSelectedCommand && gSelectionLevel == kSelectCommand) selectedRowCommand = j;
    }
    // Edits can shorten the route under the scroll position. With the top at command 3 of a
    // waypoint that now has two commands, the top moves to command 2.
    if (scrollWaypoint == i && scrollCommand > commands) scrollCommand = commands;
  }
  // The top waypoint itself is gone, so the top goes to the last command of the last waypoint.
  // This comes before the lookup below, which needs an index within the route.
  if (scrollWaypoint > count - 1) {
    scrollWaypoint = count - 1;
    scrollCommand = CommandCount(unit->waypoints.back().get());
  }
  // A top on a waypoint without a row of its own stands on its first command.
  const MissionWaypoint* top = GetUnitWaypoint(unit, scrollWaypoint);
  if (scrollCommand < FirstRowCommand(top)) scrollCommand = FirstRowCommand(top);
  // The first command of the first waypoint stands for the whole unit, so selecting its row
  // becomes a unit selection. The next BuildRows then leaves selectedRowCommand at 0, which is why
  // DrawRows highlights this row on command 0.
  if (selectedRowWaypoint == 0 && selectedRowCommand == 1) gSelectionLevel = kSelectUnit;
}

// Finds the first row at or after the given pair, relying on the waypoint and command order that
// BuildRows gives. With rows (1,0), (2,1) and (2,2), where waypoint 2 starts with a landing,
// asking for (2,0) gives row (2,1). The result is -1 when the pair lies beyond the last row or the
// list is empty.
int32_t EditorUnitTabScreen::RowPosition(int32_t waypoint, int32_t command) const {
  for (size_t n = 0; n < rows.size(); ++n) {
    const UnitTabRow& r = rows[n];
    if (r.waypointIndex > waypoint || (r.waypointIndex == waypoint && r.commandIndex >= command)) {
      return int32_t(n);
    }
  }
  return -1;
}

// The pointers lead into rows, so they hold only until BuildRows clears it.
std::vector<const UnitTabRow*> EditorUnitTabScreen::VisibleRows() const {
  std::vector<const UnitTabRow*> shown;
  const int32_t top = RowPosition(scrollWaypoint, scrollCommand);
  if (top < 0) return shown;
  for (size_t n = size_t(top); n < rows.size() && shown.size() < size_t(kUnitTabRows); ++n) {
    shown.push_back(&rows[n]);
  }
  return shown;
}

// Depth shows as leading spaces: one for the unit's first command, three for waypoints and
// landings, six for other commands. Waypoint numbers count from 0, and text that does not fit in
// size is cut.
void EditorUnitTabScreen::RowText(const UnitTabRow& row, char* out, size_t size) {
  if (row.command == nullptr) {
    std::snprintf(out, size, "   Goto Waypoint %d", row.waypointIndex);
  } else if (row.waypointIndex == 0 && row.commandIndex == 1) {
    std::snprintf(out, size, " %s", CommandTypeName(row.command->type));
  } else if (row.command->type == kCommandLand) {
    std::snprintf(out, size, "   %s", CommandTypeName(row.command->type));
  } else {
    std::snprintf(out, size, "      %s", CommandTypeName(row.command->type));
  }
}

void EditorUnitTabScreen::DrawRows() {
  const std::vector<const UnitTabRow*> shown = VisibleRows();
  const int32_t w = selectedRowWaypoint, c = selectedRowCommand;
  const int32_t level = gSelectionLevel;
  // A landing that heads its waypoint speaks for all of it, so selecting the landing marks the
  // waypoint's other commands as related.
  const bool landSelected = StartsWithLand(gSelectedWaypoint) &&
                            GetCommandType(gSelectedCommand) == kCommandLand;
  char text[80];
  for (int32_t n = 1; n <= kUnitTabRows; ++n) {
    const DrawRect slot = SlotRect(n);
    if (size_t(n) > shown.size()) {
      PaintRect(slot, gColourWhite);
      continue;
    }
    const UnitTabRow& row = *shown[size_t(n) - 1];
    const int32_t i = row.waypointIndex, j = row.commandIndex;
    // The selected row is highlighted, white on black; rows that belong to the selection are
    // related, grey on black. With waypoint 1 selected, w is 1 and c is 0: row (1,0) is
    // highlighted, an ordinary command at (1,1) is related, and row (2,0) stays black on white.
    bool highlighted = false, related = false;
    if (row.command == nullptr) {
      highlighted = i == w && c == 0;
      related = level == kSelectUnit;
    } else if (i == 0 && j == 1) {
      highlighted = w == 0 && c == 0;
    } else if (row.command->type == kCommandLand) {
      // A landing can be the only row its waypoint has, so a waypoint selection highlights it too.
      highlighted = (i == w && j == c) || (level == kSelectWaypoint && i == w);
      related = level == kSelectUnit;
    } else {
      highlighted = i == w && j == c;
      related = level == kSelectUnit || (level == kSelectWaypoint && i == w) ||
                (i == w && landSelected);
    }
    RgbColour back = gColourWhite, ink = gColourBlack;
    if (highlighted) {
      back = gColourBlack;
      ink = gColourWhite;
    } else if (related) {
      back = gColourBlack;
      ink = gColourGrey;
    }
    PaintRect(slot, back);
    RowText(row, text, sizeof text);
    // A long command name ("Start Targetting Vehicles" under its indent) takes the narrow face
    // rather than run out of its row.
    SetTextClipRect(slot.left, slot.top, slot.right, slot.bottom);
    DrawTextFitted(text, slot.left + 1, slot.top + 1, slot.right - slot.left - 2, true, ink, back);
    ClearTextClipRect();
  }
}

// ---------------------------------------------------------------------------------------------
// Scrolling and moving

bool EditorUnitTabScreen::CanScrollUp() const {
  // A position above 0 guarantees a row before the top, which ScrollUp reads by index.
  return gSelectedUnit != nullptr && !rows.empty() &&
         RowPosition(scrollWaypoint, scrollCommand) > 0;
}

// Scrolling ends once the last row sits in slot 6: with 8 rows, top 1 may still scroll since 1 + 6
// < 8, but top 2 may not. This also guarantees the row after the top, which ScrollDown reads.
bool EditorUnitTabScreen::CanScrollDown() const {
  const int32_t top = RowPosition(scrollWaypoint, scrollCommand);
  return gSelectedUnit != nullptr && top >= 0 && size_t(top) + kUnitTabRows < rows.size();
}

// The scroll position is kept as a waypoint and command pair, not as a row number, so it can
// outlive a rebuild. A step copies the pair of the neighbouring row and so passes over waypoints
// without a row of their own.
void EditorUnitTabScreen::ScrollUp() {
  if (!CanScrollUp()) return;
  const UnitTabRow& previous = rows[size_t(RowPosition(scrollWaypoint, scrollCommand)) - 1];
  scrollWaypoint = previous.waypointIndex;
  scrollCommand = previous.commandIndex;
}

void EditorUnitTabScreen::ScrollDown() {
  if (!CanScrollDown()) return;
  const UnitTabRow& next = rows[size_t(RowPosition(scrollWaypoint, scrollCommand)) + 1];
  scrollWaypoint = next.waypointIndex;
  scrollCommand = next.commandIndex;
}

// Scrolls no further than needed. With the selection at position 9 and the top at 2, 9 is not
// below 2 + 6, so the top goes to 3 and then 4, where the selection is in the last slot. Scrolling
// up stops with it in slot 1.
void EditorUnitTabScreen::KeepSelectionVisible() {
  const int32_t selected = RowPosition(selectedRowWaypoint, selectedRowCommand);
  if (selected < 0) return;
  while (CanScrollDown() && selected >= RowPosition(scrollWaypoint, scrollCommand) + kUnitTabRows) {
    ScrollDown();
  }
  while (CanScrollUp() && selected < RowPosition(scrollWaypoint, scrollCommand)) ScrollUp();
}

// Bomb Waypoint and Land stay where they are, and command 2 cannot pass one that heads the
// waypoint. In waypoint 0 command 1 has to remain first, so moving up begins with command 3; in
// later waypoints command 1 may go up into the waypoint before.
bool EditorUnitTabScreen::CanMoveUp() const {
  const MissionUnit* unit = gSelectedUnit;
  if (unit == nullptr || gSelectedWaypoint == nullptr || gSelectedCommand == nullptr) return false;
  const int32_t c = selectedRowCommand;
  if (c <= 0) return false;
  const uint32_t type = gSelectedCommand->type;
  if (type == kCommandBombWaypoint || type == kCommandLand) return false;
  const uint32_t first = FirstType(gSelectedWaypoint);
  if (c == 2 && (first == kCommandLand || first == kCommandBombWaypoint)) return false;
  return selectedRowWaypoint != 0 || c > 2;
}

// The last command of a waypoint goes down into the next one, unless that starts with Bomb
// Waypoint or Land, which keep the head of their waypoint. After the last command of the last
// waypoint there is nowhere to go.
bool EditorUnitTabScreen::CanMoveDown() const {
  const MissionUnit* unit = gSelectedUnit;
  if (unit == nullptr || gSelectedWaypoint == nullptr || gSelectedCommand == nullptr) return false;
  const int32_t w = selectedRowWaypoint, c = selectedRowCommand;
  if (c <= 0 || (w == 0 && c == 1)) return false;
  const uint32_t type = gSelectedCommand->type;
  if (type == kCommandBombWaypoint || type == kCommandLand) return false;
  const bool last = c == CommandCount(gSelectedWaypoint);
  const bool lastWaypoint = w == int32_t(unit->waypoints.size()) - 1;
  if (last && !lastWaypoint) {
    const uint32_t next = FirstType(GetUnitWaypoint(unit, w + 1));
    if (next == kCommandBombWaypoint || next == kCommandLand) return false;
  }
  return !lastWaypoint || !last;
}

void EditorUnitTabScreen::UpdateButtons() {
  const MissionUnit* unit = gSelectedUnit;
  if (unit == nullptr || gSelectedWaypoint == nullptr) {
    for (uint32_t id : {kUnitAddCommandButton, kUnitDeleteButton, kUnitMoveUpButton, kUnitMoveDownButton}) {
      SetButtonOn(FindScreenControl(id), false);
    }
  } else {
    SetButtonOn(FindScreenControl(kUnitAddCommandButton), unit->kind != kKindPlayer);
    SetButtonOn(FindScreenControl(kUnitMoveUpButton), CanMoveUp());
    SetButtonOn(FindScreenControl(kUnitMoveDownButton), CanMoveDown());
    // Only a selected unit can refuse deletion; at waypoint or command level the button stays on.
    SetButtonOn(FindScreenControl(kUnitDeleteButton),
                !(gSelectionLevel == kSelectUnit && !IsUnitDeletable(unit)));
  }
  SetButtonOn(FindScreenControl(kUnitScrollUpButton), CanScrollUp());
  SetButtonOn(FindScreenControl(kUnitScrollDownButton), CanScrollDown());
  // Idle repaints the tab when it finds this flag, so callers need not call Redraw themselves.
  needsRedraw = 1;
}

void EditorUnitTabScreen::PrepareCommandMenu() {
  const MissionUnit* unit = gSelectedUnit;
  if (commandMenu == nullptr || unit == nullptr) return;
  const bool air = unit->category == kCategoryAirplane;
  const bool flying = air || unit->category == kCategoryHelicopter;
  const bool column = unit->category == kCategoryColumn;
  const bool landing = StartsWithLand(gSelectedWaypoint);
  auto line = [&](uint32_t type, bool shown, bool enabled) {
    commandMenu->SetFlag2(type - kFirstOrderType + 1, shown ? 1 : 0);
    commandMenu->SetFlag0(type - kFirstOrderType + 1, enabled ? 1 : 0);
  };
  line(kCommandTakeoff, flying && !landing,
       !IsAirborneStart(unit) && !UnitHasCommand(unit, kCommandTakeoff));
  line(kCommandLand, flying && !landing, !UnitHasCommand(unit, kCommandLand));
  line(kCommandSetAltitude, flying && !landing, true);
  line(kCommandSetSpeed, (flying || column) && !landing, true);
  line(kCommandSetHeading, (flying || column) && !landing, true);
  // Enabled only with the waypoint itself selected and not yet headed by this command.
  line(kCommandBombWaypoint, air && !landing,
       gSelectionLevel == kSelectWaypoint && FirstType(gSelectedWaypoint) != kCommandBombWaypoint);
  for (uint32_t type : {kCommandSetAggressiveness, kCommandStartTargettingVehicles,
                        kCommandStopTargettingVehicles, kCommandStartTargettingAa,
                        kCommandStopTargettingAa}) {
    line(type, air && !landing, true);
  }
  line(kCommandShellWaypoint, column, true);
  for (uint32_t type : {kCommandExplode, kCommandSetTimer, kCommandMissionSuccessful,
                        kCommandMissionFailed, kCommandWaitNear}) {
    line(type, true, true);
  }
}

void EditorUnitTabScreen::ShowSelectedCommandPanel() {
  // The panel follows the command, and its type too: a command made where a deleted one stood
  // is another command even at the same address.
  const int32_t slot = GetCommandPanel(gSelectedCommand);
  // Slot 0 means the command has no panel, and wanted is then null.
  auto* wanted = slot != 0 ? dynamic_cast<CommandPanel*>(GetScreen(slot)) : nullptr;
  if (gSelectedCommand != seenCommand || wanted != currentPanel) {
    if (currentPanel != nullptr && currentPanel->IsScreenOpen()) currentPanel->Close();
    // The old panel lets go of its command, which may be deleted while the panel is out of use.
    if (auto* shown = dynamic_cast<CommandPanel*>(currentPanel)) shown->command = nullptr;
    currentPanel = wanted;
    if (wanted != nullptr) {
      // The command is set before LoadCommand, which fills the panel from it, and the filled panel
      // is opened last.
      wanted->command = gSelectedCommand;
      wanted->LoadCommand();
      if (IsScreenOpen()) wanted->Open();
    }
  }
  panelPicture = gSelectionLevel == kSelectWaypoint ? kWaypointPanelPicture
                                                   : CommandPanelPicture(GetCommandType(gSelectedCommand));
}

void EditorUnitTabScreen::ClickRow(int32_t n) {
  const std::vector<const UnitTabRow*> shown = VisibleRows();
  if (n < 1 || size_t(n) > shown.size()) return;
  // This is a copy because selecting can run Idle again, and its BuildRows clears the rows that
  // shown points into.
  const UnitTabRow row = *shown[size_t(n) - 1];
  SelectWaypoint(row.waypoint);
  gSelectionLevel = kSelectWaypoint;
  if (row.command != nullptr) {
    SelectCommand(row.command);
    gSelectionLevel = kSelectCommand;
  } else {
    SelectCommand(nullptr);
  }
  BuildRows();
  RedrawMap();
}

// ---------------------------------------------------------------------------------------------
// Screen operations

void EditorUnitTabScreen::HandleControl(uint32_t id) {
  MissionDocument* doc = gEditorMission;
  MissionUnit* unit = gSelectedUnit;
  if (doc == nullptr) return;
  switch (id) {
    case kUnitAddCommandButton: {
      const uint32_t k = GetButtonMenuChoice(FindScreenControl(id));
      // No choice and lines outside the menu are turned away before k becomes a type.
      if (k < 1 || k > kCommandTypeCount - kFirstOrderType + 1 || unit == nullptr ||
          gSelectedWaypoint == nullptr) {
        return;
      }
      const uint32_t type = k + kFirstOrderType - 1;
      if (type == kCommandLand) {
        uint32_t base = 0;
        // Base 1 is the carrier; the lowest base number with status 0 is taken.
        for (uint32_t b = 1; b <= 8 && base == 0; ++b) {
          if (LandingStatus(*doc, unit->kind, b, unit) == 0) base = b;
        }
        const MissionUnit* carrier = FindMissionUnit(*doc, kCategoryCarrier, -1, -1);
        // No usable base, or the carrier without its unit: there is nowhere to land.
        if (base == 0 || (base == 1 && carrier == nullptr)) {
          PlayWaveResource(kBeepSound);
          return;
        }
        const MapPoint at = base == 1 ? GetUnitPosition(carrier) : PlaceMapPoint(base);
        MissionWaypoint* waypoint = InsertWaypoint(unit, at.x, at.y, -1);
        if (waypoint == nullptr) {
          PlayWaveResource(kBeepSound);
          return;
        }
        // The landing becomes command 1 of the waypoint just made for it, which is where
        // StartsWithLand looks.
        AddCommand(*doc, waypoint, kCommandLand, 1);
      } else {
        // A new command goes after the selected one: with command 3 selected the index is 4, and
        // with a later waypoint selected it is 1. For the unit or waypoint 0 it is 2, which keeps
        // the unit's first command in front.
        const int32_t index = selectedRowWaypoint == 0 && selectedRowCommand == 0
                                  ? 2
                                  : selectedRowCommand + 1;
        AddCommand(*doc, gSelectedWaypoint, type, index);
      }
      SetMissionModified(*doc, true);
      RedrawMap();
      BuildRows();
      KeepSelectionVisible();
      UpdateButtons();
      return;
    }
    case kUnitDeleteButton:
      // The selection level alone decides what goes. The local unit is not used after the
      // deletion; BuildRows reads gSelectedUnit afresh.
      if (gSelectionLevel == kSelectUnit) {
        if (unit == nullptr || !IsUnitDeletable(unit)) return;
        DeleteSelectedUnit(*doc);
      } else if (gSelectionLevel == kSelectWaypoint) {
        DeleteSelectedWaypoint(*doc);
      } else if (gSelectionLevel == kSelectCommand) {
        DeleteSelectedCommand(*doc);
      } else {
        return;
      }
      SetMissionModified(*doc, true);
      BuildRows();
      UpdateButtons();
      RedrawMap();
      UpdateAddUnitTools();
      return;
    case kUnitScrollUpButton:
      ScrollUp();
      UpdateButtons();
      return;
    case kUnitScrollDownButton:
      ScrollDown();
      UpdateButtons();
      return;
    case kUnitMoveUpButton:
    case kUnitMoveDownButton: {
      // The conditions are tested again here, since the move relies on them and not on the look of
      // the button.
      if (id == kUnitMoveUpButton ? !CanMoveUp() : !CanMoveDown()) return;
      const int32_t w = selectedRowWaypoint;
      if (id == kUnitMoveUpButton) {
        MoveCommandUp(gSelectedWaypoint, selectedRowCommand, GetUnitWaypoint(unit, w - 1));
      } else {
        MoveCommandDown(gSelectedWaypoint, selectedRowCommand,
                        size_t(w + 1) < unit->waypoints.size() ? GetUnitWaypoint(unit, w + 1) : nullptr);
      }
      SetMissionModified(*doc, true);
      BuildRows();
      KeepSelectionVisible();
      UpdateButtons();
      RedrawMap();
      return;
    }
    default:
      return;
  }
}

void EditorUnitTabScreen::Idle() {
  ScreenBase::Idle();
  // Rows are rebuilt first, because the scrolling, buttons and menu read them or the level that
  // BuildRows may change.
  if (gSelectedUnit != seenUnit || gSelectedWaypoint != seenWaypoint ||
      gSelectedCommand != seenCommand || gSelectionLevel != seenLevel) {
    gColumnPhotoSlot = 1;
    BuildRows();
    KeepSelectionVisible();
    ShowSelectedCommandPanel();
    UpdateButtons();
    PrepareCommandMenu();
    // The seen values are stored last: ShowSelectedCommandPanel compares gSelectedCommand with
    // seenCommand, and for two commands that share a panel this pointer is the only difference.
    seenUnit = gSelectedUnit;
    seenWaypoint = gSelectedWaypoint;
    seenCommand = gSelectedCommand;
    seenLevel = gSelectionLevel;
  }
  if (IsScreenOpen() && !mouseHeld && IsMouseButtonDown()) {
    // Noted first: the row's selection runs this pass again through the frame.
    mouseHeld = 1;
    const MousePoint p = GetMousePosition();
    for (int32_t n = 1; n <= kUnitTabRows; ++n) {
      if (IsPointInRect(p.x, p.y, DrawRect{6, 107 + 16 * (n - 1), 153, 123 + 16 * (n - 1)})) {
        ClickRow(n);
        break;
      }
    }
  }
  if (needsRedraw) Redraw();
}

// Compares the unit with what was last recorded and records the new values. It does not return at
// the first difference, so all five values are current afterwards.
bool EditorUnitTabScreen::HeaderChanged() {
  const MissionUnit* unit = gSelectedUnit;
  if (unit == nullptr) return true;
  bool changed = false;
  if (shownSide != unit->side) changed = true;
  shownSide = unit->side;
  if (shownIcon != unit->icon) changed = true;
  shownIcon = unit->icon;
  // The stored copy is cut to 39 characters, so only that many are compared; a longer name would
  // otherwise count as changed on every call.
  if (std::strncmp(shownKindName, KindLongName(unit->kind), sizeof shownKindName - 1) != 0) changed = true;
  std::snprintf(shownKindName, sizeof shownKindName, "%s", KindLongName(unit->kind));
  if (std::strncmp(shownArmament, unit->text, sizeof shownArmament - 1) != 0) changed = true;
  std::snprintf(shownArmament, sizeof shownArmament, "%s", unit->text);
  // Categories above kCategoryAaa have no number in the header, and -1 stands for that.
  const int32_t number = unit->category <= kCategoryAaa ? unit->number : -1;
  if (shownNumber != number) changed = true;
  shownNumber = number;
  return changed;
}

void EditorUnitTabScreen::DrawHeader() {
  DrawPicture(kUnitHeader, 0, 26);
  MissionUnit* unit = gSelectedUnit;
  if (unit == nullptr) return;
  // This comes before unit->icon is read, since both the size and the picture depend on it.
  UpdateUnitIcon(unit);
  const PictureSize size = GetPictureSize(unit->icon);
  // The icon is centred on (22, 47): one of 32 by 32 is drawn from (6, 31).
  DrawPicture(unit->icon, 22 - size.width / 2, 47 - size.height / 2);
  SetTextFontId(2);
  SetTextPointSize(9);
  ClearTextBold();
  DrawTextString(unit->side != 0 ? "Friendly" : "Enemy", 91, 28, true, gColourBlack, gColourWhite);
  if (unit->category >= kCategoryAirplane && unit->category <= kCategoryAaa) {
    SetTextBold();
    DrawTextString("ID:", 155, 28, true, gColourBlack, gColourWhite);
    ClearTextBold();
    char number[12];
    std::snprintf(number, sizeof number, "%d", unit->number);
    DrawTextString(number, 175, 28, true, gColourBlack, gColourWhite);
  }
  DrawTextFitted(KindLongName(unit->kind), kUnitHeaderTextX, 40, kUnitHeaderTextWidth, true,
                 gColourBlack, gColourWhite);
  DrawTextFitted(unit->text, kUnitHeaderTextX, 52, kUnitHeaderTextWidth, true, gColourBlack,
                 gColourWhite);
}

void EditorUnitTabScreen::Redraw() {
  // The flag is cleared even for a closed tab, which would otherwise ask again on every Idle; Open
  // redraws in any case.
  needsRedraw = 0;
  if (!IsScreenOpen()) return;
  SetDrawPort(&gScreenPort);
  RealizeCurrentPalette();
  DrawPicture(kUnitPanel, 0, 26);
  shownIcon = 0;
  HeaderChanged();
  DrawHeader();
  BuildRows();
  SetTextFontId(2);
  SetTextPointSize(9);
  ClearTextBold();
  DrawRows();
  // Brings currentPanel and panelPicture up to date for the choice below: a panel comes first,
  // then the waypoint picture with its number, then the plain picture.
  ShowSelectedCommandPanel();
  if (currentPanel != nullptr) {
    currentPanel->Redraw();
  } else if (panelPicture == kWaypointPanelPicture && gSelectedWaypoint != nullptr) {
    DrawPicture(kWaypointPanelPicture, 0, kPanelTop);
    SetTextFontId(2);
    SetTextPointSize(9);
    SetTextBold();
    char text[32];
    std::snprintf(text, sizeof text, "Waypoint %d", WaypointIndex(gSelectedUnit, gSelectedWaypoint));
    DrawTextString(text, 55, 339, true, gColourBlack, gColourWhite);
    ClearTextBold();
  } else {
    DrawPicture(panelPicture, 0, kPanelTop);
  }
  RedrawActivePanes();
}
