#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/sim_harness.h"
#include "graphics/object_database.h"
#include "sim/aircraft_damage.h"
#include "sim/aircraft_state.h"
#include "sim/cockpit_calls.h"
#include "sim/effects.h"
#include "sim/flight_context.h"
#include "sim/kinds.h"
#include "sim/nav_aids.h"
#include "sim/network_calls.h"
#include "sim/sim_state_hash.h"

namespace {

using fixtures::kHarnessGround;
using fixtures::kHarnessX;
using fixtures::kHarnessZ;
using fixtures::SimHarness;
using fixtures::SurfaceSlab;

constexpr uint32_t kSV41 = MakeKindCode("SV41");
constexpr uint32_t kF16C = MakeKindCode("F16C");
constexpr uint32_t kAll = 0xFFFFFFFFu;
constexpr uint32_t kKeptSystems = kDamageRadar | kDamageRelease | kDamageGun;

// A model of the flight database whose origin stays where it is given (class -1 is not settled).
SurfaceSlab Piece(const std::string& name, int32_t x, int32_t z, int32_t half = 150) {
  return SurfaceSlab{name, Vector3{x, kHarnessGround + 200, z}, half, half, 0, {}, -1};
}

// The wreck pieces of both types, far from the flight (their origins become the offsets).
std::vector<SurfaceSlab> WreckPieces() {
  std::vector<SurfaceSlab> slabs;
  for (const char* type : {"SV41", "F16C"}) {
    slabs.push_back(Piece(std::string(type) + "a", 0, 0));
    slabs.push_back(Piece(std::string(type) + "b", 400, 0));
    slabs.push_back(Piece(std::string(type) + "c", 0, -400));
  }
  return slabs;
}

// The player (SV41-00) and an enemy fighter (F16C-01) in the air at 1000 feet, with a flight
// record whose levels and mask the hits read.
struct Flight {
  FlightRecord record{};
  std::unique_ptr<SimHarness> world;
  UnitRecord* player = nullptr;
  UnitRecord* enemy = nullptr;
  Flight(std::vector<SurfaceSlab> extra = {}, Vector3 at = Vector3{kHarnessX, 0, kHarnessZ}) {
    record.aircraftKind = kSV41;
    record.outcome = 1;
    record.damageMask = 0x1FFFFF;
    record.crashOption = 1;
    gSimRecord = &record;
    std::vector<SurfaceSlab> slabs = WreckPieces();
    slabs.insert(slabs.end(), extra.begin(), extra.end());
    world = std::make_unique<SimHarness>(std::vector<std::string>{"SV41", "F16C"}, slabs);
    player = world->AddUnit(kSV41, 0, {0x0d, 1, 0x11, 0, 0x13, 1}, {at, Vector3{at.x, 0, at.z + 900000}});
    enemy = world->AddUnit(kF16C, 1, {0x0d, 0, 0x11, 0, 0x13, 1},
                           {Vector3{at.x + 60000, 0, at.z}, Vector3{at.x, 0, at.z + 900000}});
    gRequestedFlightExit = 0;
  }
  ~Flight() {
    world.reset();
    gSimRecord = nullptr;
    gRequestedFlightExit = 0;
  }
  AircraftState* P() const { return SimHarness::Aircraft(player); }
  AircraftState* E() const { return SimHarness::Aircraft(enemy); }
};

// Models of an effect pool in view.
int32_t ActiveEffects(int32_t pool) {
  int32_t n = 0;
  for (int32_t i = 0; i < gEffectPools[pool].count; ++i) {
    const Model* m = gEffectPools[pool].models[i];
    n += m != nullptr && !(m->flags & kModelInactive);
  }
  return n;
}

// The step numbers the random patterns are drawn from.
void FixRandom() {
  gSimStep = 77;
  gStepRandom1 = 0x123456;
  gStepRandom2 = -0x654321;
}

struct LevelCase {
  const char* name;
  bool player;
  int32_t sourceClass;
  int32_t blast;
  int32_t expectedPattern;  // the RandomBitPattern level the hit draws
  bool keepsSystems;        // radar, release and gun are spared
};

class DamageLevels : public ::testing::TestWithParam<LevelCase> {};

// Class 1 hits use the class-1 level (-3 here), classes 2 and 3 the other (0), class 0 none (0);
// blasts draw L + 7 on an AI aircraft and L + 5 on the player, gun rounds L + 6.
TEST_P(DamageLevels, SourceClassPicksTheLevel) {
  const LevelCase& c = GetParam();
  Flight f;
  ASSERT_NE(f.P(), nullptr);
  ASSERT_NE(f.E(), nullptr);
  f.record.damageLevelClass1 = -3;
  f.record.damageLevelClass23 = 0;
  AircraftState* s = c.player ? f.P() : f.E();
  UnitRecord* u = c.player ? f.player : f.enemy;
  FixRandom();
  uint32_t expected = RandomBitPattern(c.expectedPattern);
  if (c.keepsSystems) expected &= ~kKeptSystems;
  if (c.player) expected &= f.record.damageMask;
  EXPECT_EQ(AircraftHit(u, c.sourceClass, c.blast), expected == kAll ? 1 : 0) << c.name;
  EXPECT_EQ(s->damage, expected) << c.name;
  EXPECT_TRUE(s->stateFlags & kAircraftHasBeenHit) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamageLevels,
    ::testing::Values(LevelCase{"aiClass0", false, 0, 1, 7, true},
                      LevelCase{"aiClass1", false, 1, 1, 4, true},
                      LevelCase{"aiClass2", false, 2, 1, 7, true},
                      LevelCase{"aiGunClass1", false, 1, 0, 3, false},
                      LevelCase{"aiGunClass3", false, 3, 0, 6, false},
                      LevelCase{"playerClass2", true, 2, 1, 5, true},
                      LevelCase{"playerClass1", true, 1, 1, 2, true},
                      LevelCase{"playerGun", true, 2, 0, 6, false}),
    [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

TEST(AircraftHit, DamagedAiTakesMoreAndBothEnginesGoneDestroys) {
  Flight f;
  AircraftState* e = f.E();
  ASSERT_NE(e, nullptr);
  FixRandom();
  e->damage = kDamageRudder;
  EXPECT_EQ(AircraftHit(f.enemy, 0, 1), 0);
  EXPECT_EQ(e->damage, kDamageRudder | RandomBitPattern(7));  // nothing spared the second time
  e->damage = kDamageLeftEngine | kDamageRightEngine;
  EXPECT_EQ(AircraftHit(f.enemy, 0, 1), 1);
  EXPECT_EQ(e->damage, kAll);
  EXPECT_TRUE(e->stateFlags & kAircraftKilled);
}

TEST(AircraftHit, HighLevelDestroysAiOutright) {
  Flight f;
  ASSERT_NE(f.E(), nullptr);
  f.record.damageLevelClass23 = 4;
  EXPECT_EQ(AircraftHit(f.enemy, 2, 1), 1);
  EXPECT_TRUE(f.E()->stateFlags & kAircraftKilled);
}

// The invulnerability options keep every hit off the parts they protect. A blast above four
// radii wrecks every part left open and kills the player only when the flight controls and the
// engines are among them.
struct MaskCase {
  const char* name;
  uint32_t mask;
  bool killedByBlast;
};

class PlayerDamageMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(PlayerDamageMask, DecidesWhatHitsMayDamage) {
  const MaskCase& c = GetParam();
  Flight f;
  AircraftState* p = f.P();
  ASSERT_NE(p, nullptr);
  f.record.damageMask = c.mask;
  f.record.damageLevelClass23 = 3;  // L + 5 = 8: every bit but the spared systems
  FixRandom();
  EXPECT_EQ(AircraftHit(f.player, 2, 1), 0);
  AircraftHit(f.player, 2, 0);  // a gun round: L + 6
  EXPECT_EQ(p->damage, c.mask);  // both hits drew every bit; only the open ones stay
  EXPECT_FALSE(p->stateFlags & kAircraftKilled);
  p->damage = 0;
  const int32_t fineY = p->fineVelocity.y;
  const int32_t blast = 4 * p->mainModel->radius + 1;
  EXPECT_EQ(AircraftHit(f.player, 2, blast), c.killedByBlast ? 1 : 0);
  EXPECT_EQ(p->fineVelocity.y, fineY + (blast >> 8));  // the shove, killed or not
  EXPECT_EQ((p->stateFlags & kAircraftKilled) != 0, c.killedByBlast);
  if (c.killedByBlast) {
    EXPECT_EQ(f.record.pilotState, 2);
    EXPECT_EQ(gMissionFailurePoints, 100);
    EXPECT_EQ(f.player->think, WreckThink);
  } else {
    EXPECT_EQ(p->damage, c.mask);  // every open part wrecked
    EXPECT_EQ(f.record.pilotState, 0);
    EXPECT_NE(f.player->think, WreckThink);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerDamageMask,
    ::testing::Values(MaskCase{"everyOptionOn", 0x1FFFFF, true},
                      MaskCase{"everyOptionOff", 0, false},
                      MaskCase{"controlsAndEnginesOpen", 0x7 | 0x180 | 0x3000, true},
                      MaskCase{"enginesProtected", 0x1FFFFF & ~0x180u, false},
                      MaskCase{"onlyTheWeapons", 0x3000, false}),
    [](const ::testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

TEST(AircraftHit, JoltAndEngineSmokeOnce) {
  Flight f;
  AircraftState* e = f.E();
  ASSERT_NE(e, nullptr);
  FixRandom();
  const Angles3 before = e->angles;
  const int32_t pitchRate = e->pitchRate;
  AircraftHit(f.enemy, 0, 1);
  EXPECT_EQ(std::abs(e->pitchRate - pitchRate), 227);
  EXPECT_EQ(std::abs(AngleDelta(e->angles.roll, before.roll)), 182);
  EXPECT_EQ(std::abs(AngleDelta(e->angles.heading, before.heading)), 182);
  EXPECT_EQ((e->stateFlags & kAircraftSmokeTrail) != 0, (e->damage & 0x180) != 0);
}

TEST(AircraftHit, KilledTwiceScoresOnce) {
  Flight f;
  AircraftState* e = f.E();
  ASSERT_NE(e, nullptr);
  e->scoreValue = 30;
  gMissionSuccessPoints = 0;
  const int32_t blast = 4 * e->mainModel->radius + 1;
  EXPECT_EQ(AircraftHit(f.enemy, 3, blast), 1);
  EXPECT_EQ(AircraftHit(f.enemy, 3, blast), 0);
  KillAircraft(e);
  EXPECT_EQ(gMissionSuccessPoints, 30);
  EXPECT_EQ(f.enemy->flags & ~(kUnitFriendly | kUnitEnemy), 0);
}

TEST(AircraftHit, FriendlyWingmanShotTwiceTurnsEnemy) {
  Flight f;
  UnitRecord* w = f.world->AddUnit(kSV41, 1, {0x0d, 1, 0x11, 0, 0x0f, 2, 0x13, 1});
  AircraftState* s = SimHarness::Aircraft(w);
  ASSERT_NE(s, nullptr);
  gWingman1 = s;
  f.record.damageLevelClass23 = -4;  // gun rounds add L + 6 = 2
  ASSERT_TRUE(w->flags & kUnitFriendly);
  s->damage = 0x3980;
  EXPECT_EQ(AircraftHit(w, 3, 0), 0);
  EXPECT_TRUE(w->flags & kUnitFriendly);
  AircraftHit(w, 3, 0);
  EXPECT_FALSE(w->flags & kUnitFriendly);
  EXPECT_TRUE(w->flags & kUnitEnemy);
  EXPECT_EQ(s->skill, 5);
  EXPECT_EQ(s->damage & 0x3980u, 0u);
}

// A network kill counts for the player's slot only; a number past the counters writes nothing.
TEST(KillAircraft, NetworkCounterStaysInsideTheCounters) {
  Flight f;
  AircraftState* e = f.E();
  ASSERT_NE(e, nullptr);
  f.record.missionType = 1;
  f.enemy->kind = MakeKindCode("NETW");
  f.enemy->number = 40;
  const FlightRecord before = f.record;
  KillAircraft(e);
  for (int i = 0; i < kFlightResultCount; ++i) EXPECT_EQ(f.record.resultCounters[i], 0);
  EXPECT_EQ(std::memcmp(f.record.log, before.log, sizeof before.log), 0);
  EXPECT_EQ(f.enemy->think, NetworkWreckThink);
  f.enemy->kind = kF16C;
}

// The wreck pieces' spread comes from the low byte of the unit number times the step random
// number: with a large number and a large random value the product wraps instead of overflowing.
TEST(KillAircraft, PieceSpreadWrapsForLargeNumbers) {
  Flight f;
  AircraftState* e = f.E();
  ASSERT_NE(e, nullptr);
  f.enemy->number = 23558;
  gStepRandom1 = 4998688;
  KillAircraft(e);
  const int32_t random = int8_t(uint8_t(uint32_t(23558) * uint32_t(4998688)));
  EXPECT_EQ(e->wreckWork[1][0], e->velocity.x + (random >> 1) * 2);
  EXPECT_EQ(e->wreckWork[2][2], e->velocity.z + (random >> 2) * 4);
}

// A killed aircraft frees the base it held and no other: its claim is the base's number + 1,
// the number the release takes.
TEST(KillAircraft, ReleasesTheBaseItHeld) {
  for (const int32_t held : {0, 1, 4}) {
    Flight f;
    AircraftState* e = f.E();
    ASSERT_NE(e, nullptr);
    ResetNavAidRegistry();
    Model bases[6] = {};
    for (int32_t i = 0; i < 6; ++i) {
      bases[i].position = Vector3{i * 2000000, 0, 0};
      gBases[i] = &bases[i];
      gBaseClaims[i] = 1;  // every base taken by someone
    }
    gBaseClaims[held] = 0;
    ASSERT_EQ(ClaimNearestBase(bases[held].position), held + 1);
    e->claimedBase = held + 1;
    KillAircraft(e);
    EXPECT_EQ(e->claimedBase, 0);
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(gBaseClaims[i], i == held ? 0 : 1) << held << " " << i;
    ResetNavAidRegistry();
  }
}

// The kill puts the three pieces at the aircraft; they fall, burn on the ground, and the
// player's wreck ends the mission with failure points and the exit code.
TEST(WreckThink, PiecesFallAndThePlayersMissionEnds) {
  Flight f;
  AircraftState* p = f.P();
  ASSERT_NE(p, nullptr);
  p->angles = Angles3{0, 0, 0};
  KillAircraft(p);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(p->wreckPieces[i], nullptr);
    EXPECT_FALSE(p->wreckPieces[i]->flags & kModelInactive);
  }
  EXPECT_EQ(p->wreckPieces[1]->position.x - p->wreckPieces[0]->position.x, 400);
  EXPECT_TRUE(p->mainModel->flags & kModelInactive);
  EXPECT_EQ(gCockpitViewObject, p->wreckPieces[0]);
  int32_t landedAt = -1;
  for (int32_t step = 0; step < 2000 && gRequestedFlightExit == 0; ++step) {
    f.world->Step();
    if (landedAt < 0 && p->wreckPieces[2]->position.y <= kHarnessGround) landedAt = step;
  }
  EXPECT_GE(landedAt, 0);
  EXPECT_EQ(f.record.outcome, 3);
  EXPECT_EQ(gMissionFailurePoints, 100);
  EXPECT_EQ(gRequestedFlightExit, kFlightExitDown);
  for (int i = 0; i < 3; ++i) EXPECT_GE(p->wreckPieces[i]->position.y, kHarnessGround);
  // The burning main piece struck the ground hard: it left a crater and a fire, and no longer
  // trails smoke.
  EXPECT_GE(ActiveEffects(kCraterPool), 1);
  EXPECT_GE(ActiveEffects(kFireSmokePool), 1);
  EXPECT_EQ(ActiveEffects(kSplashPool), 0);
  EXPECT_EQ(StopEffectOfOwner(kBurningPool, p->wreckPieces[0]), nullptr);
}

TEST(WreckThink, WreckInWaterSplashesAndStillEndsTheMission) {
  const Vector3 sea{kHarnessX + 3000000, 0, kHarnessZ};
  SurfaceSlab water{"SEA", Vector3{sea.x, kHarnessGround + 400, sea.z}, 300000, 300000, 2};
  Flight f({water}, sea);
  AircraftState* p = f.P();
  ASSERT_NE(p, nullptr);
  p->velocity = Vector3{0, 0, 0};  // the pieces come down on the sea, not beyond it
  KillAircraft(p);
  // Well before the wreck timer runs out, every piece has gone into the water.
  f.world->Step(400);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(p->wreckPieces[i]->flags & kModelInactive) << i;
    EXPECT_EQ(p->wreckWork[i][3], 0) << i;
    EXPECT_GE(p->wreckPieces[i]->position.y, kHarnessGround + 400) << i;  // stopped at the surface
  }
  // Each piece threw up a splash; nothing burns or cratered on the water.
  EXPECT_GE(ActiveEffects(kSplashPool), 3);
  EXPECT_EQ(ActiveEffects(kCraterPool), 0);
  EXPECT_EQ(ActiveEffects(kFireSmokePool), 0);
  f.world->Step(400);
  EXPECT_EQ(f.record.outcome, 3);
}

TEST(EndMission, FailureDecidesBeforeSuccess) {
  FlightRecord record{};
  record.outcome = 1;
  gSimRecord = &record;
  struct Row { int32_t success, failure, outcome; };
  for (const Row& r : {Row{0, 0, 1}, Row{99, 99, 1}, Row{100, 0, 2}, Row{100, 100, 3}, Row{0, 120, 3}}) {
    record.outcome = 1;
    gMissionSuccessPoints = r.success;
    gMissionFailurePoints = r.failure;
    EndMission();
    EXPECT_EQ(record.outcome, r.outcome) << r.success << "/" << r.failure;
  }
  gMissionSuccessPoints = gMissionFailurePoints = 0;
  gSimRecord = nullptr;
}

struct PlaceCase {
  const char* name;
  std::vector<SurfaceSlab> slabs;
  int32_t place;
  int32_t lost;
};

class LandingPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(LandingPlace, WhereThePlayerCameDown) {
  const PlaceCase& c = GetParam();
  Flight f(c.slabs);
  ASSERT_NE(f.P(), nullptr);
  DestroyAircraft(f.player);
  EXPECT_EQ(f.record.landingPlace, c.place) << c.name;
  EXPECT_EQ(f.record.aircraftLost, c.lost) << c.name;
  EXPECT_EQ(gPlayerAircraft, nullptr);
  EXPECT_EQ(gCockpitViewObject, nullptr);
  EXPECT_EQ(f.player->state, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LandingPlace,
    ::testing::Values(
        PlaceCase{"carrier", {Piece("CARR", kHarnessX + 6000000, kHarnessZ)}, 0, 0},
        PlaceCase{"carrierTooFar", {Piece("CARR", kHarnessX + 6400000, kHarnessZ)}, 2, 1},
        PlaceCase{"red", {Piece("RED", kHarnessX, kHarnessZ, 500000)}, 0, 0},
        PlaceCase{"blue", {Piece("BLUE", kHarnessX, kHarnessZ, 500000)}, 1, 1},
        PlaceCase{"elsewhere", {Piece("BLUE", kHarnessX + 3000000, kHarnessZ, 500000)}, 2, 1}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

// Flown into the ground: the crash kills the player and the mission fails; the same flight run
// twice gives the same state after every step.
std::vector<uint64_t> CrashFlight(int32_t* outcome) {
  Flight f;
  std::vector<uint64_t> hashes;
  AircraftState* p = f.P();
  if (!p) return hashes;
  p->angles.pitch = uint16_t(-8192);
  p->fineVelocity.y = -200 * 256;
  for (int32_t step = 0; step < 1500 && gRequestedFlightExit == 0; ++step) {
    f.world->Step();
    hashes.push_back(HashSimulationState());
  }
  *outcome = f.record.outcome;
  EXPECT_TRUE(p->stateFlags & kAircraftKilled);
  EXPECT_EQ(gMissionFailurePoints, 100);
  EXPECT_EQ(gRequestedFlightExit, kFlightExitDown);
  return hashes;
}

TEST(Crash, EndsTheMissionWithFailureRepeatably) {
  int32_t first = 0, second = 0;
  const std::vector<uint64_t> a = CrashFlight(&first);
  const std::vector<uint64_t> b = CrashFlight(&second);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(first, 3);
  EXPECT_EQ(second, 3);
  EXPECT_EQ(a, b);
}

}  // namespace
