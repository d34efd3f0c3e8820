// The mission editor's frame (screen slot 21) and its side panel (slot 22). The frame owns the
// editor's life: it makes the mission document (a new mission or one read from a mission file),
// holds the tool bar with its eleven tools and the New, Load, Save and Exit buttons, routes the
// editor's keys and, on Exit, frees everything and opens the screen it returns to. The side
// panel is the three-tab column at the left edge that switches between the Mission, Unit and
// Info tabs (slots 24 to 26).
//
// The editor draws into the whole-screen port: the side column keeps fixed coordinates at the
// left edge, while the tool bar's right-hand buttons and the map view follow the screen size.
#pragma once

#include <cstdint>

#include "platform/containers.h"
#include "platform/draw_port.h"
#include "platform/screen_manager.h"

class EditorMapScreen;
class EditorSidePanelScreen;
struct MissionDocument;

// kMissionEditorSlot (21) is the screen table's own name (platform/screen_manager.h).
enum : int32_t {
  kEditorSidePanelSlot = 22,
  kMissionTabSlot = 24,
  kUnitTabSlot = 25,
  kInfoTabSlot = 26,
};

// Tool bar controls.
enum : uint32_t {
  kToolSelect = 4,
  kToolPan = 5,
  kToolZoom = 6,
  kToolMeasure = 7,
  kToolWaypoint = 8,
  kToolAddAircraft = 9,  // 9 to 14 add units of categories 1 to 6
  kToolAddAaa = 14,
  kButtonNew = 16,
  kButtonLoad = 17,
  kButtonSave = 18,
  kButtonExit = 19,
};
// Side panel tabs.
enum : uint32_t { kTabMission = 1, kTabUnit = 2, kTabInfo = 3 };

constexpr int32_t kSidePanelWidth = 185;
constexpr uint32_t kToolBarStrip = 1444;  // 1600 x 24, at (185, 0)
constexpr uint32_t kToolBarCap = 1190;    // 5 x 24, at the right edge
constexpr uint32_t kSideColumnFill = 1220;  // 192 x 801, below row 479

// How many units of a category may be added (aircraft, columns, ships, helicopters, SAM, AAA).
int32_t AddUnitLimit(uint32_t category);

// Its return target (SetScreenReturnTarget: the main menu or the shell frame) is the screen
// opened on Exit.
class MissionEditorScreen : public ShellScreen {
 public:
  MissionEditorScreen();
  ~MissionEditorScreen() override;

  void Open() override;
  void Close() override;
  void HandleControl(uint32_t id) override;
  bool HandleEvent(KeyEvent event) override;
  void Idle() override;
  void Redraw() override;

  uint8_t isEditorOpen = 0;
  RadioGroup* toolGroup = nullptr;
  EditorSidePanelScreen* sidePanel = nullptr;
  DrawRect sideArea{0, 0, kSidePanelWidth, 480};
  EditorMapScreen* mapView = nullptr;
  uint32_t currentTool = kToolSelect;
};

class EditorSidePanelScreen : public ScreenBase {
 public:
  EditorSidePanelScreen();
  ~EditorSidePanelScreen() override;

  void Open() override;
  void Close() override;
  void HandleControl(uint32_t id) override;
  bool HandleEvent(KeyEvent event) override;
  void Idle() override;
  void Redraw() override;

  uint8_t isSetUp = 0;
  DrawRect area{0, 0, kSidePanelWidth, 480};
  RadioGroup* tabGroup = nullptr;
  uint32_t currentTab = kTabMission;
};

// A tab of the side panel as far as the panel needs it: it opens, closes and draws its
// background picture below the tab buttons (the tabs' fields and lists come with their screens).
class EditorTabScreen : public ScreenBase {
 public:
  explicit EditorTabScreen(uint32_t tab);
  void Open() override;
  void Redraw() override;

  uint32_t tab;
  uint8_t needsRedraw = 0;
};

// 1 draws every unit's route on the map, 0 only the selected unit's.
extern uint8_t gShowAllRoutes;

// Fills the editor's slots 21 to 26 of the screen table (the program's screen maker calls it).
void CreateEditorScreens(ScreenBase* slots[kScreenSlots]);

// Opens the editor for its frame with the mission file at `path` (null: a new mission); false
// when the editor is open already or can't be set up (no document, no map picture), with
// everything it made freed again.
bool OpenMissionEditor(ScreenBase* frame, const char* path);
// Frees what OpenMissionEditor made; safe on a partly made editor.
void CloseMissionEditor(MissionEditorScreen* frame);
// The Exit button and Escape: closes the frame, tears the editor down, opens `screen`.
void ExitMissionEditor(MissionEditorScreen* frame, int32_t screen);
bool IsMissionEditorOpen();

void SelectEditorTool(MissionEditorScreen* frame, uint32_t id);
void SetEditorToolEnabled(MissionEditorScreen* frame, uint32_t id, bool on);
// The current tool of the frame in slot 21 (the select tool without one).
uint32_t GetEditorTool();
// Enables each add-unit tool exactly when its category is below its limit (acts on a change
// only, so the tool bar is not redrawn on every pass).
void UpdateAddUnitTools();
// Enables the waypoint tool exactly when a unit is selected, it has room for another waypoint
// and the selected waypoint is not a landing.
void UpdateWaypointTool(EditorMapScreen* map);
void SelectEditorTab(EditorSidePanelScreen* panel, uint32_t n);
// Called when a waypoint is selected: the Mission tab gives way to the Unit tab, and so does the
// Info tab unless the waypoint is the unit's own position; otherwise the open tab refreshes.
void ShowTabForWaypoint(bool isUnitPosition);
void CommitEditorTabEdits();
void ReloadEditorTabs();
// The Unit tab's idle pass (its rows follow the selection); the open Info tab redraws too.
void RunUnitTabIdle();
