#include "sample_missions.h"

#include <cstdio>

#include "editor/editor_frame.h"
#include "editor/mission_document.h"
#include "editor/place_table.h"
#include "mission_flight_table.h"

namespace {

struct Builder {
  MissionDocument& doc;
  bool ok = true;

  MissionUnit* Add(uint32_t category, uint8_t side, uint32_t kind, MapPoint at) {
    gNewUnitSide = side;
    MissionUnit* unit = AddMissionUnit(doc, category, at.x, at.y);
    if (unit == nullptr) {
      ok = false;
      return nullptr;
    }
    if (kind != unit->kind) {
      SetMissionUnitKind(doc, unit, kind);
      // The armament shown is the kind's, not the one the category's first kind carries.
      SetArmamentText(unit);
    }
    return unit;
  }

  // An airplane or helicopter starting at a base and parking slot (base 0: in the air).
  MissionUnit* Flyer(uint32_t category, uint8_t side, uint32_t kind, uint32_t base, uint32_t slot,
                     MapPoint air) {
    MapPoint at = air;
    if (base == 1) at = GetUnitPosition(FindMissionUnit(doc, kCategoryCarrier, -1, -1));
    else if (base >= 2) at = PlaceMapPoint(base);
    MissionUnit* unit = Add(category, side, kind, at);
    if (unit == nullptr) return nullptr;
    MissionCommand* init = InitializeCommand(unit);
    const uint32_t kindNow = unit->kind;
    if (base != 0 && BaseSlotStatus(doc, kindNow, base, slot, unit) != kBaseFree) ok = false;
    init->params[1] = base;
    init->params[2] = slot;
    SetArmamentText(unit);
    return unit;
  }

  MissionWaypoint* Waypoint(MissionUnit* unit, MapPoint at) {
    MissionWaypoint* w = unit != nullptr ? InsertWaypoint(unit, at.x, at.y, -1) : nullptr;
    if (w == nullptr) ok = false;
    return w;
  }

  MissionCommand* Command(MissionWaypoint* w, uint32_t type) {
    MissionCommand* c = w != nullptr ? AddCommand(doc, w, type, -1) : nullptr;
    if (c == nullptr) ok = false;
    return c;
  }

  // A last waypoint landing at the base.
  void Land(MissionUnit* unit, uint32_t base) {
    MapPoint at = base == 1 ? GetUnitPosition(FindMissionUnit(doc, kCategoryCarrier, -1, -1))
                            : PlaceMapPoint(base);
    MissionWaypoint* w = Waypoint(unit, at);
    if (unit == nullptr || LandingStatus(doc, unit->kind, base, unit) != kBaseFree) ok = false;
    MissionCommand* land = Command(w, kCommandLand);
    if (land == nullptr) return;
    land->landingBase = base;
    land->params[1] = 1;
    SetWaypointPosition(w, at.x, at.y);
  }
};

MapPoint P(int32_t x, int32_t y) { return MapPoint{x, y}; }

bool BuildFull(MissionDocument& doc) {
  if (!NewMission(doc)) return false;
  Builder b{doc};
  // Aircraft: the player and fifteen more, the carrier's deck full with five starts and a landing.
  b.Flyer(kCategoryAirplane, 1, kKindWingman1, 1, 5, P(0, 0));
  b.Flyer(kCategoryAirplane, 1, kKindWingman2, 1, 5, P(0, 0));
  b.Flyer(kCategoryAirplane, 1, kKindFriendlySv41, 1, 6, P(0, 0));
  MissionUnit* tomcat = b.Flyer(kCategoryAirplane, 1, 9, 1, 6, P(0, 0));
  b.Flyer(kCategoryAirplane, 1, 14, 1, 7, P(0, 0));
  MissionUnit* falcon = b.Flyer(kCategoryAirplane, 1, 10, 2, 1, P(0, 0));
  b.Flyer(kCategoryAirplane, 1, 11, 2, 1, P(0, 0));
  b.Flyer(kCategoryAirplane, 1, 12, 3, 3, P(0, 0));
  b.Flyer(kCategoryAirplane, 1, 16, 0, 0, P(1500, 700));
  b.Flyer(kCategoryAirplane, 1, 17, 0, 0, P(1750, 1100));
  MissionUnit* fishbed = b.Flyer(kCategoryAirplane, 0, 20, 5, 1, P(0, 0));
  b.Flyer(kCategoryAirplane, 0, 21, 5, 1, P(0, 0));
  b.Flyer(kCategoryAirplane, 0, 22, 6, 2, P(0, 0));
  MissionUnit* flanker = b.Flyer(kCategoryAirplane, 0, 23, 0, 0, P(1100, 350));
  b.Flyer(kCategoryAirplane, 0, 24, 0, 0, P(900, 250));

  // The Tomcat is launched for a patrol and lands back on the deck.
  b.Command(GetUnitWaypoint(tomcat, 0), kCommandTakeoff);
  b.Command(b.Waypoint(tomcat, P(2050, 850)), kCommandSetAltitude);
  b.Land(tomcat, 1);
  // The Falcon takes off, climbs, bombs the railyard and lands at Brennick, carrying Strike A
  // (a pair of Mk82 bombs).
  if (falcon != nullptr) {
    InitializeCommand(falcon)->params[4] = 11;
    SetArmamentText(falcon);
  }
  b.Command(GetUnitWaypoint(falcon, 0), kCommandTakeoff);
  MissionWaypoint* climb = b.Waypoint(falcon, P(1500, 760));
  b.Command(climb, kCommandSetAltitude);
  b.Command(climb, kCommandSetSpeed);
  b.Command(climb, kCommandSetHeading);
  MissionWaypoint* bomb = b.Waypoint(falcon, PlaceMapPoint(16));
  if (MissionCommand* c = b.Command(bomb, kCommandBombWaypoint)) {
    c->params[1] = 6;  // the loadout's first bomb letter
    c->params[2] = 5;  // all of them
  }
  b.Land(falcon, 3);
  // The Fishbed scrambles when a friendly aircraft comes near, then waits a while.
  b.Command(GetUnitWaypoint(fishbed, 0), kCommandTakeoff);
  MissionWaypoint* wait = b.Waypoint(fishbed, P(1150, 500));
  if (MissionCommand* c = b.Command(wait, kCommandWaitNear)) {
    c->params[1] = 0;
    c->params[2] = 0;
    c->params[3] = uint32_t(-1);
  }
  b.Command(wait, kCommandSetAggressiveness);
  if (MissionCommand* c = b.Command(b.Waypoint(fishbed, P(1250, 560)), kCommandSetTimer)) {
    c->params[1] = 2;
    c->params[2] = 10;
    c->params[3] = 3;
    c->params[4] = 7;
  }
  // The Flanker's route decides the mission.
  b.Command(b.Waypoint(flanker, P(1250, 300)), kCommandMissionSuccessful);
  b.Command(b.Waypoint(flanker, P(1400, 280)), kCommandMissionFailed);

  // Two columns of eight vehicles.
  for (int c = 0; c < 2; ++c) {
    MissionUnit* column = b.Add(kCategoryColumn, uint8_t(c == 0 ? 0 : 1), kKindColumn,
                                P(c == 0 ? 1000 : 1500, c == 0 ? 640 : 960));
    if (column == nullptr) break;
    MissionCommand* init = InitializeCommand(column);
    for (int i = 0; i < 8; ++i) {
      init->params[1 + i] = kKindFirstVehicle + uint32_t((i + c) % 8);
      init->params[9 + i] = uint32_t(c == 0 ? 2 : 0);
    }
    MissionWaypoint* road = b.Waypoint(column, P(c == 0 ? 1080 : 1560, c == 0 ? 700 : 1000));
    b.Command(road, c == 0 ? kCommandStartTargettingVehicles : kCommandStopTargettingVehicles);
    if (c == 0) b.Command(road, kCommandExplode);
  }
  // Eight ships, eight helicopters, eight SAM sites of every kind and eight AAA sites.
  for (int i = 0; i < 8; ++i) {
    b.Add(kCategoryShip, uint8_t(i % 2), 34 + uint32_t(i % 3), P(2050 + 30 * i, 1180 + 25 * (i % 3)));
  }
  for (int i = 0; i < 8; ++i) {
    const uint8_t side = i < 4 ? 1 : 0;
    MissionUnit* heli = b.Flyer(kCategoryHelicopter, side, side ? (i == 0 ? 39u : 37u) : 38u,
                                side ? 4 : 7, 4, P(0, 0));
    if (i == 0 && heli != nullptr) {
      MissionWaypoint* w = b.Waypoint(heli, P(1400, 900));
      b.Command(w, kCommandStartTargettingAa);
      b.Command(w, kCommandStopTargettingAa);
      b.Command(b.Waypoint(heli, P(1350, 800)), kCommandShellWaypoint);
    }
  }
  for (int i = 0; i < 8; ++i) {
    const uint32_t kind = kKindFirstSam + uint32_t(i % 7);
    const uint8_t side = kind >= kKindHawk ? 1 : 0;
    MissionUnit* sam = b.Add(kCategorySam, side, kind, P(side ? 1450 + 40 * i : 700 + 70 * i,
                                                          side ? 1000 : 420 + 15 * i));
    if (sam != nullptr && i == 3) InitializeCommand(sam)->params[1] = 1;  // experienced crews
  }
  for (int i = 0; i < 8; ++i) {
    b.Add(kCategoryAaa, uint8_t(i < 2 ? 1 : 0), kKindAaa, P(800 + 55 * i, 520 + 10 * i));
  }

  SetTargetArea(doc, 19);
  SetMissionStartTime(doc, 6, 35);
  SetMissionWeather(doc, 3);
  SetRequiredCount(doc, 0, 2);
  SetRequiredCount(doc, 2, 3);
  SetMissionName(doc, "Operation Full Deck");
  SetMissionBriefing(doc,
                     "Every kind of unit the editor places, each category up to its limit, and "
                     "every order a route can carry.");
  SetMissionNotes(doc, "The carrier's deck is full: five aircraft start on it and one lands.");
  RenumberAllKinds(doc);
  for (const auto& unit : doc.units) UpdateUnitIcon(unit.get(), false);
  ClearEditorSelection();
  gNewUnitSide = 1;
  doc.modified = 0;
  return b.ok;
}

}  // namespace

namespace {

bool BuildUnits(SampleMission which, MissionDocument* doc) {
  switch (which) {
    case SampleMission::NewMission:
      return NewMission(*doc);
    case SampleMission::Empty:
      if (!InitMissionDocument(*doc)) return false;
      doc->hour = 12;
      doc->weather = 1;
      SetMissionName(*doc, "Empty sky");
      // Ids 1 to 14 stay with the built-in units of a new mission: a unit placed in the empty
      // mission takes 15 onward, and can be deleted.
      doc->nextUnitId = kBuiltInUnits + 1;
      doc->modified = 0;
      return true;
    case SampleMission::Full:
      return BuildFull(*doc);
  }
  return false;
}

}  // namespace

bool BuildSampleMission(SampleMission which, MissionDocument* doc, std::string* error,
                        const GroundHeightFeet& ground) {
  std::string scratch;
  std::string& why = error != nullptr ? *error : scratch;
  if (doc == nullptr || !BuildUnits(which, doc)) {
    why = "the editor refused one of its units";
    return false;
  }
  // The flight's table, from the units the editor shows.
  return BuildMissionFlightTable(*doc, ground, &doc->unitTable, &why);
}
