#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures/sim_harness.h"
#include "graphics/object_database.h"
#include "graphics/model_utils.h"
#include "sim/aircraft_state.h"
#include "sim/cockpit_calls.h"
#include "sim/ejection_seat.h"
#include "sim/flight_context.h"
#include "sim/kinds.h"
#include "sim/pilot_commands.h"
#include "sim/unit_table.h"

namespace {

using fixtures::kHarnessGround;
using fixtures::kHarnessX;
using fixtures::kHarnessZ;
using fixtures::SimHarness;
using fixtures::SlabGroup;
using fixtures::SurfaceSlab;

constexpr uint32_t kSV41 = MakeKindCode("SV41");
constexpr int32_t kParachutePoints = 4;

constexpr int32_t kSeaX = kHarnessX + 3000000;
constexpr int32_t kSeaTop = kHarnessGround + 400;

struct SeatWorld {
  FlightSettings settings{};
  std::unique_ptr<SimHarness> world;
  UnitRecord* unit = nullptr;
  AircraftState* s = nullptr;
  SeatWorld() {
    settings.shadows = 1;
    gSimSettings = &settings;
    std::vector<SurfaceSlab> slabs = fixtures::SeatModels("SV41");
    slabs.push_back(SurfaceSlab{"SEA", Vector3{kSeaX, kSeaTop, kHarnessZ}, 300000, 300000, 2});
    world = std::make_unique<SimHarness>(std::vector<std::string>{"SV41"}, slabs);
    unit = world->AddUnit(kSV41, 0, {0x0d, 1, 0x11, 0, 0x13, 1},
                          {Vector3{kHarnessX, 0, kHarnessZ}, Vector3{kHarnessX, 0, kHarnessZ + 900000}});
    s = SimHarness::Aircraft(unit);
  }
  ~SeatWorld() {
    world.reset();
    gSimSettings = nullptr;
  }
  EjectionSeat& seat() { return s->seat; }
  // Fires the seat at the point and runs it until it is down or `steps` have passed; returns the
  // state of every step.
  std::vector<int16_t> Run(const Vector3& at, const Angles3& angles, int32_t steps) {
    StartEjection(&s->seat, at, angles, Vector3{0, 0, 0});
    std::vector<int16_t> states;
    for (int32_t i = 0; i < steps && s->seat.state != kSeatDown; ++i) {
      UpdateEjectionSeat(&s->seat);
      states.push_back(s->seat.state);
    }
    return states;
  }
};

int32_t StepsIn(const std::vector<int16_t>& states, int16_t state) {
  int32_t n = 0;
  for (int16_t st : states) n += st == state ? 1 : 0;
  return n;
}

TEST(EjectionSeat, InitFindsTheParachuteAndHidesTheShadow) {
  SeatWorld w;
  ASSERT_NE(w.s, nullptr);
  ASSERT_NE(w.s->seatModel, nullptr);
  EXPECT_EQ(w.seat().parachuteCount, kParachutePoints);
  EXPECT_EQ(w.seat().state, kSeatInAircraft);
  EXPECT_TRUE(w.s->seatShadowModel->flags & kModelInactive);
  EjectionSeat none{};
  EXPECT_EQ(InitEjectionSeat(&none, nullptr, nullptr), 0);
  UpdateEjectionSeat(&none);  // a seat without a model never moves
  EXPECT_EQ(none.state, kSeatInAircraft);
}

// Rocket for 20 steps, turning upright until it falls, the parachute opening over 25 steps, the
// descent with the wind, the landing and down on the ground, upright on its side.
TEST(EjectionSeat, RunsThroughItsStatesToTheGround) {
  SeatWorld w;
  ASSERT_NE(w.s, nullptr);
  const Vector3 at{kHarnessX, kHarnessGround + 60000, kHarnessZ};
  const std::vector<int16_t> states = w.Run(at, Angles3{0, 0, 0}, 20000);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), kSeatDown);
  EXPECT_EQ(StepsIn(states, kSeatRocket), 19);  // the 20th rocket step already turns
  EXPECT_GT(StepsIn(states, kSeatTurningUpright), 0);
  EXPECT_EQ(StepsIn(states, kSeatParachuteOpening), 25);
  EXPECT_GT(StepsIn(states, kSeatDescending), 100);
  EXPECT_EQ(StepsIn(states, kSeatLanding), 1);
  // The states only ever go forward.
  for (size_t i = 1; i < states.size(); ++i) EXPECT_GE(states[i], states[i - 1]) << i;
  const EjectionSeat& seat = w.seat();
  EXPECT_EQ(seat.position.y, kHarnessGround);
  EXPECT_EQ(seat.angles.roll, 16384);
  EXPECT_EQ(seat.angles.pitch, 0);
  EXPECT_GT(seat.position.x, at.x);  // the wind
  EXPECT_GT(seat.position.z, at.z);
  EXPECT_TRUE(w.s->seatShadowModel->flags & kModelInactive);
  EXPECT_FALSE(w.s->seatModel->flags & kModelInCollisionList);
}

TEST(EjectionSeat, ParachuteOpensFromSixTo256) {
  SeatWorld w;
  ASSERT_NE(w.s, nullptr);
  StartEjection(&w.s->seat, Vector3{kHarnessX, kHarnessGround + 60000, kHarnessZ}, Angles3{0, 0, 0},
                Vector3{0, 0, 0});
  const VertexSet* set = w.seat().vertices;
  ASSERT_NE(set, nullptr);
  const uint16_t v = w.seat().parachute[0];
  const int32_t full = set->fileVertices[v].x;
  ASSERT_NE(full, 0);
  std::vector<int32_t> seen;
  for (int32_t i = 0; i < 400 && w.seat().state < kSeatDescending; ++i) {
    UpdateEjectionSeat(&w.s->seat);
    if (w.seat().state == kSeatParachuteOpening) seen.push_back(set->vertices[v].x);
  }
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0], full * 6 / 256);
  EXPECT_EQ(seen[1], full * 6 / 256);  // the first opening step scales by the timer of 6 again
  EXPECT_EQ(seen[2], full * 16 / 256);
  EXPECT_EQ(set->vertices[v].x, full);
  EXPECT_FALSE(w.s->seatShadowModel->flags & kModelInactive);  // shadows shown while it hangs
}

TEST(EjectionSeat, FiredInvertedAcceleratesDownwards) {
  SeatWorld w;
  ASSERT_NE(w.s, nullptr);
  StartEjection(&w.s->seat, Vector3{kHarnessX, kHarnessGround + 200000, kHarnessZ},
                Angles3{32768, 0, 0}, Vector3{0, 0, 0});
  int32_t previous = 0;
  for (int32_t i = 0; i < 19; ++i) {
    UpdateEjectionSeat(&w.s->seat);
    EXPECT_LT(w.seat().velocity.y, previous) << i;
    previous = w.seat().velocity.y;
  }
  EXPECT_LT(previous, -1000);
}

TEST(EjectionSeat, InWaterItSinksAndNeverLands) {
  SeatWorld w;
  ASSERT_NE(w.s, nullptr);
  const std::vector<int16_t> states =
      w.Run(Vector3{kSeaX, kSeaTop + 30000, kHarnessZ}, Angles3{0, 0, 0}, 3000);
  EXPECT_EQ(StepsIn(states, kSeatLanding), 0);
  EXPECT_EQ(states.back(), kSeatDescending);
  EXPECT_TRUE(w.seat().inWater);
  EXPECT_LT(w.seat().position.y, kSeaTop);
  EXPECT_TRUE(w.s->seatShadowModel->flags & kModelInactive);
  EXPECT_TRUE(w.s->seatModel->flags & kModelInactive);
}

// A pilot whose seat hits the ground faster than 303 a step is killed; a gentle landing is not.
TEST(EjectionSeat, HardLandingKillsThePilot) {
  struct Row { int32_t sink; int32_t pilotState; };
  for (const Row& r : {Row{-1500, 2}, Row{-200, 0}}) {
    SeatWorld w;
    ASSERT_NE(w.s, nullptr);
    FlightRecord record{};
    gSimRecord = &record;
    StartEjection(&w.s->seat, Vector3{kHarnessX, kHarnessGround + 100, kHarnessZ}, Angles3{0, 0, 0},
                  Vector3{0, 0, 0});
    w.seat().state = kSeatDescending;
    w.seat().velocity = Vector3{0, r.sink, 0};
    gCockpitViewObject = w.s->seatModel;
    UpdateEjectionSeat(&w.s->seat);
    EXPECT_EQ(w.seat().state, kSeatLanding) << r.sink;
    EXPECT_EQ(record.pilotState, r.pilotState) << r.sink;
    gSimRecord = nullptr;
  }
}

// Ejected from the player's aircraft, the seat runs inside the aircraft's think and the mission
// ends once the pilot is down.
TEST(EjectionSeat, PlayerDownEndsTheMission) {
  SeatWorld w;
  ASSERT_NE(w.s, nullptr);
  FlightRecord record{};
  record.aircraftKind = kSV41;
  record.outcome = 1;
  gSimRecord = &record;
  gRequestedFlightExit = 0;
  AircraftState* s = w.s;
  Vector3 at = s->position;
  at.y += 120;
  s->stateFlags |= kAircraftEjected;
  StartEjection(&s->seat, at, s->angles, s->velocity);
  for (int32_t i = 0; i < 20000 && gRequestedFlightExit == 0; ++i) w.world->Step();
  EXPECT_GE(s->seat.state, kSeatDescending);
  EXPECT_EQ(record.pilotState, 1);
  EXPECT_EQ(record.outcome, 3);
  EXPECT_EQ(gRequestedFlightExit, kFlightExitDown);
  gSimRecord = nullptr;
  gRequestedFlightExit = 0;
}

// The eject command of the player's aircraft puts the pilot's eye on the seat, so the seat's
// landing rule holds for him: fired inverted close to the ground the seat is driven into it and
// the pilot is killed; fired upright high up he comes down under the canopy. An AI pilot's
// ejection leaves the view alone.
TEST(EjectionSeat, ThePlayersSeatTakesTheViewAndAHardLandingKillsHim) {
  struct Row {
    const char* what;
    bool player;
    uint16_t roll;
    int32_t height;
    int32_t pilotState;
  };
  for (const Row& r : {Row{"inverted low", true, 32768, 16000, 2},
                       Row{"upright high", true, 0, 60000, 0},
                       Row{"an AI pilot inverted low", false, 32768, 16000, 0}}) {
    SCOPED_TRACE(r.what);
    SeatWorld w;
    ASSERT_NE(w.s, nullptr);
    FlightRecord record{};
    gSimRecord = &record;
    AircraftState* s = w.s;
    gPlayerAircraft = r.player ? s : nullptr;
    gCockpitViewObject = r.player ? s->mainModel : nullptr;
    gFriendlyAircraftObject = nullptr;
    s->angles = Angles3{r.roll, 0, 0};
    s->position = Vector3{kHarnessX, kHarnessGround + r.height, kHarnessZ};
    s->velocity = Vector3{0, 0, 0};
    RunPilotCommand(s, 98);
    ASSERT_TRUE(s->stateFlags & kAircraftEjected);
    EXPECT_EQ(gCockpitViewObject, r.player ? s->seatModel : nullptr);
    EXPECT_EQ(gFriendlyAircraftObject, r.player ? s->mainModel : nullptr);
    for (int32_t i = 0; i < 20000 && s->seat.state < kSeatLanding; ++i) UpdateEjectionSeat(&s->seat);
    EXPECT_EQ(s->seat.state, kSeatLanding);
    EXPECT_EQ(record.pilotState, r.pilotState);
    gSimRecord = nullptr;
    gPlayerAircraft = nullptr;
    gCockpitViewObject = nullptr;
    gFriendlyAircraftObject = nullptr;
  }
}

}  // namespace
