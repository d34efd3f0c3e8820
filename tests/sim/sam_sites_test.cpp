// Missile sites in the harness world, built from the game's site databases, against an aircraft of
// the harness (friendly, so the enemy sites take it for a target).
#include "sim/sam_sites.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/flight_record.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/terrain_query.h"
#include "sim/aircraft_state.h"
#include "sim/cockpit_calls.h"
#include "sim/flight_context.h"
#include "sim/kinds.h"
#include "sim/unit_table.h"
#include "fixtures/sim_harness.h"

namespace {

using fixtures::kHarnessX;
using fixtures::kHarnessZ;

uint32_t Code(const std::string& c) { return uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | uint32_t(c[3]); }

fixtures::HarnessWorld SiteWorld() {
  fixtures::HarnessWorld w;
  w.gameMembers = {"SAM1", "SAM2", "SAM3", "SAM4", "SAM5", "GRAL", "SS1C"};
  return w;
}

SamSiteState* SamOf(UnitRecord* u) { return static_cast<SamSiteState*>(u->state); }

// An enemy site at the harness place: skill, start there.
std::vector<uint8_t> Site(uint8_t skill, std::vector<uint8_t> rest = {}) {
  rest.insert(rest.begin(), {0x0d, 0, 0x0f, skill, 0x11, 0});
  return rest;
}

// A friendly F16C flying north, thousands of feet above the ground, `distance` north of `from`.
UnitRecord* Target(fixtures::SimHarness& world, const Vector3& from, int32_t distance, uint8_t thousandFeet = 5) {
  return world.AddUnit(MakeKindCode("F16C"), 1, {0x0d, 1, 0x11, 0, 0x13, thousandFeet, 0x15, 0},
                       {{from.x, 0, from.z + distance}});
}

bool MissileAway(const SamSiteState* s) { return (s->rack.rackFlags & kRackWeaponsInFlight) != 0; }

// A site is built with its radar and its launchers around it, each on the terrain; the search
// range grows four miles with each site number.
TEST(SamSites, EveryKindBuildsItsPartsAndRange) {
  struct Case {
    const char* kind;
    int32_t launchers;
    int32_t range;
  };
  const Case cases[] = {{"SAM1", 2, 2534400}, {"SAM2", 3, 5068800}, {"SAM3", 4, 7603200},
                        {"SAM4", 6, 10137600}, {"SAM5", 6, 12672000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    fixtures::SimHarness world({}, {}, SiteWorld());
    ASSERT_TRUE(world.ok());
    UnitRecord* u = world.AddUnit(Code(c.kind), 2, Site(3), {{kHarnessX, 0, kHarnessZ}});
    ASSERT_NE(u, nullptr);
    SamSiteState* s = SamOf(u);
    EXPECT_EQ(s->range, c.range);
    EXPECT_TRUE(s->flags & kVehicleFragile);
    EXPECT_EQ(s->rack.side, 1);
    ASSERT_NE(s->radarPart, nullptr);
    EXPECT_EQ(s->radarPart->position.y, fixtures::kHarnessGround) << "the radar stands on the ground";
    int32_t n = 0;
    for (Model* l : s->launchers) {
      if (!l) continue;
      ++n;
      EXPECT_EQ(l->position.y, fixtures::kHarnessGround);
      EXPECT_LT(ChebyshevDistance(l->position, u->object->position), 40000);
      EXPECT_EQ(l->root->group, u->object->root->group) << "the site's target class";
    }
    EXPECT_EQ(n, c.launchers);
    // Settled on the centre of the terrain triangle it stands in.
    Vector3 centre, a, b;
    GetTerrainTriangleCorners(Vector3{kHarnessX, 0, kHarnessZ}, &centre, &a, &b);
    EXPECT_EQ(u->object->position.x, (centre.x + a.x + b.x) / 3);
    EXPECT_EQ(u->object->position.z, (centre.z + a.z + b.z) / 3);
  }
}

// The first spot clear of large objects: a site whose own triangle is taken moves on to the next
// radius.
TEST(SamSites, SettlingAvoidsLargeObjects) {
  // A large object standing on the ground all round the site's own triangle.
  fixtures::SurfaceSlab blocker{"BLOCK", {kHarnessX, fixtures::kHarnessGround + 200, kHarnessZ}, 900000, 900000, 4};
  blocker.modelClass = 8;
  fixtures::SimHarness world({}, {blocker}, SiteWorld());
  ASSERT_TRUE(world.ok());
  UnitRecord* u = world.AddUnit(Code("SAM2"), 2, Site(3), {{kHarnessX, 0, kHarnessZ}});
  ASSERT_NE(u, nullptr);
  EXPECT_GT(ChebyshevDistance(u->object->position, Vector3{kHarnessX, u->object->position.y, kHarnessZ}), 900000);
}

// The launch rule: beyond one nautical mile, no lower than d / 128, from the launcher whose
// sector holds the target's bearing, when that launcher is ready.
TEST(SamSites, LaunchesWithinTheRulesAndNotOtherwise) {
  struct Case {
    const char* what;
    int32_t dx, dz;   // the target's offset from the site
    int32_t height;   // the target's height
    int32_t busySector;  // a launcher still reloading (-1 none)
    bool launches;
    int32_t sector;
  };
  const Case cases[] = {
      {"one mile out", 0, 729134, 400000, -1, false, 0},
      {"a unit past a mile", 0, 729135, 400000, -1, true, 0},
      {"too low for its distance", 0, 2000000, 2000000 / 128 - 1, -1, false, 0},
      {"just high enough", 0, 2000000, 2000000 / 128, -1, true, 0},
      {"north-east: sector 1", 1000000, 1000000, 400000, -1, true, 1},
      {"due east: just into sector 2", 1500000, 0, 400000, -1, true, 2},
      {"south-west: sector 4", -1000000, -1000000, 400000, -1, true, 4},
      {"its launcher is reloading", 1000000, 1000000, 400000, 1, false, 1},
      {"another launcher reloading", 1000000, 1000000, 400000, 2, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::SimHarness world({"F16C"}, {}, SiteWorld());
    ASSERT_TRUE(world.ok());
    UnitRecord* site = world.AddUnit(Code("SAM4"), 2, Site(3), {{kHarnessX, 0, kHarnessZ}});
    ASSERT_NE(site, nullptr);
    UnitRecord* f16 = Target(world, site->object->position, 3000000);
    ASSERT_NE(site, nullptr);
    ASSERT_NE(f16, nullptr);
    SamSiteState* s = SamOf(site);
    Model* m = site->object;
    f16->object->position = Vector3{m->position.x + c.dx, c.height, m->position.z + c.dz};
    s->target = f16->object;
    if (c.busySector >= 0) s->reload[c.busySector] = 300;
    gSimStep = 5;  // not a search step of unit 2
    SamSiteThink(site);
    EXPECT_EQ(MissileAway(s), c.launches);
    if (c.launches) {
      EXPECT_EQ(s->aim.heading, c.sector * 10920);
      EXPECT_EQ(s->reload[c.sector], (35 - 3) * 20);
      EXPECT_LT(FindPolygonGroup(s->launchers[c.sector], 100)->size, 0) << "the missile left the rail";
      EXPECT_TRUE(site->flags & kUnitTracksPlayer || f16->flags & kUnitTrackedByRadar);
    }
  }
}

// The search finds an airborne enemy within the site's range on the site's own steps, not one
// beyond it; a SAMS site of skill 0 has no range at all; the missile is back on its rail 100
// steps before the launcher is ready again.
TEST(SamSites, SearchesWithinItsRangeAndReloads) {
  struct Case {
    const char* kind;
    uint8_t skill;
    int32_t distance;
    bool found;
  };
  const Case cases[] = {{"SAM2", 3, 4800000, true}, {"SAM2", 3, 5400000, false}, {"SAM5", 3, 12000000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " at " + std::to_string(c.distance));
    fixtures::SimHarness world({"F16C"}, {}, SiteWorld());
    ASSERT_TRUE(world.ok());
    UnitRecord* site = world.AddUnit(Code(c.kind), 3, Site(c.skill), {{kHarnessX, 0, kHarnessZ}});
    ASSERT_NE(site, nullptr);
    UnitRecord* f16 = Target(world, site->object->position, c.distance);
    ASSERT_NE(site, nullptr);
    ASSERT_NE(f16, nullptr);
    world.Step(3);  // step 3: unit 3's search
    EXPECT_EQ(SamOf(site)->target != nullptr, c.found);
    if (c.found) { EXPECT_EQ(SamOf(site)->target, f16->object); }
  }
  fixtures::SimHarness world({"F16C"}, {}, SiteWorld());
  ASSERT_TRUE(world.ok());
  UnitRecord* site = world.AddUnit(Code("SAM3"), 1, Site(3), {{kHarnessX, 0, kHarnessZ}});
  ASSERT_NE(site, nullptr);
  SamSiteState* s = SamOf(site);
  s->reload[0] = 102;
  HidePolygonGroup(s->launchers[0], 100);
  world.Step();
  EXPECT_LT(FindPolygonGroup(s->launchers[0], 100)->size, 0);
  world.Step();
  EXPECT_GT(FindPolygonGroup(s->launchers[0], 100)->size, 0) << "shown at 100";
}

// The flight record's offset moves an enemy site's skill within 0..5, whatever a replay file
// holds there.
TEST(SamSites, TheSkillOffsetClampsAtAnyValue) {
  for (const fixtures::SkillOffsetCase& c : fixtures::kSkillOffsetCases) {
    SCOPED_TRACE(c.offset);
    fixtures::SimHarness world({"F16C"}, {}, SiteWorld());
    ASSERT_TRUE(world.ok());
    FlightRecord record{};
    record.samSkillOffset = c.offset;
    gSimRecord = &record;
    UnitRecord* site = world.AddUnit(Code("SAM2"), 3, Site(3), {{kHarnessX, 0, kHarnessZ}});
    gSimRecord = nullptr;
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(SamOf(site)->skill, c.skill);
  }
}

TEST(SamSites, SamsOfSkillZeroHasNoRange) {
  fixtures::SurfaceSlab marker{"SAMS06", {kHarnessX, fixtures::kHarnessGround + 400, kHarnessZ}, 10, 10, 0};
  marker.modelClass = -1;
  fixtures::HarnessWorld w = SiteWorld();
  fixtures::SimHarness world({"F16C"}, {marker}, w);
  ASSERT_TRUE(world.ok());
  // A SAMS site of the map: its object gives its place (and the list), a mission may set skill 0.
  UnitRecord* site = world.AddUnit(Code("SAMS"), 6, Site(0));
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(SamOf(site)->range, 0);
  UnitRecord* f16 = Target(world, site->object->position, 100000);
  ASSERT_NE(f16, nullptr);
  world.Step(200);
  EXPECT_EQ(SamOf(site)->target, nullptr);
  // Without its map object a SAMS site of the map is not created.
  EXPECT_EQ(world.AddUnit(Code("SAMS"), 7, {}), nullptr);
}

// A site flown at: the missile leaves, guides toward the aircraft and the site reloads its rack
// once the missile is gone; when the view shows the site, the view follows the missile.
TEST(SamSites, FiresAtAnAircraftAndReloadsAfterTheMissile) {
  fixtures::SimHarness world({"F16C"}, {}, SiteWorld());
  ASSERT_TRUE(world.ok());
  // The target comes first in the table: its pilot reads and clears the radar's mark in its own
  // think, before the site marks it again in the same step.
  UnitRecord* f16 = Target(world, Vector3{kHarnessX, 0, kHarnessZ}, 3000000, 8);
  ASSERT_NE(f16, nullptr);
  UnitRecord* site = world.AddUnit(Code("SAM2"), 0, Site(3), {{kHarnessX, 0, kHarnessZ}});
  ASSERT_NE(site, nullptr);
  SamSiteState* s = SamOf(site);
  gViewedObject = site->object;
  gFollowedObject = nullptr;
  bool launched = false, reloaded = false, marked = false;
  for (int i = 0; i < 1500; ++i) {
    world.Step();
    marked |= (f16->flags & kUnitTrackedByRadar) != 0;
    if (MissileAway(s)) {
      if (!launched) { EXPECT_NE(gFollowedObject, nullptr) << "the view follows the missile"; }
      launched = true;
    }
    if (launched && !MissileAway(s) && s->rack.stations[0].count == 1) reloaded = true;
  }
  gViewedObject = nullptr;
  gFollowedObject = nullptr;
  EXPECT_TRUE(launched);
  EXPECT_TRUE(reloaded);
  EXPECT_TRUE(marked) << "the site's radar marks the aircraft it tracks";
}

// The short-range site fires only above d / 32; the ballistic launcher fires at its destination
// when its list says so and shows the missile gone from the launcher.
TEST(SamSites, ShortRangeAndBallisticLaunchers) {
  // 250 feet at 1.4 million units out is below d / 32 (43,750); 3,000 feet is well above it.
  for (uint8_t thousandFeet : {uint8_t(0), uint8_t(3)}) {
    SCOPED_TRACE(int(thousandFeet));
    fixtures::SimHarness world({"F16C"}, {}, SiteWorld());
    ASSERT_TRUE(world.ok());
    UnitRecord* gral = world.AddUnit(Code("GRAL"), 0, Site(4), {{kHarnessX, 0, kHarnessZ}});
    ASSERT_NE(gral, nullptr);
    UnitRecord* target = Target(world, gral->object->position, 1400000, thousandFeet);
    ASSERT_NE(target, nullptr);
    auto* s = static_cast<GralSiteState*>(gral->state);
    bool fired = false;
    for (int i = 0; i < 40; ++i) {
      world.Step();
      if (s->rack.rackFlags & kRackWeaponsInFlight) fired = true;
    }
    EXPECT_EQ(fired, thousandFeet == 3);
  }
  fixtures::SimHarness world({}, {}, SiteWorld());
  ASSERT_TRUE(world.ok());
  const Vector3 at{kHarnessX, 0, kHarnessZ}, aim{kHarnessX, 0, kHarnessZ + 3000000};
  // fly to waypoint 1 (the destination), wait 2 s, fire.
  UnitRecord* scud = world.AddUnit(Code("SS1C"), 0, {0x0d, 0, 0x11, 0, 0x1c, 1, 0x2f, 2, 0x29, 0}, {at, aim});
  ASSERT_NE(scud, nullptr);
  auto* s = static_cast<Ss1cSiteState*>(scud->state);
  EXPECT_EQ(s->aim.pitch, 5460);
  EXPECT_TRUE(scud->flags & kUnitSurface);
  bool hidden = false, fired = false;
  for (int i = 0; i < 80; ++i) {
    world.Step();
    if (FindPolygonGroup(scud->object, 100)->size < 0) hidden = true;
    if (s->rack.rackFlags & kRackWeaponsInFlight) fired = true;
  }
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(fired);
  EXPECT_EQ(s->destination.y, scud->object->position.y + 120000);
}

}  // namespace
