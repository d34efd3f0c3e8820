/*
 * Holds the tables of unit kinds and commands, and the operations that build, change, select,
 * delete, draw and hit-test the units of a mission. A unit owns its waypoints and a waypoint owns
 * its commands, while the selection is a set of plain global pointers into that tree, so removals
 * here drop or replace the pointers they would leave stale. A unit's first waypoint is its
 * position, and the first command there is the Initialize command that holds its settings. Adding
 * a landing command also reads the selection, so the unit and waypoint have to be selected
 * beforehand.
 */
#include "editor/mission_units.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "editor/editor_frame.h"
#include "editor/editor_map.h"
#include "editor/mission_document.h"
#include "editor/place_table.h"
#include "platform/draw_port.h"
#include "platform/key_events.h"
#include "platform/text_fonts.h"
#include "sim/unit_table.h"

// The three pointers own nothing. Code that frees a unit, waypoint or command has to clear or move
// them, as the removal functions below do.
MissionUnit* gSelectedUnit = nullptr;
MissionWaypoint* gSelectedWaypoint = nullptr;
MissionCommand* gSelectedCommand = nullptr;
// Tells which of the selected things is meant, since a selected unit normally has a selected
// waypoint and command as well. DrawMissionUnit frames the icon only at the unit level.
int32_t gSelectionLevel = kSelectNothing;
// The side given to the next new unit: 1 is friendly. SetUnitSide changes it too.
uint8_t gNewUnitSide = 1;

// Resets the pointers and the level without looking at what they point to. The old unit's icon is
// not refreshed here.
void ClearEditorSelection() {
  gSelectedUnit = nullptr;
  gSelectedWaypoint = nullptr;
  gSelectedCommand = nullptr;
  gSelectionLevel = kSelectNothing;
}

namespace {

struct KindRecord {
  // Four characters and the terminator. KindCode packs the four into one number.
  char code[5];
  const char* longName;
  const char* shortName;  // null: the long name
};

// The position in this table is the kind number, which mission files store and range tests such as
// IsAirplaneKind rely on. An entry put in the middle would shift every kind after it. Codes can
// repeat: kinds 5 to 8 share one.
const KindRecord kKinds[kKindCount] = {
    {"\0\0\0\0", "No unit", nullptr},
    {"BASE", "Airbase", nullptr},
    {"TRGT", "Target", nullptr},
    {"CARR", "Aircraft Carrier", "Carrier"},
    {"BLDG", "Building", nullptr},
    {"SV41", "S/V-41 (you)", nullptr},
    {"SV41", "S/V-41 (wingman 1)", "S/V-41 (w1)"},
    {"SV41", "S/V-41 (wingman 2)", "S/V-41 (w2)"},
    {"SV41", "S/V-41 Talvor", "S/V-41"},
    {"F14D", "F-14 Tomcat", "F-14"},
    {"F16C", "F-16C Falcon", "F-16C"},
    {"A10A", "A-10A Warthog", "A-10A"},
    {"B52G", "B-52G Stratofortress", "B-52G"},
    {"DRNE", "Target drone", "Drone"},
    {"E2CA", "E2CA Hawkeye", "E2CA"},
    {"B2AA", "B-2 Spirit", "B-2"},
    {"F117", "F-117 Nighthawk", "F-117"},
    {"AWAC", "E-3 Sentry", "E-3"},
    {"B727", "Boeing 727", "727"},
    {"DC10", "DC-10", nullptr},
    {"MG21", "MiG-21 Fishbed", "MiG-21"},
    {"MG23", "MiG-23 Flogger", "MiG-23"},
    {"MG27", "MiG-27 Flogger D", "MiG-27"},
    {"SU27", "SU-27 Flanker", "SU-27"},
    {"TU20", "TU-20 Bear G", "TU-20"},
    {"CLMN", "Vehicle column", "Column"},
    {"M1A1", "M1A1 Abrams", "M1A1"},
    {"JEEP", "Jeep", nullptr},
    {"ZS23", "ZSU-23", nullptr},
    {"BT60", "LAV", nullptr},
    {"HUMV", "Humvee", nullptr},
    {"MTLB", "AAV7 Amtrack", "Amtrack"},
    {"SS1C", "Scud launcher", "Scud"},
    {"T72A", "T-72", nullptr},
    {"TNKR", "Freighter", nullptr},
    {"BOAT", "Gunboat", nullptr},
    {"HOVR", "Hovercraft", nullptr},
    {"UH60", "SH-60 Blackhawk", "SH-60"},
    {"MI24", "Mi-24 Hind", "Mi-24"},
    {"CH47", "H-46 Sea Knight", "H-46"},
    {"SAM1", "SA-8 Gecko", "SA-8"},
    {"SAM2", "SA-6 Gainful", "SA-6"},
    {"SAM3", "SA-3 Goa", "SA-3"},
    {"SAM4", "SA-2B Guideline", "SA-2B"},
    {"SAM5", "SA-2E Guideline", "SA-2E"},
    {"SAM3", "MIM-23 HAWK", "MIM-23"},
    {"SAM5", "MIM-104 Patriot", "MIM-104"},
    {"AAAS", "AAA emplacement", "AAA"},
};

struct CommandRecord {
  const char* name;
  uint8_t parameterCount;  // slots the defaults fill
  // Ten is the most any type needs, for Initialize Airplane. The value at index i goes to
  // parameter slot i + 1.
  uint32_t defaults[10];
  // 0 for the types without a panel, which is also what GetCommandPanel returns when there is no
  // command.
  int32_t panel;
};

// Types 1 to 26 at index type - 1.
const CommandRecord kCommands[kCommandTypeCount] = {
    {"Initialize Airplane", 10, {0, 0, 3, 0, 10, 10, 3, 3, 0, 0}, 27},
    {"Initialize Column", 0, {}, 29},
    {"Initialize Ship", 0, {}, 30},
    {"Initialize Helicopter", 8, {0, 0, 2, 2, 5, 5, 0, 0}, 28},
    {"Initialize SAM", 1, {0}, 31},
    {"Initialize AAA", 0, {}, 32},
    {"Initialize Airbase", 1, {0}, 34},
    {"Initialize Target", 1, {0}, 33},
    {"Initialize Carrier", 1, {0}, 35},
    {"Takeoff", 1, {1}, 36},
    {"Fly To Base and Land", 1, {1}, 37},
    {"Set Altitude", 2, {1, 1}, 41},
    {"Set Speed", 2, {0, 0}, 40},
    {"Set Heading", 2, {0, 0}, 39},
    {"Explode", 1, {1}, 38},
    {"Bomb Waypoint", 2, {0, 0}, 44},
    {"Shell Waypoint", 0, {}, 45},
    {"Set Timer", 4, {0, 0, 0, 0}, 42},
    {"Mission Successful", 0, {}, 0},
    {"Mission Failed", 0, {}, 0},
    {"Wait Near", 4, {8, 2, 0, 5}, 43},
    {"Set Aggressiveness", 1, {2}, 46},
    {"Start Targetting Vehicles", 0, {}, 0},
    {"Stop Targetting Vehicles", 0, {}, 0},
    {"Start Targetting AA", 0, {}, 0},
    {"Stop Targetting AA", 0, {}, 0},
};

// The extra last entry is the name LoadoutName gives for any number past the real loadouts.
const char* const kLoadoutNames[kLoadoutCount + 1] = {
    "No loadout", "Guns only", "Patrol",   "Anti-runway", "Anti-tank", "Combat Air Patrol",
    "Close Air Support", "Escort", "Ferry", "Intercept",   "SEAD",      "Strike A",
    "Strike B", "Strike C", "Strike D", "Nuclear", "Invalid Loadout"};

// Icon pictures: selected friendly, selected enemy, friendly, enemy.
struct IconRow {
  uint32_t selectedFriendly, selectedEnemy, friendly, enemy;
};
// The player's airplane has the same picture on either side, so only selection changes it.
constexpr IconRow kPlayerIcons{1534, 1534, 1538, 1538};
constexpr IconRow kLargeAirplaneIcons{1537, 1535, 1536, 1540};
constexpr IconRow kBridgeIcons{1411, 1399, 1410, 1398};
constexpr IconRow kFriendlySiteIcons{1416, 1402, 1415, 1401};
// Categories 1 to 9 (category 1: other airplanes; category 8: other targets).
constexpr IconRow kCategoryIcons[kCategoryCount] = {
    {1408, 1396, 1235, 1223}, {1394, 1405, 1243, 1231}, {1409, 1397, 1237, 1225},
    {1414, 1400, 1239, 1227}, {1417, 1403, 1241, 1229}, {1406, 1419, 1233, 1244},
    {1407, 1395, 1259, 1262}, {1418, 1404, 1260, 1258}, {1413, 1395, 1412, 1259},
};

// Photos of the Info tab by kind; the airbases by their number 0..6.
constexpr uint32_t kBasePhotos[7] = {1543, 1544, 1331, 1548, 1547, 1546, 1545};
// Kind 1 holds 0 because airbases take their photo from the table above, and kind 25, the column
// itself, has none: its vehicles are looked up one by one.
constexpr uint32_t kKindPhotos[kKindCount] = {
    0,    0,    0,    1355, 0,    1343, 1343, 1343, 1343, 1341, 1342, 1332, 1335, 1557, 1339, 1334,
    1340, 1333, 1336, 1338, 1344, 1345, 1346, 1347, 1348, 0,    1357, 1562, 1359, 1563, 1561, 1560,
    1556, 1358, 1352, 1558, 1559, 1351, 1350, 1349, 1555, 1554, 1553, 1551, 1552, 1549, 1550, 1564,
};

// SAM kinds 40 to 46: range in miles.
constexpr int32_t kSamRangeMiles[7] = {4, 8, 12, 16, 20, 12, 20};

// Icons are placed at these offsets from their map point when drawn and hit.
constexpr int32_t kWaypointHitPixels = 8;
// Each selected shade below is its plain counterpart less 40: 148 becomes 108, 180 becomes 140 and
// 90 becomes 50.
const RgbColour kMarkerGrey{148, 148, 148}, kMarkerLight{180, 180, 180}, kMarkerDark{90, 90, 90};
const RgbColour kSelectedGrey{108, 108, 108}, kSelectedLight{140, 140, 140},
    kSelectedDark{50, 50, 50};
const RgbColour kRangeFriendly{0, 0, 255}, kRangeEnemy{255, 0, 0};

// Types count from 1 and the table from 0. Type 0 and types past the last give null, which callers
// take as no such command.
const CommandRecord* CommandAt(uint32_t type) {
  return type >= 1 && type <= kCommandTypeCount ? &kCommands[type - 1] : nullptr;
}

// Zero-based, unlike the index that the command functions below take. DeleteSelectedCommand adds
// one when it passes the result on.
int32_t CommandIndex(const MissionWaypoint* waypoint, const MissionCommand* command) {
  if (waypoint == nullptr) return -1;
  for (size_t i = 0; i < waypoint->commands.size(); ++i) {
    if (waypoint->commands[i].get() == command) return int32_t(i);
  }
  return -1;
}

// A first command that has to stay first: a unit's Initialize command, a landing or a bombing
// waypoint's command.
bool MustStayFirst(const MissionCommand* command) {
  if (command == nullptr) return false;
  return command->type <= kCategoryCount || command->type == kCommandLand ||
         command->type == kCommandBombWaypoint;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tables

uint32_t KindCode(uint32_t kind) {
  if (kind >= kKindCount || kind == 0) return 0;
  const char* c = kKinds[kind].code;
  // Packs the first character into the highest byte, so "BASE" becomes 0x42415345. Going through
  // uint8_t keeps a character above 127 from spreading its sign over the other bytes.
  return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 |
         uint32_t(uint8_t(c[2])) << 8 | uint32_t(uint8_t(c[3]));
}

const char* KindLongName(uint32_t kind) { return kind < kKindCount ? kKinds[kind].longName : ""; }

// Falls back to the long name where the table has no shorter one, so the result is never null. A
// kind outside the table gives an empty string.
const char* KindShortName(uint32_t kind) {
  if (kind >= kKindCount) return "";
  return kKinds[kind].shortName != nullptr ? kKinds[kind].shortName : kKinds[kind].longName;
}

// The ranges follow the order of kKinds: 5 to 24 are the airplanes and 37 to 39 the helicopters.
bool IsAirplaneKind(uint32_t kind) { return kind >= 5 && kind <= 24; }
bool IsHelicopterKind(uint32_t kind) { return kind >= 37 && kind <= 39; }
// These kinds get the large airplane icon in IconFor: the B-52G, E2CA, B-2, E-3, 727, DC-10 and
// TU-20.
bool IsLargeAirplaneKind(uint32_t kind) {
  return kind == 12 || kind == 14 || kind == 15 || kind == 17 || kind == 18 || kind == 19 ||
         kind == 24;
}

// Decoding a file relies on this test to keep kind and category in step. The single vehicles,
// kinds 26 to 33, belong to no category, because they occur only inside a column.
bool IsKindOfCategory(uint32_t category, uint32_t kind) {
  switch (category) {
    case kCategoryAirplane: return IsAirplaneKind(kind);
    case kCategoryColumn: return kind == kKindColumn;
    case kCategoryShip: return kind >= kKindFreighter && kind <= 36;
    case kCategoryHelicopter: return IsHelicopterKind(kind);
    case kCategorySam: return kind >= kKindFirstSam && kind <= kKindPatriot;
    case kCategoryAaa: return kind == kKindAaa;
    case kCategoryAirbase: return kind == kKindBase;
    case kCategoryTarget: return kind == kKindTarget;
    case kCategoryCarrier: return kind == kKindCarrier;
    default: return false;
  }
}

const char* CommandTypeName(uint32_t type) {
  const CommandRecord* record = CommandAt(type);
  return record != nullptr ? record->name : "Invalid Command Type";
}

// A number past the table is brought down to the last entry, "Invalid Loadout".
const char* LoadoutName(uint32_t loadout) {
  return kLoadoutNames[std::min<uint32_t>(loadout, kLoadoutCount)];
}

// ---------------------------------------------------------------------------------------------
// Units

bool InitMissionUnit(MissionDocument& doc, MissionUnit* unit, uint32_t category, int32_t mapX,
                     int32_t mapY) {
  // The unit is refused before an id is taken, so a failed call leaves the document's next id
  // alone.
  if (unit == nullptr || category < 1 || category > kCategoryCount || mapX < 0 || mapY < 0) {
    return false;
  }
  const bool friendly = gNewUnitSide == 1;
  unit->id = doc.nextUnitId++;
  unit->category = category;
  switch (category) {
    case kCategoryAirplane: unit->kind = friendly ? kKindFriendlySv41 : kKindMig21; break;
    case kCategoryColumn: unit->kind = kKindColumn; break;
    case kCategoryShip: unit->kind = kKindGunboat; break;
    case kCategoryHelicopter: unit->kind = friendly ? kKindBlackhawk : kKindHind; break;
    case kCategorySam: unit->kind = friendly ? kKindHawk : kKindSam3; break;
    case kCategoryAaa: unit->kind = kKindAaa; break;
    // Airbases, targets and carriers leave here with kind 0, so the caller has to set the kind.
    // Until then GetTargetPlace finds no place for a target.
    default: unit->kind = 0; break;
  }
  // A negative number names no airbase: GetTargetPlace accepts only 0 to 6.
  unit->number = -2;
  unit->side = gNewUnitSide;
  unit->fixed = category == kCategoryAirbase || category == kCategoryTarget ? 1 : 0;
  unit->objectiveClass = 0;
  unit->appearance = 100;
  unit->waypoints.clear();
  auto waypoint = std::make_unique<MissionWaypoint>();
  SetWaypointPosition(waypoint.get(), mapX, mapY);
  auto command = std::make_unique<MissionCommand>();
  // The category doubles as the command type, since types 1 to 9 are the Initialize commands in
  // category order.
  SetCommandDefaults(doc, command.get(), category);
  waypoint->commands.push_back(std::move(command));
  unit->waypoints.push_back(std::move(waypoint));
  // These three read what was set above. The armament text of an airplane needs the loadout in the
  // Initialize command, and the icon needs kind, side and place.
  unit->placeItems = CountPlaceItems(unit);
  SetArmamentText(unit);
  UpdateUnitIcon(unit, false);
  return true;
}

// The side chosen here also becomes the side of units made later. The stored icon is not
// recomputed by this call.
void SetUnitSide(MissionUnit* unit, uint8_t side) {
  if (unit == nullptr) return;
  unit->side = side;
  gNewUnitSide = side;
}

// A class outside the table is ignored and the unit keeps the one it had.
void SetObjectiveClass(MissionUnit* unit, uint32_t objectiveClass) {
  if (unit != nullptr && objectiveClass < kObjectiveClasses) unit->objectiveClass = objectiveClass;
}

// Gives one place number for three kinds of storage. A target keeps its place in slot 1 of its
// Initialize command, an airbase with number 0 to 6 stands at places 2 to 8, and a carrier is
// place 1. 0 means no place, and is also the answer for a slot or number out of range.
uint32_t GetTargetPlace(const MissionUnit* unit) {
  if (unit == nullptr) return 0;
  if (unit->category == kCategoryTarget && unit->kind == kKindTarget) {
    const MissionCommand* init = InitializeCommand(unit);
    return init != nullptr && init->params[1] < uint32_t(kPlaceCount) ? init->params[1] : 0;
  }
  if (unit->category == kCategoryAirbase) {
    return unit->number >= 0 && unit->number <= 6 ? uint32_t(unit->number + 2) : 0;
  }
  if (unit->category == kCategoryCarrier) return 1;
  return 0;
}

// The cached item count has to follow the place, because CountUnitObjectiveItems reads it.
// DrawMissionUnit picks the icon for the new place when the unit is next drawn.
void SetTargetPlace(MissionUnit* unit, uint32_t place) {
  if (unit == nullptr || unit->category != kCategoryTarget || unit->kind != kKindTarget ||
      place >= uint32_t(kPlaceCount)) {
    return;
  }
  if (MissionCommand* init = InitializeCommand(unit)) init->params[1] = place;
  unit->placeItems = CountPlaceItems(unit);
}

// The result is capped at kMaxPlaceItems however many items the place has.
uint32_t CountPlaceItems(const MissionUnit* unit) {
  const uint32_t place = GetTargetPlace(unit);
  if (place == 0) return 0;
  return std::min<uint32_t>(uint32_t(PlaceItems(kTheatrePlaces[place]).size()), kMaxPlaceItems);
}

// A column counts vehicle by vehicle, a target with a place counts all items of that place, and
// any other unit counts as one.
uint32_t CountUnitObjectiveItems(const MissionUnit* unit, uint32_t objectiveClass) {
  if (unit == nullptr) return 0;
  if (unit->category == kCategoryColumn) {
    const MissionCommand* init = InitializeCommand(unit);
    if (init == nullptr) return 0;
    uint32_t count = 0;
    for (int i = 1; i <= 8; ++i) {
      // The class of the vehicle in slot i stands eight slots further on. A column with kind 26 in
      // slot 3 and class 2 in slot 11 adds one to class 2. Empty slots are skipped whatever their
      // class says.
      if (init->params[i] != 0 && init->params[8 + i] == objectiveClass) ++count;
    }
    return count;
  }
  if (unit->category == kCategoryTarget && GetTargetPlace(unit) != 0) {
    return unit->objectiveClass == objectiveClass ? unit->placeItems : 0;
  }
  return unit->objectiveClass == objectiveClass ? 1 : 0;
}

// Ids 1 to kBuiltInUnits belong to the units a mission starts with, and they can't be deleted.
bool IsUnitDeletable(const MissionUnit* unit) {
  return unit != nullptr && (unit->id < 1 || unit->id > kBuiltInUnits);
}

// Depends on the category alone, so ReadUnit can call it before the unit has any waypoints. Units
// with a limit of 1 have a position but no route.
uint32_t MaxWaypoints(const MissionUnit* unit) {
  if (unit == nullptr) return 0;
  if (unit->category == kCategoryAirplane || unit->category == kCategoryHelicopter) return 20;
  if (unit->category == kCategoryColumn) return 2;
  return 1;
}

// Slot 1 of the Initialize command is 0 for a start in the air. Units that don't fly, and units
// without that command, give false.
bool IsAirborneStart(const MissionUnit* unit) {
  if (unit == nullptr ||
      (unit->category != kCategoryAirplane && unit->category != kCategoryHelicopter)) {
    return false;
  }
  const MissionCommand* init = InitializeCommand(unit);
  return init != nullptr && init->params[1] == 0;
}

// Counts from 0, with -1 for the last waypoint. Any other index outside the list gives null.
MissionWaypoint* GetUnitWaypoint(const MissionUnit* unit, int32_t n) {
  if (unit == nullptr || unit->waypoints.empty()) return nullptr;
  if (n == -1) return unit->waypoints.back().get();
  if (n < 0 || size_t(n) >= unit->waypoints.size()) return nullptr;
  return unit->waypoints[size_t(n)].get();
}

int32_t WaypointIndex(const MissionUnit* unit, const MissionWaypoint* waypoint) {
  if (unit == nullptr || waypoint == nullptr) return -1;
  for (size_t i = 0; i < unit->waypoints.size(); ++i) {
    if (unit->waypoints[i].get() == waypoint) return int32_t(i);
  }
  return -1;
}

// A unit has no position of its own: it stands at its first waypoint. Without one the answer is
// the map's origin.
MapPoint GetUnitPosition(const MissionUnit* unit) {
  const MissionWaypoint* first = GetUnitWaypoint(unit, 0);
  return first != nullptr ? MapPoint{first->mapX, first->mapY} : MapPoint{0, 0};
}

bool UnitHasCommand(const MissionUnit* unit, uint32_t type) {
  if (unit == nullptr) return false;
  for (const auto& waypoint : unit->waypoints) {
    for (const auto& command : waypoint->commands) {
      if (command->type == type) return true;
    }
  }
  return false;
}

MissionCommand* FirstCommand(const MissionWaypoint* waypoint) {
  return waypoint != nullptr && !waypoint->commands.empty() ? waypoint->commands.front().get()
                                                            : nullptr;
}

// Null when the first command's type differs from the unit's category, so callers can read its
// slots knowing which layout they have. Changing a unit's category without replacing this command
// makes its settings unreachable.
MissionCommand* InitializeCommand(const MissionUnit* unit) {
  MissionCommand* first = FirstCommand(GetUnitWaypoint(unit, 0));
  return first != nullptr && first->type == unit->category ? first : nullptr;
}

bool IsLandingWaypoint(const MissionWaypoint* waypoint) {
  const MissionCommand* first = FirstCommand(waypoint);
  return first != nullptr && first->type == kCommandLand;
}

// `where` is the index to insert after, or -2 for after the selected waypoint; anything else
// appends. With waypoints 0 to 3, a `where` of 1 makes the new one index 2. The new waypoint
// becomes the selected one, but the selection level is left to the caller.
MissionWaypoint* InsertWaypoint(MissionUnit* unit, int32_t mapX, int32_t mapY, int32_t where) {
  if (unit == nullptr || unit->waypoints.size() >= MaxWaypoints(unit) || mapX < 0 || mapY < 0) {
    return nullptr;
  }
  size_t at = unit->waypoints.size();
  if (where == -2) {
    const int32_t selected = WaypointIndex(unit, gSelectedWaypoint);
    if (selected >= 0) at = size_t(selected) + 1;
  } else if (where >= 0 && size_t(where) < unit->waypoints.size()) {
    at = size_t(where) + 1;
  }
  auto waypoint = std::make_unique<MissionWaypoint>();
  SetWaypointPosition(waypoint.get(), mapX, mapY);
  // Taken before the move, after which the unique_ptr is empty. The waypoint itself stays where it
  // is, so the pointer remains good.
  MissionWaypoint* made = waypoint.get();
  unit->waypoints.insert(unit->waypoints.begin() + std::ptrdiff_t(at), std::move(waypoint));
  gSelectedWaypoint = made;
  gSelectedCommand = nullptr;
  return made;
}

void RemoveWaypointAt(MissionUnit* unit, int32_t index) {
  if (unit == nullptr || index < 0 || size_t(index) >= unit->waypoints.size()) return;
  MissionWaypoint* waypoint = unit->waypoints[size_t(index)].get();
  // The selection is dropped before the waypoint is freed. The command goes with it, because the
  // waypoint owns its commands.
  if (gSelectedWaypoint == waypoint) {
    gSelectedWaypoint = nullptr;
    gSelectedCommand = nullptr;
  }
  unit->waypoints.erase(unit->waypoints.begin() + index);
}

uint32_t IconFor(const MissionUnit* unit, bool selected) {
  if (unit == nullptr || unit->category < 1 || unit->category > kCategoryCount) return 0;
  // Starts with the category's row and replaces it for special cases: the player's and the large
  // airplanes, and targets at a bridge or a friendly site. 0 means that the category is invalid.
  IconRow row = kCategoryIcons[unit->category - 1];
  if (unit->category == kCategoryAirplane) {
    if (unit->kind == kKindPlayer) row = kPlayerIcons;
    else if (IsLargeAirplaneKind(unit->kind)) row = kLargeAirplaneIcons;
  } else if (unit->category == kCategoryTarget) {
    const uint32_t place = GetTargetPlace(unit);
    if (place != 0 && kTheatrePlaces[place].type == PlaceType::Bridge) row = kBridgeIcons;
    else if (place != 0 && kTheatrePlaces[place].type == PlaceType::FriendlySite) row = kFriendlySiteIcons;
  }
  const bool friendly = unit->side == 1;
  if (selected) return friendly ? row.selectedFriendly : row.selectedEnemy;
  return friendly ? row.friendly : row.enemy;
}

void UpdateUnitIcon(MissionUnit* unit, bool selected) {
  if (unit != nullptr) unit->icon = IconFor(unit, selected);
}

// Works out the look from the current selection. SelectUnit gives the look itself, since it
// changes the selection along the way.
void UpdateUnitIcon(MissionUnit* unit) { UpdateUnitIcon(unit, unit != nullptr && unit == gSelectedUnit); }

// Gives the unselected icon without storing it, for callers that hold a const unit.
uint32_t GetUnitIcon(const MissionUnit* unit) { return IconFor(unit, false); }

// The kind decides the text first, and then an airplane's loadout name replaces it. The player's
// airplane is left out of that and ends up with an empty text. Call this again after changing the
// kind or the loadout, as the text is a stored copy.
void SetArmamentText(MissionUnit* unit) {
  if (unit == nullptr) return;
  const char* text = "";
  switch (unit->kind) {
    case 26: text = "120mm cannon"; break;
    case 28: text = "23mm cannon x 4"; break;
    case 32: text = "SS1C missile"; break;
    case 33: text = "125mm cannon"; break;
    case 35: text = "23mm cannon"; break;
    case 47: text = "30mm cannon"; break;
    default:
      if (unit->kind >= kKindFirstSam && unit->kind <= kKindPatriot) text = "Radar SAM";
      break;
  }
  if (unit->category == kCategoryAirplane && unit->kind != kKindPlayer) {
    const MissionCommand* init = InitializeCommand(unit);
    // Slot 4 of an airplane's Initialize command is the loadout. Without the command, loadout 0 is
    // named.
    text = LoadoutName(init != nullptr ? init->params[4] : 0);
  }
  std::snprintf(unit->text, sizeof unit->text, "%s", text);
}

uint32_t GetUnitLoadout(const MissionUnit* unit) {
  if (unit == nullptr || unit->category != kCategoryAirplane) return 0;
  const MissionCommand* init = InitializeCommand(unit);
  return init != nullptr ? init->params[4] : 0;
}

// Airbases go by number and other units by kind. For a column, a slot from 1 to 8 gives the photo
// of that vehicle, while any other slot gives the column's own entry, which is 0.
uint32_t GetUnitPhoto(const MissionUnit* unit, int32_t columnSlot) {
  if (unit == nullptr) return 0;
  uint32_t kind = unit->kind;
  if (kind == kKindBase) {
    return unit->number >= 0 && unit->number <= 6 ? kBasePhotos[unit->number] : 0;
  }
  if (unit->category == kCategoryColumn && columnSlot >= 1 && columnSlot <= 8) {
    const MissionCommand* init = InitializeCommand(unit);
    kind = init != nullptr ? init->params[columnSlot] : 0;
  }
  return kind < kKindCount ? kKindPhotos[kind] : 0;
}

// Finds the nearest airbase, placed target or carrier less than 16 map units away, or null. On
// equal distances the earlier unit in the document wins.
MissionUnit* FindPlaceUnitNear(const MissionDocument& doc, int32_t mapX, int32_t mapY) {
  MissionUnit* best = nullptr;
  double bestDistance = 16.0;
  for (const auto& unit : doc.units) {
    if (unit->kind != kKindBase && unit->kind != kKindTarget && unit->kind != kKindCarrier) continue;
    if (unit->kind == kKindTarget && GetTargetPlace(unit.get()) == 0) continue;
    const double d = MapDistance(MapPoint{mapX, mapY}, GetUnitPosition(unit.get()));
    if (d < bestDistance) {
      bestDistance = d;
      best = unit.get();
    }
  }
  return best;
}

// Takes airbases of the given side only, but a carrier of either side when `withCarrier` is set. A
// base 8000 map units away or further is not found.
MissionUnit* FindNearestBaseUnit(const MissionDocument& doc, int32_t mapX, int32_t mapY,
                                 uint8_t side, bool withCarrier) {
  MissionUnit* best = nullptr;
  double bestDistance = 8000.0;
  for (const auto& unit : doc.units) {
    const bool base = unit->category == kCategoryAirbase && unit->side == side;
    const bool carrier = withCarrier && unit->category == kCategoryCarrier;
    if (!base && !carrier) continue;
    const double d = MapDistance(MapPoint{mapX, mapY}, GetUnitPosition(unit.get()));
    if (d < bestDistance) {
      bestDistance = d;
      best = unit.get();
    }
  }
  return best;
}

// ---------------------------------------------------------------------------------------------
// Waypoints and commands

void SetWaypointPosition(MissionWaypoint* waypoint, int32_t mapX, int32_t mapY) {
  // A point off the map leaves the waypoint as it was, with no sign to the caller.
  if (waypoint == nullptr || mapX < 0 || mapY < 0 || mapX >= kMapCoordinateLimit ||
      mapY >= kMapCoordinateLimit) {
    return;
  }
  waypoint->mapX = mapX;
  waypoint->mapY = mapY;
  // Map and world coordinates describe the same point and have to change together, so waypoints
  // are moved through this function.
  const WorldPoint world = MapToWorld(mapX, mapY);
  waypoint->worldX = world.x;
  waypoint->worldZ = world.z;
}

// Counts from 1, unlike GetUnitWaypoint: 1 is the first command, and 0 gives null.
MissionCommand* GetWaypointCommand(const MissionWaypoint* waypoint, int32_t n) {
  if (waypoint == nullptr || n < 1 || size_t(n) > waypoint->commands.size()) return nullptr;
  return waypoint->commands[size_t(n) - 1].get();
}

int32_t CommandCount(const MissionWaypoint* waypoint) {
  return waypoint != nullptr ? int32_t(waypoint->commands.size()) : 0;
}

// `index` is the one-based position the new command takes. Among three commands, 2 puts it before
// the second, while 0 or 4 puts it at the end. The new command becomes selected at the command
// level.
MissionCommand* AddCommand(MissionDocument& doc, MissionWaypoint* waypoint, uint32_t type,
                           int32_t index) {
  if (waypoint == nullptr || CommandAt(type) == nullptr) return nullptr;
  auto command = std::make_unique<MissionCommand>();
  MissionCommand* made = command.get();
  size_t at = waypoint->commands.size();
  if (index >= 1 && size_t(index) <= waypoint->commands.size()) at = size_t(index) - 1;
  // An Initialize, landing or bombing command keeps its first place.
  if (at == 0 && MustStayFirst(FirstCommand(waypoint))) at = 1;
  waypoint->commands.insert(waypoint->commands.begin() + std::ptrdiff_t(at), std::move(command));
  // The type is set here along with the parameters. For a landing this may also move the selected
  // waypoint to the chosen base.
  SetCommandDefaults(doc, made, type);
  gSelectedCommand = made;
  gSelectionLevel = kSelectCommand;
  return made;
}

// Moves the command one step towards the start of the route. From the top of its list it goes to
// the end of `previous`, and without a previous waypoint nothing happens and the result is false.
bool MoveCommandUp(MissionWaypoint* waypoint, int32_t index, MissionWaypoint* previous) {
  if (waypoint == nullptr || index < 1 || size_t(index) > waypoint->commands.size()) return false;
  auto& list = waypoint->commands;
  if (index > 1) {
    // Only the owning pointers change places, so a selected command stays selected.
    std::swap(list[size_t(index) - 1], list[size_t(index) - 2]);
    return true;
  }
  if (previous == nullptr) return false;
  // The command is taken out before its empty slot is erased, so it is handed over and not freed.
  std::unique_ptr<MissionCommand> command = std::move(list.front());
  list.erase(list.begin());
  MissionCommand* moved = command.get();
  previous->commands.push_back(std::move(command));
  // The command has left its waypoint, so the selected waypoint has to follow or the pair would no
  // longer belong together.
  gSelectedWaypoint = previous;
  gSelectedCommand = moved;
  return true;
}

// The mirror of MoveCommandUp: the last command of a list goes to the front of `next`, which keeps
// the order along the route.
bool MoveCommandDown(MissionWaypoint* waypoint, int32_t index, MissionWaypoint* next) {
  if (waypoint == nullptr || index < 1 || size_t(index) > waypoint->commands.size()) return false;
  auto& list = waypoint->commands;
  if (size_t(index) < list.size()) {
    std::swap(list[size_t(index) - 1], list[size_t(index)]);
    return true;
  }
  if (next == nullptr) return false;
  std::unique_ptr<MissionCommand> command = std::move(list.back());
  list.pop_back();
  MissionCommand* moved = command.get();
  next->commands.insert(next->commands.begin(), std::move(command));
  gSelectedWaypoint = next;
  gSelectedCommand = moved;
  return true;
}

// One-based like GetWaypointCommand. The selection is cleared before the command it points to is
// freed, and choosing a new one is left to the caller.
void RemoveCommandAt(MissionWaypoint* waypoint, int32_t index) {
  if (waypoint == nullptr || index < 1 || size_t(index) > waypoint->commands.size()) return;
  if (gSelectedCommand == waypoint->commands[size_t(index) - 1].get()) gSelectedCommand = nullptr;
  waypoint->commands.erase(waypoint->commands.begin() + (index - 1));
}

uint32_t GetCommandType(const MissionCommand* command) {
  return command != nullptr ? command->type : 0;
}

int32_t GetCommandPanel(const MissionCommand* command) {
  const CommandRecord* record = CommandAt(GetCommandType(command));
  return record != nullptr ? record->panel : 0;
}

namespace {

// The first of bases `from` to 8 where the kind may land (0 when none).
uint32_t FirstLandingBase(const MissionDocument& doc, uint32_t kind, uint32_t from,
                          const MissionUnit* unit) {
  // Stops at the first base that LandingStatus reports free. The callers start at 2 or 5, so the
  // carrier, base 1, is not tried here.
  for (uint32_t b = from; b <= 8; ++b) {
    if (LandingStatus(doc, kind, b, unit) == kBaseFree) return b;
  }
  return 0;
}

// Where a unit lands at base b: the carrier unit's position or the airbase place's map point.
bool BaseLandingPoint(const MissionDocument& doc, uint32_t base, MapPoint* point) {
  if (base == 1) {
    const MissionUnit* carrier = FindMissionUnit(doc, kCategoryCarrier, -1, -1);
    if (carrier == nullptr) return false;
    *point = GetUnitPosition(carrier);
    return true;
  }
  if (base < 2 || base > 8) return false;
  *point = PlaceMapPoint(base);
  return true;
}

// Prefers the base nearest to the waypoint before the landing. If that one is not free, the first
// free base from the side's own start is taken, and if there is none the nearest stays. The unit
// comes from the selection, not from the command.
void ChooseLandingBase(const MissionDocument& doc, MissionCommand* command) {
  MissionUnit* unit = gSelectedUnit;
  // Side 0 starts its search at base 5 and side 1 at base 2.
  const uint32_t firstOfSide = unit != nullptr && unit->side == 0 ? 5 : 2;
  const uint32_t kind = unit != nullptr ? unit->kind : 0;
  uint32_t base = 0;
  bool found = false;
  if (unit != nullptr && unit->waypoints.size() >= 2) {
    // The last waypoint is the landing itself, so the distance is measured from the one before it.
    // With waypoints 0 to 3, that is waypoint 2.
    const MissionWaypoint* before = unit->waypoints[unit->waypoints.size() - 2].get();
    const MissionUnit* near = FindNearestBaseUnit(doc, before->mapX, before->mapY, unit->side,
                                                  CanUseCarrier(kind));
    if (near != nullptr) {
      found = true;
      // Base numbers are place numbers: 1 is the carrier, and airbase number 3 is base 5.
      base = near->category == kCategoryCarrier ? 1 : GetTargetPlace(near);
      if (LandingStatus(doc, kind, base, unit) != kBaseFree) {
        if (const uint32_t other = FirstLandingBase(doc, kind, firstOfSide, unit)) base = other;
      }
    }
  }
  if (!found) {
    base = FirstLandingBase(doc, kind, firstOfSide, unit);
    // The command needs some base even when none is free, because a landing base outside 1 to 8 is
    // refused when a mission file is read.
    if (base == 0) base = firstOfSide;
  }
  command->landingBase = base;
  command->params[1] = 1;
  MapPoint point{0, 0};
  // The waypoint is moved onto the base only when a base was found near the route. Otherwise it
  // stays where the user put it.
  if (found && gSelectedWaypoint != nullptr && BaseLandingPoint(doc, base, &point)) {
    SetWaypointPosition(gSelectedWaypoint, point.x, point.y);
  }
}

}  // namespace

// Clears all parameters first, so nothing of an earlier type stays in slots the new type doesn't
// set. An unknown type returns false before anything is changed.
bool SetCommandDefaults(const MissionDocument& doc, MissionCommand* command, uint32_t type) {
  const CommandRecord* record = CommandAt(type);
  if (command == nullptr || record == nullptr) return false;
  command->type = type;
  for (uint32_t& p : command->params) p = 0;
  command->landingBase = 0;
  // Defaults start at slot 1. Set Aggressiveness has one default of 2, so slot 1 becomes 2 and the
  // others stay 0.
  for (int i = 0; i < record->parameterCount; ++i) command->params[i + 1] = record->defaults[i];
  if (type == kCommandLand) ChooseLandingBase(doc, command);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Selection and deletion

void SelectUnit(MissionDocument& doc, MissionUnit* unit, bool force) {
  if (unit == gSelectedUnit && !force) return;
  MissionUnit* previous = gSelectedUnit;
  gSelectedUnit = unit;
  // The earlier unit may have been removed in the meantime, so it is touched only if the document
  // still holds it.
  if (previous != nullptr && IsDocumentUnit(doc, previous)) UpdateUnitIcon(previous, false);
  if (unit == nullptr) {
    gSelectedWaypoint = nullptr;
    gSelectedCommand = nullptr;
    return;
  }
  if (unit->category != kCategoryAirbase && unit->category != kCategoryTarget &&
      unit->category != kCategoryCarrier) {
    auto it = std::find_if(doc.units.begin(), doc.units.end(),
                           [&](const std::unique_ptr<MissionUnit>& u) { return u.get() == unit; });
    // Moves the unit to the end of the list and keeps the others in order: A, B, C, D with B
    // selected becomes A, C, D, B. Indexes into the list change, but pointers stay good because
    // the units themselves don't move. Bases, targets and carriers keep their place.
    if (it != doc.units.end()) std::rotate(it, it + 1, doc.units.end());
  }
  UpdateUnitIcon(unit, true);
  // Forced, so the first command is selected and the tab is chosen again even if this waypoint was
  // already selected. gSelectedUnit has to be set by now, because SelectWaypoint compares against
  // it.
  SelectWaypoint(GetUnitWaypoint(unit, 0), true);
  if (EditorMapScreen* map = GetEditorMap()) RestartMapBlink(map);
}

// Selects the waypoint's first command along with it, or none if the waypoint is null or empty.
void SelectWaypoint(MissionWaypoint* waypoint, bool force) {
  if (waypoint == gSelectedWaypoint && !force) return;
  gSelectedWaypoint = waypoint;
  gSelectedCommand = FirstCommand(waypoint);
  // The argument is true only for the selected unit's first waypoint, the one that stands for the
  // unit itself.
  ShowTabForWaypoint(waypoint != nullptr && waypoint == GetUnitWaypoint(gSelectedUnit, 0));
}

void SelectCommand(MissionCommand* command) { gSelectedCommand = command; }

void DeleteSelectedUnit(MissionDocument& doc) {
  MissionUnit* unit = gSelectedUnit;
  if (unit == nullptr) return;
  if (!IsUnitDeletable(unit)) {
    PlayBeep();
    return;
  }
  // Cleared first, while `unit` keeps the address, so no selection pointer is left to a unit that
  // has been removed.
  ClearEditorSelection();
  RemoveMissionUnit(doc, unit);
}

void DeleteSelectedWaypoint(MissionDocument&) {
  MissionUnit* unit = gSelectedUnit;
  const int32_t index = WaypointIndex(unit, gSelectedWaypoint);
  if (index < 0) return;
  // The first waypoint is the unit itself.
  if (index == 0) {
    PlayBeep();
    return;
  }
  RemoveWaypointAt(unit, index);
  // Selects the waypoint that moved into the gap, or the new last one. Of four waypoints, deleting
  // index 1 selects the former index 2, and deleting index 3 selects index 2.
  MissionWaypoint* next = GetUnitWaypoint(unit, std::min<int32_t>(index, int32_t(unit->waypoints.size()) - 1));
  SelectWaypoint(next, true);
  // With only the first waypoint left there is no route any more, so the unit as a whole is
  // selected.
  gSelectionLevel = unit->waypoints.size() == 1 ? kSelectUnit : kSelectWaypoint;
}

// Some commands stand for more than themselves: deleting an Initialize command deletes the unit,
// and deleting a landing deletes its waypoint. Both keep their own refusals.
void DeleteSelectedCommand(MissionDocument& doc) {
  MissionCommand* command = gSelectedCommand;
  MissionWaypoint* waypoint = gSelectedWaypoint;
  const int32_t index = CommandIndex(waypoint, command);
  if (command == nullptr || index < 0) return;
  if (command->type <= kCategoryCount) {
    DeleteSelectedUnit(doc);
    return;
  }
  if (command->type == kCommandLand) {
    DeleteSelectedWaypoint(doc);
    return;
  }
  RemoveCommandAt(waypoint, index + 1);
  const int32_t count = CommandCount(waypoint);
  // The one-based position stays the same, or becomes the last. Of three commands, deleting the
  // second selects the former third, and deleting the third selects the second.
  gSelectedCommand = count == 0 ? nullptr : GetWaypointCommand(waypoint, std::min(index + 1, count));
  gSelectionLevel = gSelectedCommand != nullptr ? kSelectCommand : kSelectWaypoint;
}

// ---------------------------------------------------------------------------------------------
// Drawing and hit tests

namespace {

// The white copy goes first, shifted down and right, so that the black text lies on top and stays
// readable over the map.
void DrawTextTwice(const char* text, int32_t x, int32_t y, int32_t shadow) {
  DrawTextString(text, x + shadow, y + shadow, true, gColourWhite, gColourWhite);
  DrawTextString(text, x, y, true, gColourBlack, gColourBlack);
}

void DrawWaypointMarker(ScreenPoint p, bool ofSelectedUnit, bool selected) {
  // The box is 2r + 1 pixels wide: 11 for the selected unit's waypoints and 7 for the others.
  const int32_t r = ofSelectedUnit ? 5 : 3;
  const DrawRect box{p.x - r, p.y - r, p.x + r + 1, p.y + r + 1};
  PaintOval(box, selected ? kSelectedGrey : kMarkerGrey);
  FrameArc(box, 195, 60, 2, selected ? kSelectedLight : kMarkerLight);
  FrameArc(box, 60, 195, 2, selected ? kSelectedDark : kMarkerDark);
  if (selected) {
    FrameOval(DrawRect{box.left - 2, box.top - 2, box.right + 2, box.bottom + 2}, 1, gColourBlack);
  }
}

// Centres the picture on the point. The right and bottom edges lie just outside it: at x 100, a
// picture 15 wide covers 93 to 107 and the right edge is 108.
DrawRect IconRect(ScreenPoint p, uint32_t icon) {
  const PictureSize size = GetPictureSize(icon);
  const int32_t left = p.x - size.width / 2, top = p.y - size.height / 2;
  return DrawRect{left, top, left + size.width, top + size.height};
}

// A target without a place is neither drawn nor hit, and gets no name.
bool IsDrawnOnMap(const MissionUnit* unit) {
  return !(unit->category == kCategoryTarget && GetTargetPlace(unit) == 0);
}

// Font, size and weight are shared drawing state, so each function that measures or draws text
// sets them again first.
void UseMapFont(bool bold) {
  SetTextFontId(2);
  SetTextPointSize(9);
  if (bold) SetTextBold(); else ClearTextBold();
}

}  // namespace

// Stores the icon for the look it is asked to draw, so unit->icon is what HitTestUnitIcon and the
// name layout measure afterwards.
void DrawMissionUnit(const EditorMapScreen& map, MissionUnit* unit, bool selectedLook) {
  if (unit == nullptr || !IsDrawnOnMap(unit)) return;
  UpdateUnitIcon(unit, selectedLook);
  const MapPoint position = GetUnitPosition(unit);
  const ScreenPoint p = MapToScreenPoint(map, position.x, position.y);
  const DrawRect icon = IconRect(p, unit->icon);
  if (unit->category == kCategorySam || unit->category == kCategoryAaa) {
    // The range for AAA, and for a SAM whose kind is outside the range table.
    int32_t miles = 1;
    if (unit->category == kCategorySam && unit->kind >= kKindFirstSam && unit->kind <= kKindPatriot) {
      miles = kSamRangeMiles[unit->kind - kKindFirstSam];
    }
    // The circle shrinks as the zoom value grows. It is left out once its radius is no larger than
    // the icon's width.
    const int32_t radius = int32_t(float(miles * kMapPixelsPerMile) / GetMapZoom(map));
    if (radius > icon.right - icon.left) {
      FrameOval(DrawRect{p.x - radius, p.y - radius, p.x + radius, p.y + radius}, 1,
                unit->side == 1 ? kRangeFriendly : kRangeEnemy);
    }
  }
  // Drawn after the range circle, so that the icon is on top.
  DrawPicture(unit->icon, icon.left, icon.top);
  if (unit == gSelectedUnit && gSelectionLevel == kSelectUnit) {
    FrameRectangle(DrawRect{icon.left - 1, icon.top - 1, icon.right + 1, icon.bottom + 1}, 1,
                   gColourBlack);
  }
}

namespace {

// Boxes that only share an edge do not intersect: one ending at x 10 and one starting there are
// apart.
bool Intersect(const DrawRect& a, const DrawRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Growing one box before Intersect asks for a gap: with `by` at 2, boxes closer than two pixels
// count as touching.
DrawRect Grown(const DrawRect& r, int32_t by) {
  return DrawRect{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

bool Inside(const DrawRect& r, const DrawRect& area) {
  return r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom;
}

// The box moved the least way that puts it inside the area (it is never larger than the view).
DrawRect KeptInside(DrawRect r, const DrawRect& area) {
  // At most one side of each axis overruns, as the box fits the area. With an area from 0 to 100,
  // a box from 90 to 120 moves by -20 to 70 to 100.
  const int32_t dx = r.left < area.left ? area.left - r.left : r.right > area.right ? area.right - r.right : 0;
  const int32_t dy = r.top < area.top ? area.top - r.top : r.bottom > area.bottom ? area.bottom - r.bottom : 0;
  return DrawRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Only bases, targets and carriers have names on the map. Null also covers those without a place.
const char* PlaceNameOf(const MissionUnit* unit) {
  if (unit->category != kCategoryAirbase && unit->category != kCategoryTarget &&
      unit->category != kCategoryCarrier) {
    return nullptr;
  }
  const uint32_t place = GetTargetPlace(unit);
  return place != 0 ? kTheatrePlaces[place].name : nullptr;
}

// Names stand this far apart, so that two never read as one.
constexpr int32_t kLabelGap = 2;

}  // namespace

// Works in two passes over the names whose icons are in view. Names with a free usual place get it
// first, and the rest are fitted around them or left out. The labels returned point to units and
// to names held elsewhere, so they last no longer than the document's units.
std::vector<PlaceLabel> LayOutPlaceLabels(const EditorMapScreen& map, const MissionDocument& doc) {
  struct Candidate {
    const MissionUnit* unit;
    const char* name;
    DrawRect icon;
    ScreenPoint at;
    int32_t width, height;  // the text and its shadow
  };
  const DrawRect view = map.viewRect;
  // Set before measuring. DrawPlaceLabels sets the same font, or the boxes would not match the
  // text.
  UseMapFont(false);
  const int font = CurrentStyleFont();
  const int32_t textHeight = FontCellHeight(font);
  std::vector<Candidate> named;
  std::vector<DrawRect> icons;  // every icon in the view, which a name should leave uncovered
  for (const auto& owned : doc.units) {
    const MissionUnit* unit = owned.get();
    if (!IsDrawnOnMap(unit)) continue;
    const MapPoint position = GetUnitPosition(unit);
    const ScreenPoint p = MapToScreenPoint(map, position.x, position.y);
    const DrawRect icon = IconRect(p, unit->icon != 0 ? unit->icon : GetUnitIcon(unit));
    if (!Intersect(icon, view)) continue;
    // Added before the name test, so that icons of units without a name are kept clear as well.
    icons.push_back(icon);
    const char* name = PlaceNameOf(unit);
    if (name == nullptr) continue;
    const int32_t width = TextRunWidth(font, name, std::strlen(name)) + 1;
    // A name that can't fit into the view is dropped here, which is what lets KeptInside assume
    // that its box fits.
    if (width + 1 > view.right - view.left || textHeight + 1 > view.bottom - view.top) continue;
    named.push_back(Candidate{unit, name, icon, p, width, textHeight + 1});
  }
  // The selected place is laid out first, so that its name is the last to be left out.
  std::stable_partition(named.begin(), named.end(),
                        [](const Candidate& c) { return c.unit == gSelectedUnit; });

  auto box = [](int32_t x, int32_t y, const Candidate& c) {
    return DrawRect{x, y, x + c.width, y + c.height};
  };
  // Centred below the icon: where the name goes when it is free.
  auto usual = [&](const Candidate& c) {
    // Centred by the text without its shadow column: with a width of 41, the text is 40 wide and
    // starts 20 pixels left of the icon's centre.
    return box(c.at.x - (c.width - 1) / 2, c.icon.bottom + 1, c);
  };
  auto coversAnIcon = [&](const DrawRect& r, const DrawRect* except) {
    for (const DrawRect& icon : icons) {
      if (except != nullptr && icon.left == except->left && icon.top == except->top &&
          icon.right == except->right && icon.bottom == except->bottom) {
        continue;
      }
      if (Intersect(r, icon)) return true;
    }
    return false;
  };

  std::vector<PlaceLabel> placed;
  // The scale bar with its texts and the zoom percentage in the view's lower corners.
  const std::vector<DrawRect> overlay{
      DrawRect{view.right - 119, view.bottom - 31, view.right, view.bottom},
      DrawRect{view.left + 3, view.bottom - 17, view.left + 48, view.bottom}};
  auto coversTheOverlay = [&](const DrawRect& r) {
    return std::any_of(overlay.begin(), overlay.end(), [&](const DrawRect& o) { return Intersect(r, o); });
  };
  std::vector<bool> done(named.size(), false);
  // First every name whose usual place is free of the others' usual places and of the icons.
  for (size_t i = 0; i < named.size(); ++i) {
    const DrawRect r = usual(named[i]);
    bool free = Inside(r, view) && !coversAnIcon(r, &named[i].icon) && !coversTheOverlay(r);
    for (size_t j = 0; free && j < named.size(); ++j) {
      // Compared with the usual places of all other names, including those that end up elsewhere.
      // Two names that clash therefore both wait for the second pass, and the outcome of this pass
      // does not depend on their order.
      free = j == i || !Intersect(Grown(r, kLabelGap), usual(named[j]));
    }
    if (free) {
      placed.push_back(PlaceLabel{named[i].unit, named[i].name, r});
      done[i] = true;
    }
  }
  // Then the others, each at the first place round its icon, nearest first, that is inside the
  // view and clear of the names placed so far: clear of the icons too where there is one such.
  for (size_t i = 0; i < named.size(); ++i) {
    if (done[i]) continue;
    const Candidate& c = named[i];
    const int32_t w = c.width, h = c.height;
    const int32_t cx = c.at.x - (w - 1) / 2, cy = c.at.y - h / 2;
    std::vector<DrawRect> spots;
    // Three rings of eight spots, each ring one text height further out. With a height of 12 they
    // lie 0, 12 and 24 pixels away. The order in the list is the order of preference: below,
    // above, right, left, then the corners.
    for (int32_t step = 0; step < 3; ++step) {
      const int32_t d = step * h;
      const int32_t below = c.icon.bottom + 1 + d, above = c.icon.top - 1 - h - d;
      const int32_t right = c.icon.right + 2 + d, left = c.icon.left - 2 - w - d;
      for (const DrawRect& r : {box(cx, below, c), box(cx, above, c), box(right, cy, c),
                                box(left, cy, c), box(c.at.x + 2, below, c),
                                box(c.at.x - w - 2, below, c), box(c.at.x + 2, above, c),
                                box(c.at.x - w - 2, above, c)}) {
        spots.push_back(KeptInside(r, view));
      }
    }
    auto clearOfNames = [&](const DrawRect& r) {
      // The name's own icon is tested too, because KeptInside may have pushed a spot back over it
      // at the edge of the view.
      if (Intersect(r, c.icon) || coversTheOverlay(r)) return false;
      for (const PlaceLabel& l : placed) {
        if (Intersect(Grown(r, kLabelGap), l.box)) return false;
      }
      return true;
    };
    // Points into `spots`, which must not change from here until the label has been copied out.
    const DrawRect* chosen = nullptr;
    for (const DrawRect& r : spots) {
      if (clearOfNames(r) && !coversAnIcon(r, nullptr)) {
        chosen = &r;
        break;
      }
    }
    // The second choice: a spot that covers another unit's icon, but still no name, not its own
    // icon and not the overlay.
    for (size_t k = 0; chosen == nullptr && k < spots.size(); ++k) {
      if (clearOfNames(spots[k])) chosen = &spots[k];
    }
    // No room near its icon: the name is left out until the view is zoomed in.
    if (chosen != nullptr) placed.push_back(PlaceLabel{c.unit, c.name, *chosen});
  }
  return placed;
}

void DrawPlaceLabels(const std::vector<PlaceLabel>& labels) {
  UseMapFont(false);
  for (const PlaceLabel& label : labels) DrawTextTwice(label.name, label.box.left, label.box.top, 1);
}

// Draws in layers: lines first, markers over them, and numbers on top for the selected unit only.
void DrawUnitRoute(const EditorMapScreen& map, const MissionUnit* unit) {
  if (unit == nullptr || unit->waypoints.empty()) return;
  const bool selectedUnit = unit == gSelectedUnit;
  std::vector<ScreenPoint> points;
  points.reserve(unit->waypoints.size());
  for (const auto& w : unit->waypoints) points.push_back(MapToScreenPoint(map, w->mapX, w->mapY));
  for (size_t i = 1; i < points.size(); ++i) {
    StrokeLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, 0, selectedUnit ? 2 : 1,
               gColourBlack);
  }
  // Starts at 1 because the first waypoint is shown by the unit's icon. A landing gets no marker,
  // though the line to it is drawn.
  for (size_t i = 1; i < points.size(); ++i) {
    const MissionWaypoint* w = unit->waypoints[i].get();
    if (IsLandingWaypoint(w)) continue;
    DrawWaypointMarker(points[i], selectedUnit, w == gSelectedWaypoint);
  }
  if (!selectedUnit) return;
  UseMapFont(true);
  char number[24];
  size_t last = 0;
  for (size_t i = 1; i < points.size(); ++i) {
    // Held back and drawn after the loop, so that the selected waypoint's number is not covered by
    // a neighbour's. `last` stays 0 when the first waypoint or none of this unit's is selected,
    // and then nothing is left to draw.
    if (unit->waypoints[i].get() == gSelectedWaypoint) {
      last = i;
      continue;
    }
    std::snprintf(number, sizeof number, "%zu", i);
    DrawTextTwice(number, points[i].x + 7, points[i].y - 16, 1);
  }
  if (last != 0) {
    std::snprintf(number, sizeof number, "%zu", last);
    DrawTextTwice(number, points[last].x + 7, points[last].y - 16, 1);
  }
  // Bold would otherwise carry over to text drawn later.
  ClearTextBold();
}

bool HitTestUnitIcon(const EditorMapScreen& map, const MissionUnit* unit, ScreenPoint point,
                     ScreenPoint* offset) {
  if (unit == nullptr || !IsDrawnOnMap(unit)) return false;
  const MapPoint position = GetUnitPosition(unit);
  const ScreenPoint p = MapToScreenPoint(map, position.x, position.y);
  // Before an icon has been stored, the unselected one gives the size.
  const DrawRect icon = IconRect(p, unit->icon != 0 ? unit->icon : GetUnitIcon(unit));
  // The right and bottom edges are outside, in keeping with IconRect.
  if (point.x < icon.left || point.x >= icon.right || point.y < icon.top || point.y >= icon.bottom) {
    return false;
  }
  // Measured from the unit's map point and not from the icon's corner, so subtracting it from a
  // later pointer position gives where the unit belongs.
  if (offset != nullptr) *offset = ScreenPoint{point.x - p.x, point.y - p.y};
  return true;
}

bool HitTestWaypoint(const EditorMapScreen& map, const MissionWaypoint* waypoint,
                     ScreenPoint point, ScreenPoint* offset) {
  // Landing waypoints have no marker to click on, so they are not hit.
  if (waypoint == nullptr || IsLandingWaypoint(waypoint)) return false;
  const ScreenPoint p = MapToScreenPoint(map, waypoint->mapX, waypoint->mapY);
  // Eight pixels each way with both ends included gives a square of 17 by 17, larger than either
  // marker and the same for selected and other units.
  if (std::abs(point.x - p.x) > kWaypointHitPixels || std::abs(point.y - p.y) > kWaypointHitPixels) {
    return false;
  }
  if (offset != nullptr) *offset = ScreenPoint{point.x - p.x, point.y - p.y};
  return true;
}
