// Ships at sea in the harness world, built from the game's ship databases: their part lists, hits
// and sinking, and the carrier's deck under the harness aircraft (catapult, wires, parking).
#include "sim/ships.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/scene_grid.h"
#include "graphics/terrain_query.h"
#include "sim/aircraft_state.h"
#include "sim/cockpit_calls.h"
#include "sim/flight_dynamics.h"
#include "sim/kinds.h"
#include "graphics/placement.h"
#include "sim/aircraft_think.h"
#include "sim/flight_context.h"
#include "sim/unit_table.h"
#include "fixtures/sim_harness.h"

namespace {

constexpr uint32_t kCarr = MakeKindCode("CARR");
constexpr uint32_t kFfga = MakeKindCode("FFGA");
constexpr uint32_t kTnkr = MakeKindCode("TNKR");
constexpr uint32_t kSv41 = MakeKindCode("SV41");
// Far out at sea.
constexpr int32_t kSeaX = fixtures::kCoastX - 4000000;
constexpr int32_t kSeaZ = fixtures::kHarnessZ;
// The flight deck: 60 feet above the water line of a hull floating 40 units low.
constexpr int32_t kDeck = 7200 - 40;

fixtures::HarnessWorld Sea(std::vector<fixtures::SurfaceSlab>* = nullptr) {
  fixtures::HarnessWorld w;
  w.gameMembers = {"CARR", "FFGA", "DDGA", "TNKR"};
  w.terrain = fixtures::CoastRoot;
  return w;
}

ShipState* ShipOf(UnitRecord* u) { return static_cast<ShipState*>(u->state); }

fixtures::SurfaceSlab Marker(const char* name, int32_t x, int32_t z) {
  fixtures::SurfaceSlab m{name, Vector3{x, 0, z}, 10, 10, 0};
  m.modelClass = -1;
  return m;
}

// The carrier assembled from its part list: each part where the list's flags say, the reference
// objects placed but never shown, the wake hung on the hull, the hull clipped at the water.
TEST(Ships, CarrierPartListIsAssembled) {
  fixtures::SimHarness world({}, {}, Sea());
  ASSERT_TRUE(world.ok());
  ClearViewableObjects();
  UnitRecord* u = world.AddUnit(kCarr, 0, {}, {{kSeaX, 0, kSeaZ}});
  ASSERT_NE(u, nullptr);
  ShipState* s = ShipOf(u);
  Model* hull = s->parts[0];
  ASSERT_NE(hull, nullptr);
  EXPECT_EQ(u->object, hull);
  EXPECT_EQ(hull->position.x, kSeaX);
  EXPECT_EQ(hull->position.y, -40);
  EXPECT_TRUE(hull->flags & kModelPrivateTree) << "clipped at the water";
  EXPECT_EQ(gViewableObjects[0], hull);
  for (int i = 0; i < kShipParts; ++i) {
    SCOPED_TRACE(kCarrierParts[i].name);
    Model* part = s->parts[i];
    ASSERT_NE(part, nullptr);
    const uint16_t f = kCarrierParts[i].flags;
    EXPECT_EQ((part->flags & kModelInCollisionList) != 0, (f & kPartGrid) != 0);
    if (!(f & kPartRefile)) { EXPECT_FALSE(FindSceneNode(part)); }
  }
  // The parts keep their places on the deck: the landing system's touchdown point lies over the
  // wires, 60 feet above the water.
  Model* cils = s->parts[10];
  EXPECT_EQ(cils->position.y, kDeck);
  EXPECT_LT(cils->position.z, kSeaZ);
  EXPECT_EQ(s->towerOffset.x, 108 * 120) << "the island's database position";
  // The reference objects are the ones the navigation aids find.
  EXPECT_EQ(FindNthModel("CILS", 0), cils);
  EXPECT_EQ(FindNthModel("CBAS", 0), s->parts[11]);
}

// Where a carrier comes from: its first waypoint, else its map object; a second carrier of the
// same number is not made; the wake has the 3D cards' form in their render modes.
TEST(Ships, CarrierPlacesAndWakeForms) {
  for (uint32_t mode : {0u, 2u}) {
    SCOPED_TRACE(mode);
    gRenderMode = mode;
    fixtures::SimHarness world({}, {Marker("CARR01", kSeaX + 600000, kSeaZ)}, Sea());
    ASSERT_TRUE(world.ok());
    UnitRecord* first = world.AddUnit(kCarr, 1, {}, {{0, 0, 0}});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->object->position.x, kSeaX + 600000);
    EXPECT_TRUE(ModelNameEquals(ShipOf(first)->parts[1], mode == 0 ? "CWAK" : "CWAKx"));
    EXPECT_EQ(world.AddUnit(kCarr, 1, {}, {{0, 0, 0}}), nullptr) << "CARR-01 exists";
    EXPECT_EQ(world.AddUnit(kCarr, 2, {}, {{0, 0, 0}}), nullptr) << "no CARR02";
    UnitRecord* second = world.AddUnit(kCarr, 2, {}, {{kSeaX, 0, kSeaZ + 2000000}});
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->object->position.z, kSeaZ + 2000000);
    // The frigate takes the map object of its number, always.
    EXPECT_EQ(world.AddUnit(kFfga, 3, {}, {{kSeaX, 0, kSeaZ}}), nullptr);
  }
  gRenderMode = 0;
}

// Hits count by blast size; three of them sink a ship, once.
TEST(Ships, HitsSinkAShip) {
  struct Case {
    const char* what;
    std::vector<int32_t> blasts;
    bool sinks;
  };
  const Case cases[] = {
      {"two of 24000", {24000, 24000}, true},
      {"three of 12000", {12000, 12000, 12000}, true},
      {"one of 48000", {48000}, true},
      {"eleven-thousand blasts never", {11000, 11000, 11000, 11000, 11000}, false},
      {"two of 12000", {12000, 12000}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::SimHarness world({}, {Marker("FFGA05", kSeaX, kSeaZ)}, Sea());
    ASSERT_TRUE(world.ok());
    gMissionSuccessPoints = 0;
    UnitRecord* u = world.AddUnit(kFfga, 5, {});
    ASSERT_NE(u, nullptr);
    ShipState* s = ShipOf(u);
    s->scoreValue = 30;
    int32_t destroyedBy = 0;
    for (int32_t b : c.blasts) destroyedBy += ShipHit(u, 3, b);
    EXPECT_EQ(destroyedBy, c.sinks ? 1 : 0);
    EXPECT_EQ((s->shipFlags & kShipSinking) != 0, c.sinks);
    EXPECT_EQ(ShipHit(u, 3, 48000), c.sinks ? 0 : 1);
    EXPECT_EQ(gMissionSuccessPoints, 30);
    EXPECT_TRUE(s->flags & kVehicleDamaged) << "a waiting list sees the hit";
  }
  gMissionSuccessPoints = 0;
}

// A sinking carrier: the deck gear is hidden and out of the grid, the wake comes off the hull,
// the hull rolls and sinks faster and faster until it is under, and the tower follows it down.
TEST(Ships, SinkingTimeline) {
  fixtures::SimHarness world({}, {}, Sea());
  ASSERT_TRUE(world.ok());
  UnitRecord* u = world.AddUnit(kCarr, 0, {}, {{kSeaX, 0, kSeaZ}});
  ASSERT_NE(u, nullptr);
  ShipState* s = ShipOf(u);
  Model* hull = s->parts[0];
  Model* tower = s->parts[2];
  world.Step();
  EXPECT_EQ(ShipHit(u, 3, 48000), 1);
  for (int i = 4; i <= 9; ++i) {
    EXPECT_TRUE(s->parts[i]->flags & kModelInactive) << kCarrierParts[i].name;
    EXPECT_FALSE(s->parts[i]->flags & kModelInCollisionList) << kCarrierParts[i].name;
  }
  for (const AttachedModelEntry* e = GetAttachedModels(); e < GetAttachedModels() + kAttachedModelRows; ++e) {
    EXPECT_NE(e->model, s->parts[1]);
  }
  std::vector<int32_t> heights;
  for (int i = 0; i < 4000 && (s->shipFlags & kShipSinking); ++i) {
    world.Step();
    heights.push_back(hull->position.y);
    EXPECT_EQ(tower->orientation->angles.roll, hull->orientation->angles.roll);
  }
  EXPECT_FALSE(s->shipFlags & kShipSinking) << "it went under";
  EXPECT_TRUE(s->flags & kVehicleDestroyed);
  ASSERT_GT(heights.size(), 100u);
  EXPECT_EQ(heights[10], heights[0]) << "it settles slowly at first";
  EXPECT_GT(heights[100] - heights[101], 0);
  EXPECT_GT(heights[heights.size() - 3] - heights[heights.size() - 2], heights[100] - heights[101])
      << "faster and faster";
  // Down to the sea bed (the harness sea is shallow) or below its own size.
  GetTerrainHeightUnderPoint(hull->position);
  EXPECT_TRUE(hull->position.y < gHeightQueryRawHeight || hull->position.y < -hull->radius);
  EXPECT_TRUE(s->parts[1]->flags & kModelInactive) << "no wake left";
}

// The tanker sails its route with its hull 360 higher, the wake hung on it.
TEST(Ships, TankerSailsItsRoute) {
  fixtures::SimHarness world({}, {}, Sea());
  ASSERT_TRUE(world.ok());
  const Vector3 a{kSeaX, 0, kSeaZ}, b{kSeaX + 300000, 0, kSeaZ + 300000};
  UnitRecord* u = world.AddUnit(kTnkr, 0, {0x0d, 1, 0x11, 0, 0x22, 100, 0x19, 1}, {a, b});
  ASSERT_NE(u, nullptr);
  ShipState* s = ShipOf(u);
  EXPECT_EQ(u->object->position.y, 360);
  EXPECT_EQ(u->object, s->parts[0]);
  for (int i = 0; i < 4000 && u->commandPosition != 8; ++i) world.Step();
  EXPECT_EQ(u->commandPosition, 8) << "the route is sailed";
  EXPECT_EQ(u->object->position.y, 360);
  EXPECT_LT(ChebyshevDistance(u->object->position, Vector3{b.x, 360, b.z}), 6000);
}

// The harness aircraft on the carrier's deck: parked, it stays on the deck (and follows it down
// when the carrier sinks); on a catapult with the brakes set and full throttle it is launched
// off the bow; landing on the wire area with the hook down it is caught and stopped.
class CarrierDeck : public ::testing::Test {
 protected:
  void SetUp() override {
    carrier_ = world_.AddUnit(kCarr, 0, {}, {{kSeaX, 0, kSeaZ}});
    gCurrentControlFrame = ControlFrame{};
  }
  void TearDown() override { gCurrentControlFrame = ControlFrame{}; }
  // The aircraft standing at (dx, dz) of the deck, facing north.
  AircraftState* Aircraft(int32_t dx, int32_t dz) {
    UnitRecord* u = world_.AddUnit(kSv41, 0, {0x11, 0}, {{kSeaX + dx, kDeck + 600, kSeaZ + dz}});
    return fixtures::SimHarness::Aircraft(u);
  }
  fixtures::SimHarness world_{{"SV41"}, {}, Sea()};
  UnitRecord* carrier_ = nullptr;
};

TEST_F(CarrierDeck, ParkedAircraftStaysOnTheDeckAndGoesDownWithIt) {
  ASSERT_NE(carrier_, nullptr);
  AircraftState* s = Aircraft(60 * 120, 0);
  ASSERT_NE(s, nullptr);
  world_.Step(40);
  EXPECT_FALSE(s->aircraftFlags & kAircraftAirborne);
  EXPECT_NEAR(s->position.y - s->wheelHeight, kDeck, 300);
  EXPECT_EQ(s->stateFlags & kAircraftKilled, 0u);
  ShipHit(carrier_, 3, 48000);
  Model* hull = carrier_->object;
  for (int i = 0; i < 200; ++i) {
    world_.Step();
    if (i % 20 == 19) { EXPECT_NEAR(s->position.y - s->wheelHeight, hull->position.y + 7200, 2500) << i; }
  }
  EXPECT_LT(hull->position.y, -100) << "the deck went down under it";
}

TEST_F(CarrierDeck, CatapultLaunchesOffTheBow) {
  ASSERT_NE(carrier_, nullptr);
  // On the starboard catapult, its stroke ahead.
  AircraftState* s = Aircraft(30 * 120, 170 * 120);
  ASSERT_NE(s, nullptr);
  world_.Step(2);
  ASSERT_EQ(s->surfaceKind, 10);
  SetBrakes(s, true);
  s->stateFlags |= kAircraftLeftEngineRunning | kAircraftRightEngineRunning;
  s->throttle = 100;
  s->leftEngineSpeed = s->rightEngineSpeed = 100;
  world_.Step(4);
  ASSERT_TRUE(s->stateFlags & kAircraftHeldOnCatapult);
  EXPECT_EQ(s->catapultHeading, 0);
  SetBrakes(s, false);
  int32_t leftDeckAt = -1;
  for (int i = 0; i < 200 && leftDeckAt < 0; ++i) {
    world_.Step();
    if (s->aircraftFlags & kAircraftAirborne) leftDeckAt = s->speed;
  }
  ASSERT_GT(leftDeckAt, 0) << "airborne off the bow";
  EXPECT_GT(leftDeckAt, s->stallSpeed) << "flying speed at the end of the stroke";
  EXPECT_GT(s->position.z, kSeaZ + 450 * 120);
  world_.Step(60);
  EXPECT_EQ(s->stateFlags & kAircraftKilled, 0u);
  EXPECT_GT(s->position.y, 2000) << "it flies on, clear of the water";
}

TEST_F(CarrierDeck, WireCatchesAHookedLanding) {
  ASSERT_NE(carrier_, nullptr);
  AircraftState* s = Aircraft(0, -480 * 120);
  ASSERT_NE(s, nullptr);
  world_.Step(2);
  // Over the round-down, descending onto the wires.
  s->aircraftFlags |= kAircraftAirborne | kAircraftHookDown;
  s->stateFlags &= ~kAircraftOnTheGround;
  s->unit->flags |= kUnitAirborne;
  s->angles = Angles3{0, 200, 0};
  s->drawnPitch = 200;
  s->position = Vector3{kSeaX, kDeck + s->wheelHeight + 200, kSeaZ - 460 * 120};
  const int32_t speed = 1500, sink = -30;
  s->fineVelocity = Vector3{0, sink * 256, speed * 256};
  s->velocity = Vector3{0, sink, speed};
  s->bodyVelocity = Vector3{0, 0, speed * 256};
  s->speed = speed;
  s->throttle = 60;
  world_.Step(120);
  EXPECT_TRUE(s->stateFlags & kAircraftCaughtByWire);
  EXPECT_EQ(s->stateFlags & kAircraftKilled, 0u);
  EXPECT_LT(s->speed, 10);
  EXPECT_LT(s->position.z, kSeaZ + 100 * 120) << "stopped well before the bow";
  EXPECT_NEAR(s->position.y - s->wheelHeight, kDeck, 300);
}

}  // namespace
