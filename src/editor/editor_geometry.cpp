/*
 * Converts between map pixels, world units and feet, measures bearings and distances on the map,
 * and decides where flying units may start and land. The base rules keep no state: each call
 * counts the Initialize and landing commands in the document afresh, so adding or changing a unit
 * needs no bookkeeping here. BaseAvailability goes through FindFreeSlot to BaseSlotStatus, which
 * checks a slot's own capacity and then the deck total that starts and landings on the carrier
 * share. MoveCarrierStarts is the one function that changes the document.
 */
#include "editor/editor_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "editor/mission_document.h"
#include "editor/mission_units.h"
#include "editor/place_table.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// A point rounded to whole pixels lies at most half a pixel's diagonal nearer than asked.
constexpr double kSpacingTolerance = 0.75;

// Indexed by slot number, so entry 0 stands for no slot. The 0 for slot 8 means BaseSlotStatus
// never answers free for it.
constexpr int32_t kSlotCapacity[kParkingSlots + 1] = {0, 2, 2, 4, 4, 2, 2, 2, 0};

struct AltitudeRow {
  int32_t feet;
  bool aboveGround;
};
// Row 0 answers step 0 and every step above 18, so it must stay a usable altitude.
constexpr AltitudeRow kAltitudes[19] = {
    {10000, false}, {100, true},    {1000, true},   {2000, true},   {3000, true},
    {4000, true},   {6000, false},  {7000, false},  {8000, false},  {9000, false},
    {10000, false}, {15000, false}, {20000, false}, {25000, false}, {30000, false},
    {35000, false}, {40000, false}, {45000, false}, {50000, false},
};

// The cast cuts toward zero, so the half is added away from zero: 2.5 gives 3 and -2.5 gives -3,
// which keeps opposite directions symmetrical.
int32_t RoundAway(double v) { return int32_t(v < 0 ? v - 0.5 : v + 0.5); }

bool IsFlyer(uint32_t kind) { return IsAirplaneKind(kind) || IsHelicopterKind(kind); }

bool IsFlyingUnit(const MissionUnit& unit) {
  return unit.category == kCategoryAirplane || unit.category == kCategoryHelicopter;
}

// Only the first command of the last waypoint counts as a landing. A unit with a single waypoint
// has none, since that waypoint is where it starts.
const MissionCommand* LandingCommand(const MissionUnit& unit) {
  if (unit.waypoints.size() < 2) return nullptr;
  const MissionCommand* first = FirstCommand(unit.waypoints.back().get());
  return first != nullptr && first->type == kCommandLand ? first : nullptr;
}

// Starts in the carrier's airplane slots plus landings on it of the kind's class.
int32_t CarrierDeckCount(const MissionDocument& doc, uint32_t kind, const MissionUnit* exclude) {
  // A unit that starts on the deck and also lands there takes two places, one in each count.
  int32_t count = 0;
  for (uint32_t slot = 5; slot <= 7; ++slot) count += CountBaseStarts(doc, 1, slot, exclude);
  const uint32_t category = IsHelicopterKind(kind) ? kCategoryHelicopter : kCategoryAirplane;
  return count + CountBaseLandings(doc, 1, category, exclude);
}

}  // namespace

WorldPoint MapToWorld(int32_t mapX, int32_t mapY) {
  // The product needs 64 bits: column 40000 alone gives 2,534,400,000, past the 32-bit range. The
  // result is clamped instead of wrapping to the other side of the world.
  const int64_t x = int64_t(mapX) * kMapPixelUnits + kMapWorldOriginX;
  const int64_t z = int64_t(kMapWorldOriginZ) - int64_t(mapY) * kMapPixelUnits;
  auto fit = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  return WorldPoint{fit(x), fit(z)};
}

MapPoint PlaceToMap(int32_t xFeet, int32_t zFeet) {
  // C++ division truncates toward zero, as the map's rounding wants (a place just north of the
  // map's top edge lands on row 0, not on row -1).
  const int64_t x = (int64_t(xFeet) * 120 - kMapWorldOriginX) / kMapPixelUnits;
  // Rows grow southward while z grows northward, hence the reversed subtraction. The place at 0, 0
  // feet lands on column 1497 (1497.55 cut) and row 1333 (1333.61 cut).
  const int64_t y = (int64_t(kMapWorldOriginZ) - int64_t(zFeet) * 120) / kMapPixelUnits;
  return MapPoint{int32_t(x), int32_t(y)};
}

MapPoint PlaceMapPoint(uint32_t place) {
  if (place < 1 || place >= uint32_t(kPlaceCount)) return MapPoint{0, 0};
  return PlaceToMap(kTheatrePlaces[place].xFeet, kTheatrePlaces[place].zFeet);
}

double MapBearing(MapPoint from, MapPoint to) {
  const double dx = double(to.x) - from.x, dy = double(to.y) - from.y;
  if (dx == 0 && dy == 0) return 0;
  // The angle off the east-west axis, 0 to 90; the signs of dx and dy then choose the quadrant.
  // Ten right and ten down gives 45 and a bearing of 135. Straight up takes the second branch,
  // where 270 + 90 = 360 folds to 0.
  const double a = std::atan2(std::fabs(dy), std::fabs(dx)) * 180.0 / kPi;
  double bearing;
  if (dx > 0) bearing = dy > 0 ? 90 + a : 90 - a;
  else bearing = dy > 0 ? 270 - a : 270 + a;
  return bearing >= 360 ? bearing - 360 : bearing;
}

double MapDistance(MapPoint from, MapPoint to) {
  return std::hypot(double(to.x) - from.x, double(to.y) - from.y);
}

MapPoint PointTowards(MapPoint from, MapPoint to, int32_t distance) {
  const double dx = double(to.x) - from.x, dy = double(to.y) - from.y;
  const double length = std::hypot(dx, dy);
  if (length == 0) return from;
  // From (0, 0) toward (30, 40) by 20 the length is 50, which gives (12, 16). A distance beyond
  // the length gives a point past `to`.
  return MapPoint{from.x + RoundAway(distance * dx / length), from.y + RoundAway(distance * dy / length)};
}

bool IsAtLeastSpacingApart(MapPoint a, MapPoint b) {
  // Twenty pixels along a diagonal round to (14, 14), which is 19.8 away and passes the limit of
  // 19.25.
  return MapDistance(a, b) >= kWaypointSpacing - kSpacingTolerance;
}

void AltitudeStep(uint32_t step, int32_t* feet, bool* aboveGround) {
  const AltitudeRow& row = kAltitudes[step <= 18 ? step : 0];
  if (feet != nullptr) *feet = row.feet;
  if (aboveGround != nullptr) *aboveGround = row.aboveGround;
}

void FormatAltitude(uint32_t step, char* out, size_t size) {
  int32_t feet = 0;
  bool aboveGround = false;
  AltitudeStep(step, &feet, &aboveGround);
  const char* reference = aboveGround ? " RALT" : " BALT";
  // Step 1 reads "100 RALT", step 2 "1k RALT" and step 18 "50k BALT". The division loses nothing
  // because the rows from 1000 feet up are whole thousands.
  if (feet >= 1000) std::snprintf(out, size, "%dk%s", int(feet / 1000), reference);
  else std::snprintf(out, size, "%d%s", int(feet), reference);
}

int32_t SlotCapacity(uint32_t slot) { return slot <= kParkingSlots ? kSlotCapacity[slot] : 0; }

bool CanUseCarrier(uint32_t kind) { return (kind >= 5 && kind <= 9) || kind == 14; }

int32_t CountBaseStarts(const MissionDocument& doc, uint32_t base, uint32_t slot,
                        const MissionUnit* exclude) {
  int32_t count = 0;
  for (const auto& unit : doc.units) {
    if (unit.get() == exclude || !IsFlyingUnit(*unit)) continue;
    const MissionCommand* init = InitializeCommand(unit.get());
    if (init != nullptr && init->params[1] == base && init->params[2] == slot) ++count;
  }
  return count;
}

int32_t CountBaseLandings(const MissionDocument& doc, uint32_t base, uint32_t category,
                          const MissionUnit* exclude) {
  int32_t count = 0;
  for (const auto& unit : doc.units) {
    if (unit.get() == exclude || unit->category != category) continue;
    const MissionCommand* land = LandingCommand(*unit);
    if (land != nullptr && land->landingBase == base) ++count;
  }
  return count;
}

int32_t BaseSlotStatus(const MissionDocument& doc, uint32_t kind, uint32_t base, uint32_t slot,
                       const MissionUnit* exclude) {
  if (base < 1 || base > 8 || !IsFlyer(kind)) return kBaseNotAllowed;
  const bool airplane = IsAirplaneKind(kind);
  bool allowed = false;
  if (slot >= 1 && slot <= 3) allowed = airplane && base != 1;
  else if (slot == 4) allowed = !airplane && base != 1;
  else if (slot >= 5 && slot <= 7) allowed = airplane && CanUseCarrier(kind) && base == 1;
  else if (slot == 8) allowed = !airplane && base == 1;
  if (!allowed) return kBaseNotAllowed;
  if (CountBaseStarts(doc, base, slot, exclude) >= SlotCapacity(slot)) return kBaseFull;
  // The deck can be full while the slot still has room: four starts and two landings reach 6.
  if (base == 1 && CarrierDeckCount(doc, kind, exclude) >= kCarrierDeckCapacity) return kBaseFull;
  return kBaseFree;
}

int32_t BaseAvailability(const MissionDocument& doc, uint32_t kind, uint32_t base,
                         const MissionUnit* exclude) {
  if (base == 1) {
    // Tested before the slots, because slot 8 doesn't check the kind and would answer full for a
    // helicopter that may not use the carrier at all.
    if (!CanUseCarrier(kind)) return kBaseNotAllowed;
    if (CarrierDeckCount(doc, kind, exclude) >= kCarrierDeckCapacity) return kBaseFull;
  }
  uint32_t slot = 0;
  return FindFreeSlot(doc, kind, base, exclude, &slot);
}

int32_t FindFreeSlot(const MissionDocument& doc, uint32_t kind, uint32_t base,
                     const MissionUnit* exclude, uint32_t* slot) {
  bool someFull = false;
  for (uint32_t s = 1; s <= kParkingSlots; ++s) {
    const int32_t status = BaseSlotStatus(doc, kind, base, s, exclude);
    if (status == kBaseFree) {
      if (slot != nullptr) *slot = s;
      return kBaseFree;
    }
    // One permitted but occupied slot is enough to answer full, which tells a crowded base from
    // one that never takes this kind.
    someFull = someFull || status == kBaseFull;
  }
  if (slot != nullptr) *slot = 0;
  return someFull ? kBaseFull : kBaseNotAllowed;
}

int32_t LandingStatus(const MissionDocument& doc, uint32_t kind, uint32_t base,
                      const MissionUnit* exclude) {
  if (base < 1 || base > 8 || !IsFlyer(kind)) return kBaseNotAllowed;
  // Landings at a land airbase are not limited; only the carrier's deck is counted.
  if (base != 1) return kBaseFree;
  if (!CanUseCarrier(kind)) return kBaseNotAllowed;
  return CarrierDeckCount(doc, kind, exclude) >= kCarrierDeckCapacity ? kBaseFull : kBaseFree;
}

void MoveCarrierStarts(MissionDocument& doc, int32_t mapX, int32_t mapY) {
  for (const auto& unit : doc.units) {
    if (!IsFlyingUnit(*unit)) continue;
    const MissionCommand* init = InitializeCommand(unit.get());
    if (init != nullptr && init->params[1] == 1) {
      SetWaypointPosition(unit->waypoints.front().get(), mapX, mapY);
    }
    // Checked apart from the start, since a unit may do both; its first and last waypoints then
    // both move.
    const MissionCommand* land = LandingCommand(*unit);
    if (land != nullptr && land->landingBase == 1) {
      SetWaypointPosition(unit->waypoints.back().get(), mapX, mapY);
    }
  }
}
