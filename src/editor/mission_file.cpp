/*
 * Turns the bytes of a mission file into a MissionDocument and puts it in place of the one being
 * edited. LoadMissionFile settles on a path, ReadMissionFile fetches the bytes, and DecodeMission
 * works through them front to back, handing each unit to ReadUnit and each command to ReadCommand.
 * The first broken rule stops the decoding and leaves a sentence in the caller's error string.
 * Decoding fills a separate document, so the live one, the target marker and the settings are
 * written only after the whole file has passed.
 */
#include "editor/mission_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "editor/editor_frame.h"
#include "editor/editor_map.h"
#include "editor/mission_document.h"
#include "editor/place_table.h"
#include "host/host.h"
#include "host/message_box.h"
#include "platform/bytes.h"
#include "platform/key_events.h"
#include "platform/mac_paths.h"
#include "platform/settings_file.h"

namespace {

// Takes zero-based indexes and writes them one-based: Where(0, 1, 2) gives "unit 1, waypoint 2,
// command 3". A part left at -1 is omitted.
std::string Where(uint32_t unit, int32_t waypoint = -1, int32_t command = -1) {
  std::string s = "unit " + std::to_string(unit + 1);
  if (waypoint >= 0) s += ", waypoint " + std::to_string(waypoint + 1);
  if (command >= 0) s += ", command " + std::to_string(command + 1);
  return s;
}

// Returns false so that a caller can report and leave in one statement. A null error drops the
// text but the call still fails.
bool Fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

// A fixed text field, always terminated inside the field.
void ReadText(ByteReader& in, char* field, size_t size) {
  in.bytes(field, size);
  field[size - 1] = '\0';
}

// Both ends count as inside, so InRange(v, 1, 9) accepts 1 and 9.
bool InRange(uint32_t v, uint32_t lo, uint32_t hi) { return v >= lo && v <= hi; }

// Kind 0 marks an empty slot of the column, which the objective count in the unit code skips.
bool IsColumnVehicle(uint32_t kind) { return kind == 0 || InRange(kind, kKindFirstVehicle, kKindLastVehicle); }

// Wait Near's unit classes: any (0), kinds 8 to 25 and the helicopters.
bool IsWaitNearKind(uint32_t kind) { return kind == 0 || InRange(kind, 8, 25) || InRange(kind, 37, 39); }

// These are the highest accepted values and not counts: the tests use <=, so an altitude step runs
// from 0 to 18.
constexpr uint32_t kAltitudeSteps = 18, kSpeedSteps = 9, kHeadingLimit = 359;
constexpr uint32_t kHelicopterSpeedSteps = 6;
constexpr uint32_t kTimerMinuteSteps = 14, kTimerSecondSteps = 15, kDistanceSteps = 19;

void ReadTableEntry(ByteReader& in, UnitRecord* unit) {
  *unit = UnitRecord{};
  unit->kind = in.u32();
  unit->number = in.i16();
  unit->appearance = in.u32();
  // The command bytes take what the entry's 497 bytes leave after the 10 read above and the 288 of
  // the waypoints, which is 199. The 288 are 24 points of three 4-byte integers, so the waypoint
  // array has to keep that length or later entries are read from the wrong place.
  in.bytes(unit->commands, kMissionTableEntryBytes - 10 - 288);
  for (Vector3& w : unit->waypoints) {
    w.x = in.i32();
    w.y = in.i32();
    w.z = in.i32();
  }
}

// Reads one command in three stages: the type, the parameters in that type's own layout, then the
// range check. Slots the type does not store are left as the caller's command had them.
bool ReadCommand(ByteReader& in, MissionCommand* command, const std::string& where,
                 std::string* error) {
  command->type = in.u32();
  const int32_t bytes = MissionCommandParameterBytes(command->type);
  // The end of the file is reported ahead of a bad type, because a type that was cut off says
  // nothing.
  if (!in.ok()) return Fail(error, "the file ends in " + where);
  if (bytes < 0) {
    return Fail(error, where + ": command type " + std::to_string(command->type) + " is not 1..26");
  }
  uint32_t* p = command->params;
  switch (command->type) {
    case kCommandInitColumn:
      // The file stores slot 17 first and then eight pairs of vehicle and class, while memory
      // keeps the vehicles together in slots 1 to 8 and the classes in 9 to 16. The second pair,
      // for example, goes to slots 2 and 10.
      p[17] = in.u32();
      for (int i = 0; i < 8; ++i) {
        p[1 + i] = in.u32();
        p[9 + i] = in.u32();
      }
      break;
    case kCommandInitSam:
    case kCommandTakeoff:
      p[1] = in.u8();
      break;
    case kCommandLand:
      p[1] = in.u8();
      command->landingBase = in.u32();
      break;
    default:
      // The remaining types store whole u32 slots starting at slot 1, so 16 bytes fill slots 1 to
      // 4. Slot 0 is not stored in the file.
      for (int32_t i = 1; i <= bytes / 4; ++i) p[i] = in.u32();
      break;
  }
  if (!in.ok()) return Fail(error, "the file ends in " + where);
  int32_t slot = 0;
  if (!AreCommandParametersValid(*command, &slot)) {
    return Fail(error, where + ": parameter " + std::to_string(slot) + " of \"" +
                           CommandTypeName(command->type) + "\" is out of range");
  }
  return true;
}

// Reads the fixed part of a unit, checks it, and then reads its waypoints with their commands.
// After a failure the unit is half filled, and DecodeMission drops it without adding it to the
// document.
bool ReadUnit(ByteReader& in, uint32_t index, MissionUnit* unit, std::string* error) {
  const std::string where = Where(index);
  unit->id = in.u32();
  unit->category = in.u32();
  unit->kind = in.u32();
  unit->number = in.i32();
  unit->icon = in.u32();
  unit->side = in.u8();
  unit->fixed = in.u8();
  unit->objectiveClass = in.u32();
  ReadText(in, unit->text, sizeof unit->text);
  unit->appearance = in.u32();
  const uint32_t waypoints = in.u32();
  if (!in.ok()) return Fail(error, "the file ends in " + where);
  // The order of these checks matters: the kind is tested against the category, and MaxWaypoints
  // chooses its limit by category, so the category has to be known good first.
  if (!InRange(unit->category, 1, kCategoryCount)) {
    return Fail(error, where + ": category " + std::to_string(unit->category) + " is not 1..9");
  }
  if (!IsKindOfCategory(unit->category, unit->kind)) {
    return Fail(error, where + ": kind " + std::to_string(unit->kind) + " is not one of category " +
                           std::to_string(unit->category));
  }
  if (unit->side > 1 || unit->fixed > 1) return Fail(error, where + ": side or fixed flag is not 0 or 1");
  if (unit->objectiveClass >= kObjectiveClasses) return Fail(error, where + ": objective class is not 0..4");
  if (unit->appearance > 100) return Fail(error, where + ": appearance is above 100 percent");
  if (waypoints < 1 || waypoints > MaxWaypoints(unit)) {
    return Fail(error, where + ": " + std::to_string(waypoints) + " waypoints, not 1.." +
                           std::to_string(MaxWaypoints(unit)));
  }
  for (uint32_t w = 0; w < waypoints; ++w) {
    const std::string at = Where(index, int32_t(w));
    auto waypoint = std::make_unique<MissionWaypoint>();
    const uint32_t mapX = in.u32(), mapY = in.u32();
    waypoint->worldX = in.i32();
    waypoint->worldZ = in.i32();
    const uint32_t commands = in.u32();
    if (!in.ok()) return Fail(error, "the file ends in " + at);
    // The coordinates were read as unsigned, so one test covers both sides: a stored -1 becomes
    // 4294967295 and fails like a point past the far edge.
    if (mapX >= uint32_t(kMapCoordinateLimit) || mapY >= uint32_t(kMapCoordinateLimit)) {
      return Fail(error, at + ": map point lies off the map");
    }
    waypoint->mapX = int32_t(mapX);
    waypoint->mapY = int32_t(mapY);
    // Each command takes at least the four bytes of its type, so the bytes left bound the count
    // before the loop runs. With 40 bytes left, a count of 11 is refused.
    if (commands > in.remaining() / 4) return Fail(error, at + ": more commands than the file holds");
    if (w == 0 && commands == 0) return Fail(error, at + ": the unit has no Initialize command");
    for (uint32_t c = 0; c < commands; ++c) {
      auto command = std::make_unique<MissionCommand>();
      if (!ReadCommand(in, command.get(), Where(index, int32_t(w), int32_t(c)), error)) return false;
      const bool initialize = command->type <= kCategoryCount;
      // Types 1 to 9 are the Initialize commands and carry the numbers of the categories. A unit
      // of category 4 therefore has to start with type 4, and the same type at any later position
      // fails the first half of the test.
      if (initialize != (w == 0 && c == 0) || (initialize && command->type != unit->category)) {
        return Fail(error, Where(index, int32_t(w), int32_t(c)) +
                               ": a unit's first command, and only that, is its category's "
                               "Initialize command");
      }
      waypoint->commands.push_back(std::move(command));
    }
    unit->waypoints.push_back(std::move(waypoint));
  }
  return true;
}

}  // namespace

// The sizes mirror what ReadCommand consumes, and the two have to change together. Type 1 is ten
// u32 slots (40 bytes), type 2 is 17 slots (68), types 5 and 10 are a single byte, and type 11 is
// a byte followed by the u32 landing base (5).
int32_t MissionCommandParameterBytes(uint32_t type) {
  switch (type) {
    case 1: return 40;
    case 2: return 68;
    case 4: return 32;
    case 5: case 10: return 1;
    case 11: return 5;
    case 7: case 8: case 9: case 15: case 22: return 4;
    case 12: case 13: case 14: case 16: return 8;
    case 18: case 21: return 16;
    case 3: case 6: case 17: case 19: case 20: case 23: case 24: case 25: case 26: return 0;
    default: return -1;
  }
}

// The checks go on after a failure, but only the first bad slot is kept, so 0 means that the
// command is valid and is also what *slot then receives. Types without a case, such as a takeoff,
// pass whatever their slots hold. A null slot is allowed.
bool AreCommandParametersValid(const MissionCommand& command, int32_t* slot) {
  const uint32_t* p = command.params;
  int32_t bad = 0;
  auto check = [&](int32_t n, bool ok) {
    if (!ok && bad == 0) bad = n;
  };
  switch (command.type) {
    case kCommandInitAirplane:
      check(1, p[1] <= 8);
      check(2, p[2] <= 8);
      check(3, p[3] <= 3);
      check(4, p[4] < kLoadoutCount);
      check(5, p[5] <= kAltitudeSteps);
      check(6, p[6] <= kAltitudeSteps);
      check(7, p[7] <= kSpeedSteps);
      check(8, p[8] <= kSpeedSteps);
      check(9, p[9] <= kHeadingLimit);
      check(10, p[10] <= kHeadingLimit);
      break;
    case kCommandInitColumn:
      for (int32_t i = 1; i <= 8; ++i) check(i, IsColumnVehicle(p[i]));
      for (int32_t i = 9; i <= 16; ++i) check(i, p[i] < kObjectiveClasses);
      break;
    case kCommandInitHelicopter:
      check(1, p[1] <= 8);
      check(2, p[2] <= 8);
      check(3, p[3] <= kAltitudeSteps);
      check(4, p[4] <= kAltitudeSteps);
      check(5, p[5] <= kHelicopterSpeedSteps);
      check(6, p[6] <= kHelicopterSpeedSteps);
      check(7, p[7] <= kHeadingLimit);
      check(8, p[8] <= kHeadingLimit);
      break;
    case kCommandInitTarget:
      check(1, p[1] < uint32_t(kPlaceCount));
      break;
    case kCommandLand:
      check(18, InRange(command.landingBase, 1, 8));  // the landing base, after the slots
      break;
    case kCommandSetAltitude:
      check(1, p[1] <= kAltitudeSteps);
      check(2, p[2] <= kAltitudeSteps);
      break;
    case kCommandSetSpeed:
      check(1, p[1] <= kSpeedSteps);
      check(2, p[2] <= kSpeedSteps);
      break;
    case kCommandSetHeading:
      check(1, p[1] <= kHeadingLimit);
      check(2, p[2] <= kHeadingLimit);
      break;
    case kCommandExplode:
      check(1, InRange(p[1], 1, 4));
      break;
    case kCommandBombWaypoint:
      check(1, p[1] <= 25);
      check(2, p[2] <= 5);
      break;
    case kCommandSetTimer:
      check(1, p[1] <= kTimerMinuteSteps);
      check(2, p[2] <= kTimerMinuteSteps);
      check(3, p[3] <= kTimerSecondSteps);
      check(4, p[4] <= kTimerSecondSteps);
      break;
    case kCommandWaitNear:
      check(1, IsWaitNearKind(p[1]));
      check(2, p[2] <= 2);
      // Compared as signed, because -1 is an accepted value and sits in the unsigned slot as
      // 4294967295.
      check(3, int32_t(p[3]) >= -1 && int32_t(p[3]) <= 9);
      check(4, p[4] <= kDistanceSteps);
      break;
    case kCommandSetAggressiveness:
      check(1, p[1] <= 3);
      break;
    default:
      break;
  }
  if (slot != nullptr) *slot = bad;
  return bad == 0;
}

// The reads follow the file's layout, so none of them can be moved. Counts are tested before the
// loops that trust them, and a failure leaves `out` partly filled.
bool DecodeMission(const uint8_t* data, size_t size, MissionDocument* out, std::string* error) {
  if (out == nullptr || data == nullptr) return Fail(error, "no data");
  ByteReader in(data, size, ByteOrder::Big);
  MissionDocument& doc = *out;
  doc.hasUnitList = true;

  UnitTable& table = doc.unitTable;
  table = UnitTable{};
  table.hour = in.u16();
  table.minute = in.u16();
  table.skyFlag = in.u16();
  table.visibility = in.u16();
  for (UnitRecord& unit : table.units) ReadTableEntry(in, &unit);
  if (!in.ok()) return Fail(error, "the file ends in its unit table");

  doc.hour = in.u32();
  doc.minute = in.u32();
  doc.weather = in.u32();
  doc.targetArea = in.u32();
  for (uint32_t& count : doc.requiredCounts) count = in.u32();
  ReadText(in, doc.briefing, sizeof doc.briefing);
  ReadText(in, doc.notes, sizeof doc.notes);
  ReadText(in, doc.name, sizeof doc.name);
  doc.nextUnitId = in.u32();
  const uint32_t units = in.u32();
  if (!in.ok()) return Fail(error, "the file ends in its header");
  if (doc.hour > 23 || doc.minute > 59) return Fail(error, "the start time is not a time of day");
  if (!InRange(doc.weather, 1, kWeatherCount)) return Fail(error, "the weather is not 1..5");
  // Zero is accepted besides the target places.
  if (doc.targetArea != 0 && !InRange(doc.targetArea, kFirstTargetArea, uint32_t(kPlaceCount) - 1)) {
    return Fail(error, "the target area is not a target place");
  }
  if (units > kMaxMissionUnits) {
    return Fail(error, "it lists " + std::to_string(units) + " units, and a mission holds at most " +
                           std::to_string(kMaxMissionUnits));
  }
  // The smallest possible unit takes 134 + 20 + 4 = 158 bytes: its fixed part, one waypoint and
  // the type of one command. A count that the rest of the file can't hold is refused before any
  // unit is built.
  if (units > in.remaining() / (kMissionUnitBytes + kMissionWaypointBytes + 4)) {
    return Fail(error, "it lists " + std::to_string(units) + " units, but ends before they do");
  }

  std::set<uint32_t> ids;
  uint32_t highestId = 0;
  for (uint32_t i = 0; i < units; ++i) {
    auto unit = std::make_unique<MissionUnit>();
    if (!ReadUnit(in, i, unit.get(), error)) return false;
    // Ids have to be unique because units are looked up by them, as LoadMissionFile does for the
    // target marker.
    if (!ids.insert(unit->id).second) {
      return Fail(error, Where(i) + ": id " + std::to_string(unit->id) + " is used twice");
    }
    highestId = std::max(highestId, unit->id);
    // The item count is not in the file and is worked out from the unit's place. The icon that was
    // read is replaced by the unselected one for the unit's kind, side and place.
    unit->placeItems = CountPlaceItems(unit.get());
    UpdateUnitIcon(unit.get(), false);
    doc.units.push_back(std::move(unit));
  }
  // A unit placed by hand takes the next id: never one the file holds, nor one of the ids a new
  // mission keeps for its built-in units (those cannot be deleted).
  doc.nextUnitId = std::max(doc.nextUnitId, kBuiltInUnits + 1);
  // With a highest id of 40 and a stored next id of 12, the next id becomes 41. A highest id of
  // 4294967295 is passed over, since adding one would wrap to 0.
  if (highestId != UINT32_MAX && doc.nextUnitId <= highestId) doc.nextUnitId = highestId + 1;
  doc.modified = 0;
  return true;
}

bool ReadMissionFile(const char* path, MissionDocument* out, std::string* error) {
  char platform[kMissionPathBytes];
  if (path == nullptr || !TranslateMacPath(platform, sizeof platform, path)) {
    return Fail(error, "its path is too long");
  }
  std::vector<uint8_t> bytes;
  // Allowing one byte past the limit lets an oversized file reach the size test below and get its
  // own message.
  if (!host::ReadWholeFile(platform, &bytes, kLargestMissionFile + 1)) {
    // A folder, a FIFO or a device of that name is said for what it is.
    const std::string what = host::DescribeNonFile(platform);
    return Fail(error, what.empty() ? "it can't be read" : "it is " + what);
  }
  if (bytes.size() > kLargestMissionFile) {
    return Fail(error, "it is larger than any mission file (" +
                           std::to_string(kLargestMissionFile >> 20) + " MB at most)");
  }
  return DecodeMission(bytes.data(), bytes.size(), out, error);
}

// Cuts the path after its last slash, backslash or colon, so "Disk:Missions:x.msn" is shown as
// "x.msn". A null path gives an empty name.
std::string MissionFileProblem(const char* path, const std::string& why) {
  std::string name = path != nullptr ? path : "";
  const size_t slash = name.find_last_of("/\\:");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  return "the mission file \"" + name + "\" can't be used: " + why;
}

// MissionFileProblem's text starts in lower case and has no full stop, so that it can stand inside
// another sentence. Both are supplied here for the box.
void TellMissionFileProblem(const std::string& problem) {
  std::string sentence = problem + ".";
  if (!sentence.empty() && sentence[0] >= 'a' && sentence[0] <= 'z') sentence[0] = char(sentence[0] - 'a' + 'A');
  host::ShowMessageBox(kMissionFileBoxCaption, sentence.c_str());
}

// Until the file has been decoded, nothing in `doc` changes and any early return leaves it whole.
// Once InitMissionDocument has run there is no way back, so a step that can be refused belongs
// above it.
bool LoadMissionFile(MissionDocument& doc, const char* path) {
  // The chosen path is kept apart from the document's and the settings' own buffers, which are
  // written below.
  char chosen[kMissionPathBytes] = {};
  if (path == nullptr) {
    // With no path given, the document's own path is what the chooser starts from. A given path
    // that can't be translated becomes empty instead.
    std::snprintf(chosen, sizeof chosen, "%s", doc.path);
  } else if (!TranslateMacPath(chosen, sizeof chosen, path)) {
    chosen[0] = '\0';
  }
  if (path == nullptr || !FileExists(chosen)) {
    if (!AskMissionFileToLoad(chosen, sizeof chosen)) return false;
  }
  auto fresh = std::make_unique<MissionDocument>();
  std::string error;
  if (!ReadMissionFile(chosen, fresh.get(), &error)) {
    PlayBeep();
    TellMissionFileProblem(MissionFileProblem(chosen, error));
    return false;
  }
  // The document is reset and then filled field by field. Anything new that DecodeMission reads
  // has to be copied here as well, or it is lost on loading.
  InitMissionDocument(doc);
  doc.units = std::move(fresh->units);
  doc.hour = fresh->hour;
  doc.minute = fresh->minute;
  doc.weather = fresh->weather;
  doc.targetArea = fresh->targetArea;
  std::memcpy(doc.requiredCounts, fresh->requiredCounts, sizeof doc.requiredCounts);
  std::memcpy(doc.briefing, fresh->briefing, sizeof doc.briefing);
  std::memcpy(doc.notes, fresh->notes, sizeof doc.notes);
  std::memcpy(doc.name, fresh->name, sizeof doc.name);
  doc.nextUnitId = fresh->nextUnitId;
  doc.unitTable = fresh->unitTable;
  std::snprintf(doc.path, sizeof doc.path, "%s", chosen);
  // The marker has to be found again among the units just moved in. A unit that has the marker's
  // id but is not a target leaves the pointer null.
  MissionUnit* marker = FindMissionUnitById(doc, kTargetMarkerId);
  gTargetMarkerUnit = marker != nullptr && marker->category == kCategoryTarget &&
                              marker->kind == kKindTarget
                          ? marker
                          : nullptr;
  doc.modified = 0;
  std::snprintf(gSettings.lastMissionPath, sizeof gSettings.lastMissionPath, "%s", chosen);
  SaveSettings();
  if (EditorMapScreen* map = GetEditorMap(); map != nullptr && map->isSetUp) ResetMapView(map);
  UpdateAddUnitTools();
  return true;
}
