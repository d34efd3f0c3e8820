#include "mission_editor_units.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "editor/editor_geometry.h"
#include "editor/loadout_table.h"
#include "editor/mission_document.h"
#include "editor/mission_units.h"
#include "sim/unit_commands.h"

namespace {

// The theatre's own carrier group keeps its station at the world's origin: a table without a
// carrier of its own flies with it there.
constexpr int32_t kCarrierStationX = 0, kCarrierStationZ = 0;

// What a unit's start instructions say, as far as the editor holds it.
struct Start {
  uint8_t side = 1;
  bool airborne = false;
  int32_t heightLo = 0, heightHi = 0;    // airstart: thousands of feet
  int32_t headingLo = 0, headingHi = 0;  // startheading: tens of degrees
  int32_t startWaypoint = 0;
  char letters[kUnitLoadoutLetters + 1] = {};
};

StartResult Collect(void* context, UnitRecord*, const StartInstruction& s) {
  Start& start = *static_cast<Start*>(context);
  const int32_t lo = s.random ? s.lo : s.n, hi = s.random ? s.hi : s.n;
  switch (s.fixedOpcode) {
    case 0x0d: start.side = s.n != 0 ? 1 : 0; break;
    case 0x0e: std::memcpy(start.letters, s.letters, sizeof start.letters); break;
    case 0x11: start.startWaypoint = lo; break;
    case 0x13:
      start.airborne = true;
      start.heightLo = lo;
      start.heightHi = hi;
      break;
    case 0x15:
      start.headingLo = lo;
      start.headingHi = hi;
      break;
    default: break;
  }
  return StartResult::kApplied;
}

// The editor's kind of a table unit; 0 for one it has no place for. The S/V-41s numbered 0, 1
// and 2 are the player and the two wingmen.
uint32_t EditorKind(const UnitRecord& unit) {
  for (uint32_t kind = kKindPlayer; kind < kKindCount; ++kind) {
    if (KindCode(kind) != unit.kind || kind == kKindColumn) continue;
    if (kind == kKindPlayer && unit.number >= 0 && unit.number <= 2) return kKindPlayer + uint32_t(unit.number);
    if (kind == kKindPlayer) return kKindFriendlySv41;
    return kind;
  }
  return 0;
}

uint32_t CategoryOfKind(uint32_t kind) {
  if (IsAirplaneKind(kind)) return kCategoryAirplane;
  if (kind >= kKindFirstVehicle && kind <= kKindLastVehicle) return kCategoryColumn;
  if (kind >= kKindFreighter && kind < kKindBlackhawk) return kCategoryShip;
  if (IsHelicopterKind(kind)) return kCategoryHelicopter;
  if (kind >= kKindFirstSam && kind <= kKindPatriot) return kCategorySam;
  return kind == kKindAaa ? kCategoryAaa : 0;
}

// A waypoint that holds a point: one of the table's unused ones is all zeros.
bool IsSet(const Vector3& v) { return v.x != 0 || v.y != 0 || v.z != 0; }

// The map pixel nearest to a world point; false off the map.
bool ToMap(int32_t x, int32_t z, MapPoint* out) {
  const int64_t mx = (int64_t(x) - kMapWorldOriginX + kMapPixelUnits / 2) / kMapPixelUnits;
  const int64_t my = (int64_t(kMapWorldOriginZ) - z + kMapPixelUnits / 2) / kMapPixelUnits;
  if (int64_t(x) < kMapWorldOriginX || int64_t(z) > kMapWorldOriginZ || mx >= kMapCoordinateLimit ||
      my >= kMapCoordinateLimit) {
    return false;
  }
  *out = MapPoint{int32_t(mx), int32_t(my)};
  return true;
}

// The altitude step of the editor's air-start ranges nearest to n thousand feet.
uint32_t NearestAltitudeStep(int32_t thousands) {
  uint32_t best = 1;
  int64_t bestOff = INT64_MAX;
  for (uint32_t step = 1; step <= 18; ++step) {
    int32_t feet = 0;
    AltitudeStep(step, &feet, nullptr);
    const int64_t off = std::llabs(int64_t(feet) - int64_t(thousands) * 1000);
    if (off < bestOff) best = step, bestOff = off;
  }
  return best;
}

// The editor's heading (a multiple of 30 degrees) nearest to n x 10 degrees.
uint32_t NearestHeading(int32_t tens) { return uint32_t(((tens * 10 + 15) / 30 * 30) % 360); }

// The loadout of the editor's table for the kind whose stations agree with the most of the
// unit's letters (the lowest number of equals); 0 without letters.
uint32_t NearestLoadout(uint32_t kind, const char* letters) {
  if (letters[0] == '\0') return 0;
  uint32_t best = 0;
  int bestSame = -1;
  for (uint32_t loadout = 0; loadout < kLoadoutCount; ++loadout) {
    if (!IsLoadoutOffered(kind, loadout)) continue;
    const char* stations = LoadoutStations(kind, loadout);
    int same = 0;
    for (size_t i = 0; i < kLoadoutStations; ++i) same += stations[i] == letters[i] ? 1 : 0;
    if (same > bestSame) best = loadout, bestSame = same;
  }
  return best;
}

bool Fail(std::string* error, const UnitRecord& unit, const char* why) {
  char name[8];
  FormatUnitName(unit.kind, unit.number, name);
  *error = std::string("unit ") + name + ": " + why;
  return false;
}

}  // namespace

bool BuildEditorUnits(const UnitTable& table, MissionDocument* doc, std::string* error) {
  if (doc == nullptr || !NewMission(*doc)) {
    *error = "the editor's new mission could not be made";
    return false;
  }
  doc->briefing[0] = doc->notes[0] = doc->name[0] = '\0';
  bool tableHasCarrier = false;
  for (const UnitRecord& unit : table.units) tableHasCarrier |= unit.kind == KindCode(kKindCarrier);
  MapPoint station{};
  MissionUnit* carrier = FindMissionUnit(*doc, kCategoryCarrier, -1, -1);
  if (!tableHasCarrier && carrier != nullptr && ToMap(kCarrierStationX, kCarrierStationZ, &station)) {
    SetWaypointPosition(GetUnitWaypoint(carrier, 0), station.x, station.y);
  }

  for (const UnitRecord& record : table.units) {
    if (record.kind == 0) break;
    const uint32_t kind = EditorKind(record);
    const uint32_t category = CategoryOfKind(kind);
    if (category == 0) continue;
    UnitRecord copy = record;
    copy.commandPosition = 0;
    Start start;
    RunStartOpcodes(&copy, Collect, &start);
    if (start.startWaypoint < 0 || start.startWaypoint >= kUnitWaypoints) {
      return Fail(error, record, "its start waypoint is not one of the 24");
    }
    const Vector3& first = record.waypoints[start.startWaypoint];
    MapPoint at{};
    if (!ToMap(first.x, first.z, &at)) return Fail(error, record, "it starts off the editor's map");

    MissionUnit* unit = kind == kKindPlayer ? FindMissionUnit(*doc, kCategoryAirplane, kKindPlayer, -1) : nullptr;
    if (unit != nullptr) {
      SetWaypointPosition(GetUnitWaypoint(unit, 0), at.x, at.y);
    } else {
      gNewUnitSide = start.side;
      unit = AddMissionUnit(*doc, category, at.x, at.y);
      if (unit == nullptr) return Fail(error, record, "the editor refused it");
      SetMissionUnitKind(*doc, unit, category == kCategoryColumn ? kKindColumn : kind);
    }
    SetUnitSide(unit, start.side);
    unit->appearance = record.appearance == 0 ? 100 : record.appearance;
    MissionCommand* init = InitializeCommand(unit);
    if (category == kCategoryColumn) {
      init->params[1] = kind;  // a single vehicle: the column's first slot
    } else if (category == kCategoryAirplane) {
      if (start.airborne) {
        init->params[1] = 0;
        init->params[5] = NearestAltitudeStep(start.heightLo);
        init->params[6] = NearestAltitudeStep(start.heightHi);
      }
      init->params[9] = NearestHeading(start.headingLo);
      init->params[10] = NearestHeading(start.headingHi);
      if (kind != kKindPlayer) init->params[4] = NearestLoadout(kind, start.letters);
    }
    // The route: the waypoints after the start, up to the last one that holds a point.
    int32_t last = start.startWaypoint;
    for (int32_t w = start.startWaypoint + 1; w < kUnitWaypoints; ++w) {
      if (IsSet(record.waypoints[w])) last = w;
    }
    for (int32_t w = start.startWaypoint + 1; w <= last; ++w) {
      MapPoint point{};
      if (!ToMap(record.waypoints[w].x, record.waypoints[w].z, &point)) {
        return Fail(error, record, "its route leaves the editor's map");
      }
      if (InsertWaypoint(unit, point.x, point.y, -1) == nullptr) {
        return Fail(error, record, "its route is longer than the editor keeps");
      }
    }
    SetArmamentText(unit);
  }
  RenumberAllKinds(*doc);
  for (const auto& unit : doc->units) UpdateUnitIcon(unit.get(), false);
  ClearEditorSelection();
  gNewUnitSide = 1;
  doc->modified = 0;
  return true;
}
