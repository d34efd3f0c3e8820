/*
 * Sets up, runs and takes down the mission editor: a tool bar frame, a side column with three tabs
 * and a map view around one document in gEditorMission. OpenMissionEditor makes the document
 * first, then the side panel and map, then the tools; a failure on the way is cleaned up by
 * CloseMissionEditor. Opening the frame's screen opens the panel and map as screens of their own,
 * and the panel opens one tab. SelectEditorTool and SelectEditorTab keep the current tool and tab
 * in step with their radio groups. Closing the screen keeps the document; ExitMissionEditor also
 * frees it.
 */
#include "editor/editor_frame.h"

#include <memory>

#include "editor/command_panel.h"
#include "editor/editor_map.h"
#include "editor/editor_tabs.h"
#include "editor/editor_unit_tab.h"
#include "editor/mission_document.h"
#include "editor/mission_file.h"
#include "editor/mission_units.h"
#include "platform/app_frame.h"
#include "platform/edit_field.h"
#include "platform/key_events.h"
#include "platform/settings_file.h"
#include "platform/widgets.h"

// Toggled in MissionEditorScreen::HandleEvent and set back to 1 whenever the frame opens. A change
// shows once the map is redrawn, so SetMapNeedsRedraw has to follow it.
uint8_t gShowAllRoutes = 1;

namespace {

struct ControlRow {
  uint32_t id;
  int32_t x;  // from the left edge, or (when negative) from the right edge
  uint8_t kind;
  uint32_t normal, pressed, hover, dimmed;
};

// OpenMissionEditor fills the tool group by counting from kToolSelect to kToolAddAaa, so the ids
// of the tools must be consecutive. The push buttons have no hover picture and give 0 for it.
const ControlRow kFrameControls[] = {
    {kToolSelect, 195, kButtonKindHighlight, 1152, 1150, 1151, 1149},
    {kToolPan, 220, kButtonKindHighlight, 1166, 1164, 1165, 1163},
    {kToolZoom, 245, kButtonKindHighlight, 1175, 1173, 1174, 1172},
    {kToolMeasure, 270, kButtonKindHighlight, 1159, 1157, 1158, 1156},
    {kToolWaypoint, 295, kButtonKindHighlight, 1148, 1146, 1147, 1145},
    {9, 320, kButtonKindHighlight, 1128, 1126, 1127, 1125},
    {10, 345, kButtonKindHighlight, 1132, 1130, 1131, 1129},
    {11, 370, kButtonKindHighlight, 1144, 1142, 1143, 1141},
    {12, 395, kButtonKindHighlight, 1136, 1134, 1135, 1133},
    {13, 420, kButtonKindHighlight, 1140, 1138, 1139, 1137},
    {kToolAddAaa, 445, kButtonKindHighlight, 1124, 1185, 1123, 1121},
    {kButtonNew, -171, kButtonKindPush, 1180, 1179, 0, 1178},
    {kButtonLoad, -129, kButtonKindPush, 1171, 1170, 0, 1169},
    {kButtonSave, -87, kButtonKindPush, 1183, 1182, 0, 1181},
    {kButtonExit, -45, kButtonKindPush, 1162, 1161, 0, 1160},
};

struct TabRow {
  uint32_t id;
  int32_t x;
  uint32_t normal, pressed;
  int32_t slot;
  uint32_t background;
};
// SelectEditorTab and EditorTabScreen::Redraw index this table with the tab id minus 1, so the
// rows must stay in id order, starting at 1.
const TabRow kTabs[] = {
    {kTabMission, 0, 1177, 1176, kMissionTabSlot, 1188},
    {kTabUnit, 65, 1122, 1184, kUnitTabSlot, 1187},
    {kTabInfo, 129, 1168, 1167, kInfoTabSlot, 1189},
};

// The add-unit tools in the order they are re-evaluated, with their categories.
struct AddTool {
  uint32_t tool, category;
};
constexpr AddTool kAddTools[] = {{9, kCategoryAirplane},   {12, kCategoryHelicopter},
                                 {13, kCategorySam},       {14, kCategoryAaa},
                                 {11, kCategoryShip},      {10, kCategoryColumn}};

// This and the two lookups below give null when the slot is empty or holds a screen of another
// type, so callers have to test the result.
MissionEditorScreen* Frame() { return dynamic_cast<MissionEditorScreen*>(GetScreen(kMissionEditorSlot)); }
EditorSidePanelScreen* SidePanel() {
  return dynamic_cast<EditorSidePanelScreen*>(GetScreen(kEditorSidePanelSlot));
}
EditorTabScreen* Tab(int32_t slot) { return dynamic_cast<EditorTabScreen*>(GetScreen(slot)); }

int32_t ScreenWidth() {
  // The starting values are the fallback if GetScreenSize leaves them untouched.
  int32_t w = 640, h = 480;
  GetScreenSize(&w, &h);
  return w;
}

// Places a button at (x, y), its bounds following.
void PlaceButton(PictureButton* button, int32_t x, int32_t y) {
  if (button == nullptr) return;
  // The bounds move by the distance from the old position, so this must run before x and y are
  // overwritten. Moving a button from (0, 2) to (195, 2) shifts its bounds by 195 and 0; placing
  // it there again shifts them by nothing.
  OffsetRectBy(&button->bounds, x - button->x, y - button->y);
  button->x = x;
  button->y = y;
}

bool InitEditorSidePanel(EditorSidePanelScreen* panel) {
  // A panel that is already set up counts as a failure, not as a success, so it must be freed
  // before it is set up again.
  if (panel == nullptr || panel->isSetUp) return false;
  for (const TabRow& row : kTabs) {
    EditorTabScreen* tab = Tab(row.slot);
    if (tab == nullptr) return false;
    if (tab->IsScreenOpen()) tab->Close();
  }
  // The buttons are made on the first set-up and kept when the editor closes. The radio group is
  // made anew each time, so the buttons' states are reset before they join it.
  if (panel->controlCount == 0) {
    for (const TabRow& row : kTabs) {
      panel->AddScreenControl(
          NewPictureButton(row.id, row.x, 0, kButtonKindToggle, row.normal, row.pressed, 0, 0));
    }
    panel->RegisterScreenControls();
  }
  delete panel->tabGroup;
  panel->tabGroup = new RadioGroup;
  for (const TabRow& row : kTabs) {
    PictureButton* button = panel->FindScreenControl(row.id);
    SetButtonState(button, kButtonNormal);
    EnableButton(button);
    UndimButton(button);
    panel->tabGroup->Add(button);
  }
  panel->area = DrawRect{0, 0, kSidePanelWidth, 480};
  panel->currentTab = kTabMission;
  if (!SetUpEditorTabs()) {
    // The tabs may be partly set up at this point, so they are torn down before the failure is
    // reported. The buttons stay for the next attempt.
    TearDownEditorTabs();
    delete panel->tabGroup;
    panel->tabGroup = nullptr;
    return false;
  }
  panel->isSetUp = 1;
  return true;
}

// Also runs on a panel that was never set up or whose set-up failed. In the latter case
// TearDownEditorTabs can run a second time, after the call in InitEditorSidePanel.
void FreeEditorSidePanel(EditorSidePanelScreen* panel) {
  if (panel == nullptr) return;
  TearDownEditorTabs();
  delete panel->tabGroup;
  panel->tabGroup = nullptr;
  panel->isSetUp = 0;
}

// The arrow over the frame's own parts; the map and the side column set their own.
void FollowCursor(const DrawRect& area) {
  const MousePoint p = GetMousePosition();
  // The right and bottom edges are lowered by one for the test: an area that ends at 480 is tested
  // with 479.
  if (!IsPointInRect(p.x, p.y, DrawRect{area.left, area.top, area.right - 1, area.bottom - 1})) {
    return;
  }
  // Over an edit field, or while a click on one is pending, the cursor is left alone.
  if (IsMouseOverEditField() || IsEditClickPending()) return;
  SetArrowCursor();
}

}  // namespace

// The most units of a category that the add tools allow. An unknown category gets 0, and since a
// count is never below 0 its tool would stay dimmed.
int32_t AddUnitLimit(uint32_t category) {
  switch (category) {
    case kCategoryAirplane: return 16;
    case kCategoryColumn: return 2;
    case kCategoryShip:
    case kCategoryHelicopter:
    case kCategorySam:
    case kCategoryAaa: return 8;
    default: return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

bool IsMissionEditorOpen() {
  const MissionEditorScreen* frame = Frame();
  return frame != nullptr && frame->isEditorOpen;
}

// Makes the editor ready without opening its screen. A null screen means the one in the editor's
// slot, and a null path starts a new mission instead of loading one. An editor that is already
// open is refused and left as it is.
bool OpenMissionEditor(ScreenBase* screen, const char* path) {
  auto* frame = dynamic_cast<MissionEditorScreen*>(screen != nullptr ? screen : GetScreen(kMissionEditorSlot));
  if (frame == nullptr || frame->isEditorOpen) return false;

  auto doc = std::make_unique<MissionDocument>();
  bool made = InitMissionDocument(*doc);
  if (made) made = path != nullptr ? LoadMissionFile(*doc, path) : NewMission(*doc);
  if (!made) {
    doc.reset();
    CloseMissionEditor(frame);
    return false;
  }
  // The global now owns the document, and CloseMissionEditor deletes it. It is set before the side
  // panel and map are initialized, so they can already reach the document.
  gEditorMission = doc.release();

  frame->sidePanel = SidePanel();
  frame->mapView = GetEditorMap();
  if (frame->sidePanel == nullptr || frame->mapView == nullptr ||
      !InitEditorSidePanel(frame->sidePanel) || !InitEditorMap(frame->mapView)) {
    CloseMissionEditor(frame);
    return false;
  }

  const int32_t width = ScreenWidth();
  // The buttons are made once, at x = 0, and kept across closings. The loop below places them at
  // each opening, so they follow a changed screen width.
  if (frame->controlCount == 0) {
    for (const ControlRow& row : kFrameControls) {
      frame->AddScreenControl(NewPictureButton(row.id, 0, 2, row.kind, row.normal, row.pressed,
                                               row.hover, row.dimmed));
    }
    frame->RegisterScreenControls();
  }
  for (const ControlRow& row : kFrameControls) {
    PictureButton* button = frame->FindScreenControl(row.id);
    // A negative x counts from the right edge: at a width of 640, the Load button's -129 gives
    // 511.
    PlaceButton(button, row.x >= 0 ? row.x : width + row.x, 2);
    SetButtonState(button, kButtonNormal);
    EnableButton(button);
    UndimButton(button);
    ShowButton(button);
  }
  delete frame->toolGroup;
  frame->toolGroup = new RadioGroup;
  for (uint32_t id = kToolSelect; id <= kToolAddAaa; ++id) {
    frame->toolGroup->Add(frame->FindScreenControl(id));
  }
  // Forgets the tool of an earlier session. Otherwise SelectEditorTool could find kToolSelect
  // already current and return without selecting it in the new group.
  frame->currentTool = 0;
  // A waypoint needs a selected unit; UpdateWaypointTool turns the tool on later.
  SetEditorToolEnabled(frame, kToolWaypoint, false);
  SelectEditorTool(frame, kToolSelect);
  frame->sideArea = DrawRect{0, 0, kSidePanelWidth, 480};
  frame->isEditorOpen = 1;
  // Comes last because it needs both the tool group and the document, and returns without effect
  // if either is missing.
  UpdateAddUnitTools();
  return true;
}

void CloseMissionEditor(MissionEditorScreen* frame) {
  if (frame == nullptr) return;
  delete frame->toolGroup;
  frame->toolGroup = nullptr;
  // An opening that failed early has not set the frame's pointers, so the screens are looked up in
  // their slots instead. Both are freed before the document they work on.
  FreeEditorSidePanel(frame->sidePanel != nullptr ? frame->sidePanel : SidePanel());
  FreeEditorMap(frame->mapView != nullptr ? frame->mapView : GetEditorMap());
  if (gEditorMission != nullptr) {
    MissionDocument* doc = gEditorMission;
    ClearMissionDocument(*doc);
    delete doc;
  }
  gEditorMission = nullptr;
  frame->isEditorOpen = 0;
}

void ExitMissionEditor(MissionEditorScreen* frame, int32_t screen) {
  if (frame == nullptr) return;
  // The screens close while the document still exists; CloseMissionEditor then deletes it. The
  // black fill after that also covers the case where the frame was not open and its Close did not
  // run.
  if (frame->IsScreenOpen()) frame->Close();
  CloseMissionEditor(frame);
  SetDrawPort(&gScreenPort);
  FillPortWithColour(gColourBlack);
  OpenScreen(screen);
}

// ---------------------------------------------------------------------------------------------
// Tools

void SelectEditorTool(MissionEditorScreen* frame, uint32_t id) {
  // Shared by clicks and number keys, so the checks here hold for both. A tool that is dimmed,
  // unknown or already current leaves the selection unchanged.
  if (frame == nullptr || frame->toolGroup == nullptr) return;
  PictureButton* button = frame->toolGroup->Find(id);
  // A dimmed tool is not available; the radio group's own disabling marks only the selected one.
  if (button == nullptr || button->dimmed) return;
  if (frame->currentTool == id) return;
  frame->currentTool = id;
  frame->toolGroup->Select(id);
}

// Uses the dimmed flag as the record of availability and returns early when it already matches,
// which avoids needless drawing when the Update functions call this repeatedly.
void SetEditorToolEnabled(MissionEditorScreen* frame, uint32_t id, bool on) {
  if (frame == nullptr) return;
  PictureButton* button = frame->FindScreenControl(id);
  if (button == nullptr) return;
  if (on) {
    if (!button->dimmed) return;
    UndimButton(button);
    // The radio group keeps the selected button disabled, so the current tool is undimmed but not
    // enabled.
    if (frame->currentTool != id) EnableButton(button);
  } else {
    if (button->dimmed) return;
    // The selection moves away first, so that the disabling and dimming below have the last word
    // on this button's state.
    if (frame->currentTool == id) SelectEditorTool(frame, kToolSelect);
    DisableButton(button);
    DimButton(button);
  }
  if (frame->IsScreenOpen()) {
    SetDrawPort(&gScreenPort);
    DrawPictureButton(button);
  }
}

uint32_t GetEditorTool() {
  const MissionEditorScreen* frame = Frame();
  return frame != nullptr ? frame->currentTool : kToolSelect;
}

void UpdateAddUnitTools() {
  MissionEditorScreen* frame = Frame();
  if (frame == nullptr || frame->toolGroup == nullptr || gEditorMission == nullptr) return;
  // With 8 ships the test 8 < 8 fails and the ship tool is dimmed; after one is removed, 7 < 8
  // makes it available at the next call. If the dimmed tool was current, SetEditorToolEnabled
  // falls back to kToolSelect.
  for (const AddTool& t : kAddTools) {
    const bool below = CountMissionUnits(*gEditorMission, int32_t(t.category), -1) <
                       AddUnitLimit(t.category);
    SetEditorToolEnabled(frame, t.tool, below);
  }
}

void UpdateWaypointTool(EditorMapScreen*) {
  MissionEditorScreen* frame = Frame();
  if (frame == nullptr || frame->toolGroup == nullptr) return;
  const MissionUnit* unit = gSelectedUnit;
  // The tool needs a selected unit with room for another waypoint, and is refused while a landing
  // waypoint is selected.
  const bool on = unit != nullptr && unit->waypoints.size() < MaxWaypoints(unit) &&
                  !IsLandingWaypoint(gSelectedWaypoint);
  SetEditorToolEnabled(frame, kToolWaypoint, on);
}

// ---------------------------------------------------------------------------------------------
// Tabs

void SelectEditorTab(EditorSidePanelScreen* panel, uint32_t n) {
  if (panel == nullptr) return;
  // The button is selected even if the tab's screen is already open or the panel is closed, so the
  // column shows the right tab later.
  if (panel->tabGroup != nullptr) panel->tabGroup->Select(n);
  if (n < kTabMission || n > kTabInfo) return;
  panel->currentTab = n;
  const int32_t target = kTabs[n - 1].slot;
  EditorTabScreen* tab = Tab(target);
  if (tab == nullptr || tab->IsScreenOpen()) return;
  for (const TabRow& row : kTabs) {
    // The other tabs share the same place in the column, so they close before the new one opens.
    if (row.slot != target) CloseScreen(row.slot);
  }
  // With the panel closed just currentTab is remembered, and EditorSidePanelScreen::Open opens
  // that tab.
  if (panel->IsScreenOpen()) tab->Open();
}

// From the mission tab the unit tab is brought up in either case. From the info tab this happens
// just for a real waypoint; for the unit's own position the info tab stays and RunUnitTabIdle
// marks it for redrawing.
void ShowTabForWaypoint(bool isUnitPosition) {
  EditorSidePanelScreen* panel = SidePanel();
  if (panel == nullptr || !panel->IsScreenOpen()) return;
  const EditorTabScreen* mission = Tab(kMissionTabSlot);
  const EditorTabScreen* info = Tab(kInfoTabSlot);
  if ((mission != nullptr && mission->IsScreenOpen()) ||
      (info != nullptr && info->IsScreenOpen() && !isUnitPosition)) {
    SelectEditorTab(panel, kTabUnit);
    return;
  }
  RunUnitTabIdle();
}

void CommitEditorTabEdits() { CommitMissionTabEdits(); }

// The mission tab is reloaded before drawing, so the open tab does not show values of the previous
// document.
void ReloadEditorTabs() {
  ReloadMissionTab();
  for (const TabRow& row : kTabs) {
    EditorTabScreen* tab = Tab(row.slot);
    if (tab != nullptr && tab->IsScreenOpen()) tab->Redraw();
  }
  if (MissionEditorScreen* frame = Frame(); frame != nullptr) frame->Redraw();
}

void RunUnitTabIdle() {
  // Calls the unit tab's Idle directly, whether or not that tab is open, so it takes up a new
  // selection without waiting for its turn.
  if (auto* unitTab = dynamic_cast<EditorUnitTabScreen*>(GetScreen(kUnitTabSlot))) unitTab->Idle();
  EditorTabScreen* info = Tab(kInfoTabSlot);
  if (info != nullptr && info->IsScreenOpen()) info->needsRedraw = 1;
}

// ---------------------------------------------------------------------------------------------
// The frame

MissionEditorScreen::MissionEditorScreen() {
  wantsIdle = 1;
  returnTarget = kMainMenuSlot;
}

MissionEditorScreen::~MissionEditorScreen() { delete toolGroup; }

void MissionEditorScreen::Open() {
  // A mission opened earlier through OpenMissionEditor is kept; otherwise a new one is started. If
  // that fails, the screen does not open.
  if (!isEditorOpen && !OpenMissionEditor(this, nullptr)) return;
  ScreenBase::Open();
  PreloadPicture(kToolBarCap);
  PreloadPicture(kToolBarStrip);
  LoadPaletteResource(kEditorPalette);
  gShowAllRoutes = 1;
  Redraw();
  // The panel and map are separate screens and open after the frame has been drawn and the palette
  // loaded.
  OpenScreen(kEditorSidePanelSlot);
  OpenScreen(kEditorMapSlot);
}

void MissionEditorScreen::Close() {
  // The child screens close before the frame. The document and tool group are kept, so the screen
  // can be opened again with the same mission.
  CloseScreen(kEditorSidePanelSlot);
  CloseScreen(kEditorMapSlot);
  ScreenBase::Close();
  SetArrowCursor();
  SetDrawPort(&gScreenPort);
  FillPortWithColour(gColourBlack);
}

void MissionEditorScreen::Redraw() {
  if (!IsScreenOpen()) return;
  SetDrawPort(&gScreenPort);
  RealizeCurrentPalette();
  DrawPicture(kToolBarStrip, kSidePanelWidth, 0);
  DrawPicture(kToolBarCap, ScreenWidth() - 5, 0);
  RedrawActivePanes();
  if (sidePanel != nullptr) sidePanel->Redraw();
  // The map is just marked here and draws itself later, unlike the side panel, which is drawn at
  // once.
  SetMapNeedsRedraw();
}

void MissionEditorScreen::Idle() {
  ScreenBase::Idle();
  const MousePoint p = GetMousePosition();
  // The map and the side column choose their own cursors, so the frame sets the arrow just outside
  // both.
  if (mapView != nullptr && IsPointerInMapView(*mapView)) return;
  if (IsPointInRect(p.x, p.y, DrawRect{sideArea.left, sideArea.top, sideArea.right - 1,
                                       sideArea.bottom - 1})) {
    return;
  }
  if (IsMouseOverEditField() || IsEditClickPending()) return;
  SetArrowCursor();
}

void MissionEditorScreen::HandleControl(uint32_t id) {
  if (id >= kToolSelect && id <= kToolAddAaa) {
    SelectEditorTool(this, id);
    WaitForMouseUp();
    return;
  }
  switch (id) {
    case kButtonNew:
      if (gEditorMission == nullptr) return;
      // Pending text is committed before the mission is replaced, so it goes to the outgoing
      // document and not into the new one.
      CommitEditorTabEdits();
      // The remembered path is cleared just when the new mission was made, since it no longer
      // belongs to what is open.
      if (NewMission(*gEditorMission)) gSettings.lastMissionPath[0] = '\0';
      ReloadEditorTabs();
      if (sidePanel != nullptr) sidePanel->HandleControl(kTabMission);
      UpdateAddUnitTools();
      break;
    case kButtonLoad:
      if (gEditorMission == nullptr) return;
      CommitEditorTabEdits();
      // The reader keeps the open mission when the file can't be read or the chooser is left.
      LoadMissionFile(*gEditorMission, nullptr);
      // Runs whether or not a file was read, so the tabs are redrawn in either case.
      ReloadEditorTabs();
      if (EditorTabScreen* unitTab = Tab(kUnitTabSlot)) unitTab->needsRedraw = 1;
      if (sidePanel != nullptr) sidePanel->HandleControl(kTabMission);
      UpdateAddUnitTools();
      break;
    case kButtonSave:
      // Mission files are only read: the editor writes none.
      PlayBeep();
      break;
    case kButtonExit:
      ExitMissionEditor(this, returnTarget);
      break;
    default:
      break;
  }
}

bool MissionEditorScreen::HandleEvent(KeyEvent event) {
  switch (event.keyCode) {
    case 8:
    case 46:
      if (gEditorMission == nullptr) return true;
      // The deletion follows the selection level: with a waypoint selected, the waypoint goes and
      // not its unit.
      if (gSelectionLevel == kSelectUnit) DeleteSelectedUnit(*gEditorMission);
      else if (gSelectionLevel == kSelectWaypoint) DeleteSelectedWaypoint(*gEditorMission);
      else if (gSelectionLevel == kSelectCommand) DeleteSelectedCommand(*gEditorMission);
      SetMissionModified(*gEditorMission, true);
      if (sidePanel != nullptr) sidePanel->Redraw();
      SetMapNeedsRedraw();
      return true;
    case 27:
      ExitMissionEditor(this, returnTarget);
      return true;
    case 70:
      gShowAllRoutes = gShowAllRoutes ? 0 : 1;
      SetMapNeedsRedraw();
      return false;
    default:
      break;
  }
  // Keys '1' to '8' map to consecutive tool ids, so '3' gives kToolSelect + 2. SelectEditorTool
  // still refuses a dimmed tool, so a key can't get around a unit limit.
  if (event.keyCode >= '1' && event.keyCode <= '8') {
    SelectEditorTool(this, kToolSelect + (event.keyCode - '1'));
  } else if (event.keyCode == '9') {
    SelectEditorTool(this, 13);
  } else if (event.keyCode == '0') {
    SelectEditorTool(this, kToolAddAaa);
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// The side panel

EditorSidePanelScreen::EditorSidePanelScreen() { wantsIdle = 1; }
EditorSidePanelScreen::~EditorSidePanelScreen() { delete tabGroup; }

void EditorSidePanelScreen::Open() {
  if (!isSetUp && !InitEditorSidePanel(this)) return;
  ScreenBase::Open();
  // The tab screen opens with the panel.
  const uint32_t tab = currentTab;
  // SelectEditorTab returns early for a tab that is already open, so the tabs are closed first to
  // have the chosen one opened anew. ScreenBase::Open has to come before it too, because a tab
  // opens just while its panel is open.
  for (const TabRow& row : kTabs) CloseScreen(row.slot);
  SelectEditorTab(this, tab);
  Redraw();
}

void EditorSidePanelScreen::Close() {
  for (const TabRow& row : kTabs) CloseScreen(row.slot);
  ScreenBase::Close();
}

void EditorSidePanelScreen::HandleControl(uint32_t id) {
  if (id >= kTabMission && id <= kTabInfo) SelectEditorTab(this, id);
}

bool EditorSidePanelScreen::HandleEvent(KeyEvent event) {
  switch (event.keyCode) {
    case 'M': SelectEditorTab(this, kTabMission); return true;
    case 'U': SelectEditorTab(this, kTabUnit); return true;
    case 'I': SelectEditorTab(this, kTabInfo); return true;
    default: return false;
  }
}

void EditorSidePanelScreen::Idle() {
  ScreenBase::Idle();
  FollowCursor(area);
}

void EditorSidePanelScreen::Redraw() {
  if (!IsScreenOpen()) return;
  SetDrawPort(&gScreenPort);
  RealizeCurrentPalette();
  // The tab's background is drawn before the tab buttons, which RedrawActivePanes brings up
  // afterwards.
  for (const TabRow& row : kTabs) {
    EditorTabScreen* tab = Tab(row.slot);
    if (tab != nullptr && tab->IsScreenOpen()) tab->Redraw();
  }
  DrawPicture(kSideColumnFill, 0, 479);
  RedrawActivePanes();
}

// ---------------------------------------------------------------------------------------------
// The tabs

EditorTabScreen::EditorTabScreen(uint32_t t) : tab(t) { wantsIdle = 0; }

void EditorTabScreen::Open() {
  ScreenBase::Open();
  Redraw();
}

void EditorTabScreen::Redraw() {
  // A closed tab keeps its needsRedraw flag, which is cleared once the background has really been
  // drawn.
  if (!IsScreenOpen() || tab < kTabMission || tab > kTabInfo) return;
  SetDrawPort(&gScreenPort);
  DrawPicture(kTabs[tab - 1].background, 0, 26);
  needsRedraw = 0;
}

// Fills the slots that the lookups above rely on, so it must run before the editor is opened. The
// objects are made with new and handed over to the screen table.
void CreateEditorScreens(ScreenBase* slots[kScreenSlots]) {
  slots[kMissionEditorSlot] = new MissionEditorScreen;
  slots[kEditorSidePanelSlot] = new EditorSidePanelScreen;
  slots[kEditorMapSlot] = new EditorMapScreen;
  slots[kMissionTabSlot] = new EditorMissionTabScreen;
  slots[kUnitTabSlot] = new EditorUnitTabScreen;
  slots[kInfoTabSlot] = new EditorInfoTabScreen;
  CreateInitializePanels(slots);
  CreateOrderPanels(slots);
}
