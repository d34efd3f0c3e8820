// The editor's model of a mission's forces: a MissionUnit per placed unit, its route of
// MissionWaypoints, each waypoint carrying MissionCommands. The first waypoint is the unit's
// position and its first command the unit's Initialize command (type = category), whose
// parameters are the unit's set-up.
//
// The editor selection (unit, waypoint, command and level) is shared by every editor screen. It
// never points at a freed record: every deletion here clears or moves it first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "editor/editor_geometry.h"

struct MissionDocument;
class EditorMapScreen;

// Categories.
enum : uint32_t {
  kCategoryAirplane = 1,
  kCategoryColumn = 2,
  kCategoryShip = 3,
  kCategoryHelicopter = 4,
  kCategorySam = 5,
  kCategoryAaa = 6,
  kCategoryAirbase = 7,
  kCategoryTarget = 8,
  kCategoryCarrier = 9,
};
constexpr uint32_t kCategoryCount = 9;

// Command types; the Initialize types 1 to 9 belong to the categories of the same number.
enum : uint32_t {
  kCommandInitAirplane = 1,
  kCommandInitColumn = 2,
  kCommandInitShip = 3,
  kCommandInitHelicopter = 4,
  kCommandInitSam = 5,
  kCommandInitAaa = 6,
  kCommandInitAirbase = 7,
  kCommandInitTarget = 8,
  kCommandInitCarrier = 9,
  kCommandTakeoff = 10,
  kCommandLand = 11,  // "Fly To Base and Land"
  kCommandSetAltitude = 12,
  kCommandSetSpeed = 13,
  kCommandSetHeading = 14,
  kCommandExplode = 15,
  kCommandBombWaypoint = 16,
  kCommandShellWaypoint = 17,
  kCommandSetTimer = 18,
  kCommandMissionSuccessful = 19,
  kCommandMissionFailed = 20,
  kCommandWaitNear = 21,
  kCommandSetAggressiveness = 22,
  kCommandStartTargettingVehicles = 23,
  kCommandStopTargettingVehicles = 24,
  kCommandStartTargettingAa = 25,
  kCommandStopTargettingAa = 26,
};
constexpr uint32_t kCommandTypeCount = 26;
constexpr int32_t kCommandSlots = 17;

// Unit kinds (indices of the kind codes).
constexpr uint32_t kKindCount = 48;
enum : uint32_t {
  kKindBase = 1,
  kKindTarget = 2,
  kKindCarrier = 3,
  kKindPlayer = 5,
  kKindWingman1 = 6,
  kKindWingman2 = 7,
  kKindFriendlySv41 = 8,
  kKindMig21 = 20,
  kKindColumn = 25,
  kKindFirstVehicle = 26,
  kKindLastVehicle = 33,
  kKindFreighter = 34,
  kKindGunboat = 35,
  kKindBlackhawk = 37,
  kKindHind = 38,
  kKindFirstSam = 40,
  kKindSam3 = 42,
  kKindSam5 = 44,
  kKindHawk = 45,
  kKindPatriot = 46,
  kKindAaa = 47,
};

constexpr size_t kUnitTextBytes = 100;
constexpr uint32_t kMaxPlaceItems = 15;
constexpr uint32_t kObjectiveClasses = 5;  // 0 none, 1 to 4
constexpr uint32_t kLoadoutCount = 16;

struct MissionCommand {
  uint32_t type = 0;
  // Slots [1] to [17]; [0] is unused. Types 5, 10 and 11 keep a byte in the low byte of [1].
  uint32_t params[kCommandSlots + 1] = {};
  uint32_t landingBase = 0;  // type 11: 1 the carrier, 2 to 8 the airbase places
};

struct MissionWaypoint {
  int32_t mapX = 0, mapY = 0;      // pixels of the theatre map
  int32_t worldX = 0, worldZ = 0;  // derived from the map point
  std::vector<std::unique_ptr<MissionCommand>> commands;
};

struct MissionUnit {
  uint32_t id = 0;
  uint32_t category = 0;
  uint32_t kind = 0;
  int32_t number = -2;  // within its kind; -2 until first numbered
  uint32_t icon = 0;
  std::vector<std::unique_ptr<MissionWaypoint>> waypoints;
  uint8_t side = 1;   // 1 friendly, 0 enemy
  uint8_t fixed = 0;  // 1 for airbases and targets: never moved
  uint32_t objectiveClass = 0;
  char text[kUnitTextBytes] = {};  // the armament text
  uint32_t appearance = 100;       // percent chance that the unit appears in a flight
  uint32_t placeItems = 0;         // items of the unit's place (at most 15)
};

// The selection.
enum : int32_t {
  kSelectNothing = 0,
  kSelectUnit = 1,
  kSelectWaypoint = 2,
  kSelectCommand = 3,
};
extern MissionUnit* gSelectedUnit;
extern MissionWaypoint* gSelectedWaypoint;
extern MissionCommand* gSelectedCommand;
extern int32_t gSelectionLevel;
extern uint8_t gNewUnitSide;  // the side new units get; 1 at start
// Clears the selection (unit, waypoint, command; level 0).
void ClearEditorSelection();

// ---------------------------------------------------------------------------------------------
// Constant tables (every lookup is bounds-checked: an index outside a table gives its neutral
// value)

// The four-character kind code of a kind index (MakeKindCode order); 0 outside 0..47.
uint32_t KindCode(uint32_t kind);
// The editor's names of a kind: the long one for menus, headers and lists, the short one for
// popup labels; "" outside 0..47.
const char* KindLongName(uint32_t kind);
const char* KindShortName(uint32_t kind);
bool IsAirplaneKind(uint32_t kind);      // 5 to 24
bool IsHelicopterKind(uint32_t kind);    // 37 to 39
bool IsLargeAirplaneKind(uint32_t kind); // 12, 14, 15, 17, 18, 19, 24
// Whether `kind` is one a unit of `category` may have.
bool IsKindOfCategory(uint32_t category, uint32_t kind);
// "Initialize Airplane" ... "Stop Targetting AA"; "Invalid Command Type" outside 1..26.
const char* CommandTypeName(uint32_t type);
// The loadout names 0..15; "Invalid Loadout" otherwise.
const char* LoadoutName(uint32_t loadout);

// ---------------------------------------------------------------------------------------------
// Units

// Initialises a new unit of the category at the map point in `doc`: the next id, the kind by
// category and gNewUnitSide (the caller sets it for airbases, targets and the carrier), one
// waypoint at the point carrying the category's Initialize command with its defaults. False for
// a category outside 1..9 or a negative coordinate.
bool InitMissionUnit(MissionDocument& doc, MissionUnit* unit, uint32_t category, int32_t mapX,
                     int32_t mapY);
void SetUnitSide(MissionUnit* unit, uint8_t side);  // also gNewUnitSide
void SetObjectiveClass(MissionUnit* unit, uint32_t objectiveClass);
// A target's place (its Initialize [1]), an airbase's (number + 2), the carrier's (1); else 0.
uint32_t GetTargetPlace(const MissionUnit* unit);
// For a target of kind 2: its place, and the item count recounted.
void SetTargetPlace(MissionUnit* unit, uint32_t place);
// The items of the unit's place (0 without one), at most 15.
uint32_t CountPlaceItems(const MissionUnit* unit);
uint32_t CountUnitObjectiveItems(const MissionUnit* unit, uint32_t objectiveClass);
bool IsUnitDeletable(const MissionUnit* unit);  // false for the built-in ids 1 to 14
uint32_t MaxWaypoints(const MissionUnit* unit);
bool IsAirborneStart(const MissionUnit* unit);
// Waypoint n (0 the position), -1 the last; null when there is none.
MissionWaypoint* GetUnitWaypoint(const MissionUnit* unit, int32_t n);
int32_t WaypointIndex(const MissionUnit* unit, const MissionWaypoint* waypoint);  // -1: not its
MapPoint GetUnitPosition(const MissionUnit* unit);
bool UnitHasCommand(const MissionUnit* unit, uint32_t type);
// The first command of a waypoint, or null.
MissionCommand* FirstCommand(const MissionWaypoint* waypoint);
MissionCommand* InitializeCommand(const MissionUnit* unit);
// A waypoint whose first command is "Fly To Base and Land".
bool IsLandingWaypoint(const MissionWaypoint* waypoint);
// Inserts a waypoint at the map point (where -1 appends, -2 after the selected waypoint when it is
// the unit's, another value after that index); it becomes the selected waypoint. Null at the
// unit's limit or for a negative coordinate.
MissionWaypoint* InsertWaypoint(MissionUnit* unit, int32_t mapX, int32_t mapY, int32_t where);
void RemoveWaypointAt(MissionUnit* unit, int32_t index);
// Sets the unit's icon by the icon table; selected = the unit is gSelectedUnit.
void UpdateUnitIcon(MissionUnit* unit);
void UpdateUnitIcon(MissionUnit* unit, bool selected);
uint32_t GetUnitIcon(const MissionUnit* unit);  // the unselected one, the field unchanged
uint32_t IconFor(const MissionUnit* unit, bool selected);
void SetArmamentText(MissionUnit* unit);
uint32_t GetUnitLoadout(const MissionUnit* unit);
// The Info tab's photo by kind (a column: the kind in vehicle slot `columnSlot` 1..8); 0 none.
uint32_t GetUnitPhoto(const MissionUnit* unit, int32_t columnSlot);
// The nearest airbase, target or carrier closer than 16 map pixels; null when none.
MissionUnit* FindPlaceUnitNear(const MissionDocument& doc, int32_t mapX, int32_t mapY);
// The nearest airbase of that side (or carrier unit, when allowed) closer than 8000 map pixels.
MissionUnit* FindNearestBaseUnit(const MissionDocument& doc, int32_t mapX, int32_t mapY,
                                 uint8_t side, bool withCarrier);

// ---------------------------------------------------------------------------------------------
// Waypoints and commands

// Ignored for a negative coordinate; stores the map point and its world point.
void SetWaypointPosition(MissionWaypoint* waypoint, int32_t mapX, int32_t mapY);
// Command n counting from 1; null outside.
MissionCommand* GetWaypointCommand(const MissionWaypoint* waypoint, int32_t n);
int32_t CommandCount(const MissionWaypoint* waypoint);
// A new command with the type's defaults inserted at index (from 1) or appended (-1); it becomes
// the selected command, level 3. Null for a type outside 1..26.
MissionCommand* AddCommand(MissionDocument& doc, MissionWaypoint* waypoint, uint32_t type,
                           int32_t index);
// One place up or down within the unit's route (command indices from 1); the first command moves
// to the end of the previous waypoint's list, the last to the start of the next one's, and that
// waypoint and the command become selected. False when there is no such waypoint.
bool MoveCommandUp(MissionWaypoint* waypoint, int32_t index, MissionWaypoint* previous);
bool MoveCommandDown(MissionWaypoint* waypoint, int32_t index, MissionWaypoint* next);
void RemoveCommandAt(MissionWaypoint* waypoint, int32_t index);
uint32_t GetCommandType(const MissionCommand* command);
// The command panel's screen slot (0 none).
int32_t GetCommandPanel(const MissionCommand* command);
// The defaults of the type; false outside 1..26. Type 11 also picks the landing base for the
// selected unit and moves the selected waypoint there.
bool SetCommandDefaults(const MissionDocument& doc, MissionCommand* command, uint32_t type);

// ---------------------------------------------------------------------------------------------
// Selection and deletion

// Selects the unit and its first waypoint (and that waypoint's first command); a unit other than
// an airbase, target or carrier moves to the end of the list, so it is drawn on top.
void SelectUnit(MissionDocument& doc, MissionUnit* unit, bool force = false);
void SelectWaypoint(MissionWaypoint* waypoint, bool force = false);
void SelectCommand(MissionCommand* command);
void DeleteSelectedUnit(MissionDocument& doc);
void DeleteSelectedWaypoint(MissionDocument& doc);
void DeleteSelectedCommand(MissionDocument& doc);

// ---------------------------------------------------------------------------------------------
// Drawing on the editor map and hit tests (screen points in whole-screen coordinates)

struct ScreenPoint {
  int32_t x, y;
};
// The icon centred on the point (a target without a place is not drawn); `selectedLook` picks the
// selected or the plain icon (the blink's two phases).
void DrawMissionUnit(const EditorMapScreen& map, MissionUnit* unit, bool selectedLook);
void DrawUnitRoute(const EditorMapScreen& map, const MissionUnit* unit);
// Inside the icon's rectangle; the pointer's offset from the icon's centre goes to *offset.
bool HitTestUnitIcon(const EditorMapScreen& map, const MissionUnit* unit, ScreenPoint point,
                     ScreenPoint* offset);
// Within 8 pixels each way of the waypoint (never a landing waypoint).
bool HitTestWaypoint(const EditorMapScreen& map, const MissionWaypoint* waypoint,
                     ScreenPoint point, ScreenPoint* offset);
