// The state hash over an armed aircraft: its weapon rack, the weapons it has in flight, its gun
// rounds, its ejection seat and the rest of its state must move the hash, views and leftovers
// must not, and a flight repeated from the same start gives the same hash after every step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "fixtures/sim_harness.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "sim/aircraft_state.h"
#include "sim/ground_units.h"
#include "sim/rotorcraft.h"
#include "sim/sam_sites.h"
#include "sim/ships.h"
#include "sim/sim_state_hash.h"
#include "sim/structures.h"
#include "sim/unit_table.h"
#include "sim/weapons.h"

namespace {

using fixtures::kHarnessGround;
using fixtures::kHarnessX;
using fixtures::kHarnessZ;
using fixtures::SimHarness;

constexpr uint32_t kF16C = MakeKindCode("F16C");

// Two F16Cs in the air at 7000 feet, the first with heat seekers, radar missiles, bombs and its
// gun, the second unarmed, flying north side by side.
struct ArmedPair {
  // Held by pointer and declared first, so the world exists before the constructor body adds units
  // to it. The raw pointers below reach into it and are good only as long as this struct lives.
  std::unique_ptr<SimHarness> world = std::make_unique<SimHarness>(std::vector<std::string>{"F16C"});
  UnitRecord* armed = nullptr;
  UnitRecord* other = nullptr;
  AircraftState* s = nullptr;
  ArmedPair() {
    const Vector3 north{kHarnessX, 0, kHarnessZ + 900000};
    // The two programs differ only in the leading 0x0e and the letters after it, which load the
    // rack. A letter names a store type by its distance from 'A': 'G' is type 6, the one the
    // flight test selects as 'G' - 'A'.
    armed = world->AddUnit(kF16C, 1,
                           {0x0e, 'B', 'D', 'G', 'I', 'A', 'U', 'A', 'G', 'D', 'B', 0x11, 0, 0x13,
                            7, 0x23, 0},
                           {Vector3{kHarnessX, 0, kHarnessZ}, north});
    other = world->AddUnit(kF16C, 2, {0x11, 0, 0x13, 7, 0x23, 0},
                           {Vector3{kHarnessX + 40000, 0, kHarnessZ}, north});
    s = SimHarness::Aircraft(armed);
  }
  // Guards what the tests dereference. The gun model needs two vertices for each round: round 5
  // has its position at vertex 5 and its velocity at kGunRounds + 5, so a smaller model would be
  // overrun.
  bool ok() const {
    return world->ok() && s != nullptr && other != nullptr && s->rack.built &&
           s->rack.gunModel != nullptr && ModelVertexRoom(s->rack.gunModel) >= 2 * kGunRounds;
  }
};

// Gives the lowest station that holds the type and still has a store on it, or -1. An emptied
// station is passed over even if it names the type.
int32_t StationOf(const WeaponRack& rack, int32_t storeIndex) {
  for (int32_t i = 0; i < kRackStations; ++i) {
    if (rack.stations[i].storeIndex == storeIndex && rack.stations[i].count > 0) return i;
  }
  return -1;
}

// One edit and whether the hash must notice it. The edits run in table order on one shared pair,
// so a row may rely on what earlier rows left behind.
struct Change {
  const char* what;
  std::function<void(ArmedPair&)> apply;
  bool moves;
};

}  // namespace

// Each change is made on top of the ones before it, so later cases see a weapon in flight and
// live rounds.
TEST(StateHash, EveryPartOfAnAircraftsWeaponsAndSeatMovesIt) {
  ArmedPair f;
  ASSERT_TRUE(f.ok()) << "the F16C and the game's stores must load";
  WeaponRack& rack = f.s->rack;
  const int32_t heat = StationOf(rack, kStoreHeatMissile);
  const int32_t radar = StationOf(rack, kStoreRadarMissile);
  ASSERT_GE(heat, 0);
  ASSERT_GE(radar, 0);
  // This model serves twice below, as the store a view shifts and as a wreck piece.
  ASSERT_NE(rack.stations[radar].models[0], nullptr);
  // Points into the gun model's own vertices, so writing here edits the rounds that the hash
  // reads.
  ModelVertex* rounds = f.s->rack.gunModel->vertexSet->vertices;

  // Order matters here. Round 5 is edited while dead, then made live, then edited again, so the
  // same vertex is first ignored and then counted. Weapon slot 2 goes the same way: its velocity
  // is leftover data until inFlight is set.
  const Change changes[] = {
      {"a station's store count", [&](ArmedPair&) { rack.stations[heat].count -= 1; }, true},
      {"the gun's ammunition", [&](ArmedPair&) { rack.ammunition -= 3; }, true},
      {"the gun firing", [&](ArmedPair&) { rack.rackFlags |= kRackGunFiring; }, true},
      {"the next round slot", [&](ArmedPair&) { rack.gunSlot = (rack.gunSlot + 1) % kGunRounds; }, true},
      {"a dead round's vertices", [&](ArmedPair&) { rounds[5].x += 100; rounds[37].y -= 9; }, false},
      {"a round going live", [&](ArmedPair&) { rack.roundsAlive |= 1u << 5; }, true},
      {"a live round's position", [&](ArmedPair&) { rounds[5].z += 1; }, true},
      {"a live round's velocity", [&](ArmedPair&) { rounds[kGunRounds + 5].y -= 1; }, true},
      {"a free weapon slot's leftovers", [&](ArmedPair&) { rack.weapons[2].velocity.x += 50; }, false},
      {"a weapon leaving the rack",
       [&](ArmedPair&) {
         // The slot borrows a model still listed at the heat station instead of going through
         // ReleaseStore, so this row changes the weapon slot alone. The rows after it need the
         // model, since one of them moves it.
         rack.weapons[2].inFlight = true;
         rack.weapons[2].model = rack.stations[heat].models[0];
       },
       true},
      {"the weapon's velocity", [&](ArmedPair&) { rack.weapons[2].velocity.z += 1; }, true},
      {"the weapon's heading", [&](ArmedPair&) { rack.weapons[2].angles.heading += 1; }, true},
      {"the weapon's burn", [&](ArmedPair&) { rack.weapons[2].burnCountdown -= 1; }, true},
      {"the weapon's steering", [&](ArmedPair&) { rack.weapons[2].azimuthCommand = 4; }, true},
      {"the weapon's model moving", [&](ArmedPair&) { rack.weapons[2].model->position.y -= 1; }, true},
      {"the weapon's target unit",
       [&](ArmedPair& p) {
         // Both pointers lead into the other aircraft, one to its unit flags and one to its
         // model's position. The later row that clears targetPoint leaves targetFlags set, so
         // losing the point has to count by itself.
         rack.weapons[2].targetFlags = &p.other->flags;
         rack.weapons[2].targetPoint = &p.other->object->position;
       },
       true},
      {"the target unit moving", [&](ArmedPair& p) { p.other->object->position.x += 1; }, true},
      {"the weapon's target point lost", [&](ArmedPair&) { rack.weapons[2].targetPoint = nullptr; }, true},
      {"the stores on the rack hidden by a view", [&](ArmedPair&) { HideCarriedStores(&rack); }, false},
      {"a store on the rack placed by a view",
       [&](ArmedPair&) { rack.stations[radar].models[0]->position.x += 40; }, false},
      {"the selected station", [&](ArmedPair&) { rack.selectedStation = int16_t(heat); }, true},
      {"the selected store type", [&](ArmedPair&) { rack.selectedType = &gStoreTypes[kStoreHeatMissile]; }, true},
      {"the weapon mode", [&](ArmedPair&) { rack.weaponMode = kWeaponModeHeat; }, true},
      {"the selection flags", [&](ArmedPair&) { rack.selectionFlags ^= 1; }, true},
      {"the missile counts", [&](ArmedPair&) { rack.heatMissiles -= 1; }, true},
      {"the stores' drag", [&](ArmedPair&) { rack.dragTotal -= 1; }, true},
      {"the seat's state", [&](ArmedPair&) { f.s->seat.state = kSeatRocket; }, true},
      {"the seat's position", [&](ArmedPair&) { f.s->seat.position.y += 1; }, true},
      {"the seat's timer", [&](ArmedPair&) { f.s->seat.timer += 1; }, true},
      {"the seat in water", [&](ArmedPair&) { f.s->seat.inWater = true; }, true},
      {"the fuel", [&](ArmedPair&) { f.s->fuel -= 1; }, true},
      {"the damage", [&](ArmedPair&) { f.s->damage |= kDamageRadar; }, true},
      {"the throttle", [&](ArmedPair&) { f.s->throttle -= 1; }, true},
      {"the fine velocity", [&](ArmedPair&) { f.s->fineVelocity.x += 1; }, true},
      {"the AI's frame", [&](ArmedPair&) { f.s->ownFrame.stickX += 1; }, true},
      {"the AI's target", [&](ArmedPair& p) { f.s->aiTarget = p.other->object; }, true},
      {"the gun's target", [&](ArmedPair& p) { f.s->gunTarget = p.other->object; }, true},
      {"the radar's lock", [&](ArmedPair& p) { f.s->radar.lockedTarget = p.other->object; }, true},
      {"the autopilot mode", [&](ArmedPair&) { f.s->nav.engagedMode = 2; }, true},
      {"a wreck piece", [&](ArmedPair&) { f.s->wreckPieces[1] = rack.stations[radar].models[0]; }, true},
      {"the player's aircraft", [&](ArmedPair&) { gPlayerAircraft = f.s; }, true},
      {"a wingman", [&](ArmedPair& p) { gWingman1 = SimHarness::Aircraft(p.other); }, true},
  };
  for (const Change& c : changes) {
    const uint64_t before = HashSimulationState();
    // Hashing twice with nothing changed shows that taking the hash does not disturb the state.
    // Without this, a difference after the edit could come from the hash call itself.
    EXPECT_EQ(HashSimulationState(), before) << c.what;
    c.apply(f);
    EXPECT_EQ(HashSimulationState() != before, c.moves) << c.what;
  }
  // The weapon slot and the wreck piece borrowed models that belong to the rack, so they are let
  // go before the pair is torn down. The two globals outlive the pair and would otherwise leave
  // later tests with pointers to freed aircraft.
  rack.weapons[2] = ActiveWeapon{};
  f.s->wreckPieces[1] = nullptr;
  gPlayerAircraft = nullptr;
  gWingman1 = nullptr;
}

// A flight from the same start with the gun firing and a missile and a bomb released gives the
// same hash after every step, also when its blocks lie elsewhere in memory: the hash follows
// what references point at, never the addresses.
TEST(StateHash, ARepeatedFlightGivesTheSameHashes) {
  // Results go out through pointers because ASSERT_TRUE needs a function returning void. A failed
  // assertion leaves only this lambda, so the caller has to check for it.
  auto fly = [](std::vector<uint64_t>* hashes, bool* used) {
    ArmedPair f;
    ASSERT_TRUE(f.ok());
    WeaponRack& rack = f.s->rack;
    // The step counter and the generator are globals that carry on from whatever ran before. They
    // are set after the pair is built, so nothing done during setup can shift the starting point
    // of either flight.
    gSimStep = 0;
    gStepRandomState = 12345;
    bool rounds = false, weapons = false;
    for (int32_t step = 0; step < 160; ++step) {
      // Inputs are applied before the step of the same number, so the gun fires through steps 10
      // to 39, thirty in all. The missile follows at 50 and the bomb at 70, once firing has ended.
      if (step == 10) rack.rackFlags |= kRackGunFiring;
      if (step == 40) rack.rackFlags &= uint8_t(~kRackGunFiring);
      // ReleaseStore is given no type, so the selection has to succeed first. If it fails, nothing
      // is released and the flight goes on.
      if (step == 50 && SelectStoreType(&rack, kStoreHeatMissile)) {
        ReleaseStore(&rack, f.other->object, f.other->object->position);
      }
      // The bomb gets no target object, just a point on the ground 20000 units north of the
      // aircraft's position at that moment.
      if (step == 70 && SelectStoreType(&rack, 'G' - 'A')) {
        const Vector3 below{f.s->position.x, kHarnessGround, f.s->position.z + 20000};
        ReleaseStore(&rack, kNoTarget, below);
      }
      f.world->Step();
      // Latched, because rounds and weapons may be gone again by the last step.
      rounds = rounds || rack.roundsAlive != 0;
      weapons = weapons || (rack.rackFlags & kRackWeaponsInFlight) != 0;
      hashes->push_back(HashSimulationState());
    }
    *used = rounds && weapons;
  };
  std::vector<uint64_t> first, second;
  bool used = false;
  fly(&first, &used);
  // Stops here if the first flight could not be set up, as the failed assertion inside the lambda
  // does not end the test.
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(used) << "the flight must have rounds and weapons in flight to compare";
  // Blocks held across the second flight move its allocations.
  std::vector<void*> held;
  // Sizes run from 1000 to 3331 bytes in steps of 37, so the blocks take up room of many different
  // sizes. They are freed only after the second flight is over.
  for (int i = 0; i < 64; ++i) held.push_back(std::malloc(size_t(1000 + 37 * i)));
  fly(&second, &used);
  for (void* p : held) std::free(p);
  // If the second flight stopped early its list is shorter, and the loop below would read past its
  // end.
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    // Stops at the first difference, which is the step to look into. Entry 0 was taken after the
    // first step, hence the + 1.
    ASSERT_EQ(first[i], second[i]) << "the flights part at step " << i + 1;
  }
}

// A structure's record decides its program and its score: each of its words moves the hash.
TEST(StateHash, AStructuresRecordMovesIt) {
  const fixtures::SurfaceSlab building{
      "BLDG02", Vector3{kHarnessX, kHarnessGround + 400, kHarnessZ}, 1000, 1000, 4};
  struct Case {
    const char* what;
    std::function<void(StructureState&)> apply;
  };
  const Case cases[] = {
      {"destroyed", [](StructureState& s) { s.flags |= kStructureDestroyed; }},
      {"score value", [](StructureState& s) { s.scoreValue = int16_t(s.scoreValue + 1); }},
      {"search cursor", [](StructureState& s) { s.nearCursor = uint16_t(s.nearCursor + 1); }},
      {"wait", [](StructureState& s) { s.waitUntil += 20; }},
  };
  for (const Case& c : cases) {
    // A new world for each case, so the edits do not build up as they do in the aircraft table.
    SimHarness world({}, {building});
    ASSERT_TRUE(world.ok());
    // The unit's kind and number match the slab's name: BLDG and 2 for "BLDG02".
    UnitRecord* unit = world.AddUnit(MakeKindCode("BLDG"), 2, {26});
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->state, nullptr);
    const uint64_t before = HashSimulationState();
    c.apply(*static_cast<StructureState*>(unit->state));
    EXPECT_NE(HashSimulationState(), before) << c.what;
  }
}

namespace {

// The records of the ground, sea and rotorcraft units decide where they go and what they fire at:
// a word of each kind's record moves the hash, and the carrier's wake, which only the scene
// carries along, does not.
TEST(StateHash, GroundSeaAndRotorcraftRecordsMoveIt) {
  constexpr int32_t kSea = fixtures::kCoastX - 4000000;
  struct Case {
    const char* what;
    const char* kind;
    std::vector<uint8_t> program;
    int32_t x;
    // Receives the unit's untyped state record. The lambda must cast it to the record type of the
    // kind named in its own row, as the compiler cannot catch a mismatch.
    std::function<void(void*)> apply;
    bool moves;
  };
  const Case cases[] = {
      {"a vehicle's speed", "T72A", {0x0d, 0, 0x11, 0}, kHarnessX,
       [](void* s) { static_cast<VehicleBehaviour*>(s)->targetSpeed += 3; }, true},
      {"a gun vehicle's aim", "ZS23", {0x0d, 0, 0x11, 0}, kHarnessX,
       [](void* s) { static_cast<GunVehicleState*>(s)->aim.pitch += 100; }, true},
      {"a launcher reloading", "SAM2", {0x0d, 0, 0x11, 0}, kHarnessX,
       [](void* s) { static_cast<SamSiteState*>(s)->reload[1] = 40; }, true},
      {"a ship's hits", "CARR", {}, kSea, [](void* s) { static_cast<ShipState*>(s)->hits += 1; }, true},
      {"the wake drawn further astern", "CARR", {}, kSea,
       [](void* s) { static_cast<ShipState*>(s)->parts[1]->position.z -= 500; }, false},
      {"a rotorcraft climbing", "UH60", {0x0d, 1, 0x11, 0}, kHarnessX,
       [](void* s) { static_cast<RotorcraftState*>(s)->verticalSpeed += 20; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::HarnessWorld w;
    w.gameMembers = {c.kind};
    // The coast terrain serves both sorts of unit: ships are placed at kSea, the others at
    // kHarnessX.
    w.terrain = fixtures::CoastRoot;
    SimHarness world({}, {}, w);
    ASSERT_TRUE(world.ok());
    // MakeKindCode is given an array of five chars, as a four-letter literal is, but the table
    // holds plain pointers. The cast is valid only while each kind is exactly four letters and the
    // terminator.
    const uint32_t kind = MakeKindCode(*reinterpret_cast<const char(*)[5]>(c.kind));
    UnitRecord* unit = world.AddUnit(kind, 2, c.program, {{c.x, 0, kHarnessZ}});
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->state, nullptr);
    const uint64_t before = HashSimulationState();
    c.apply(unit->state);
    EXPECT_EQ(HashSimulationState() != before, c.moves);
  }
}

}  // namespace
