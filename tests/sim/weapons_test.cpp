// Weapon racks built from the game's stores: loading, selection, release, guidance to a target
// (or past it), gun rounds and ammunition, the tracked list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/terrain_query.h"
#include "sim/unit_table.h"
#include "sim/cockpit_calls.h"
#include "sim/weapons.h"
#include "fixtures/sim_harness.h"

using fixtures::kHarnessGround;
using fixtures::kHarnessX;
using fixtures::kHarnessZ;
using fixtures::SimHarness;
using fixtures::SurfaceSlab;

namespace {

constexpr int32_t kAltitude = kHarnessGround + 240000;

struct HitLog {
  int32_t hits = 0;
  int32_t lastSource = -1;
  int32_t lastBlast = -1;
};
HitLog gLog;

int32_t CountHit(UnitRecord*, int32_t sourceClass, int32_t blast) {
  ++gLog.hits;
  gLog.lastSource = sourceClass;
  gLog.lastBlast = blast;
  return 0;
}

// A world with a target block 'TGT' (class 8, 6000 wide) at `target`, and an owner model for
// the rack flying north at `speed` from the south of it.
struct RangeWorld {
  explicit RangeWorld(const Vector3& targetTop, int32_t halfDepth = 3000)
      : world({"F16C"}, {SurfaceSlab{"TGT", targetTop, 3000, halfDepth, 7, {}, 8}}) {
    gLog = HitLog{};
    target = FindModel("TGT");
    if (target) {
      // A block 12000 tall, about the size of a large aircraft seen side on.
      ScaleModelAxes(target, 1.0, 30.0, 1.0);
      target->radius = 7400;  // the block's own bound, so blasts reach it only from near by
      target->unit = &targetUnit;
      targetUnit.hit = CountHit;
    }
    Model* source = FindModel("FUEL");
    owner = source ? CloneModel(source) : nullptr;
    if (owner) owner->flags |= kModelInactive;
  }
  bool ok() const { return world.ok() && target && owner; }
  void Place(const Vector3& at, const Vector3& v, const Angles3& a) {
    owner->position = at;
    velocity = v;
    angles = a;
  }
  // Runs the rack until nothing is in flight (or `steps` run out); the steps used.
  int32_t Fly(WeaponRack* rack, int32_t steps) {
    for (int32_t i = 0; i < steps; ++i) {
      ++gSimStep;
      UpdateRack(rack);
      if (!(rack->rackFlags & kRackWeaponsInFlight)) return i + 1;
    }
    return steps;
  }

  SimHarness world;
  Model* target = nullptr;
  Model* owner = nullptr;
  UnitRecord targetUnit{};
  Vector3 velocity{};
  Angles3 angles{};
};

int32_t StoreIndex(char letter) { return letter - 'A'; }

}  // namespace

TEST(WeaponRack, BuildsStationsTotalsAndCountsFromTheLoadout) {
  RangeWorld w({kHarnessX, kHarnessGround + 200, kHarnessZ});
  ASSERT_TRUE(w.ok());
  WeaponRack rack{};
  // '?' and a lower-case letter load nothing; 'C' is two heat seekers on one station.
  ASSERT_EQ(BuildWeaponRack(&rack, "BC?QAUAGjD", w.owner, Vector3{60, 0, 480}, w.velocity, w.angles), 1);
  EXPECT_EQ(rack.stations[1].storeIndex, StoreIndex('B'));
  EXPECT_EQ(rack.stations[1].count, 2);
  ASSERT_NE(rack.stations[1].models[1], nullptr);
  EXPECT_TRUE(ModelNameEquals(rack.stations[1].models[1], "AIM9L"));
  EXPECT_TRUE(rack.stations[1].models[1]->flags & kModelInactive);
  EXPECT_EQ(RackStationCount(&rack, 2), 0);
  EXPECT_EQ(RackStationCount(&rack, 8), 0);
  EXPECT_EQ(RackStationCount(&rack, 7), 2);  // two MK82LD
  EXPECT_EQ(rack.heatMissiles, 3);
  EXPECT_EQ(rack.radarMissiles, 1);
  EXPECT_EQ(rack.ammunition, 578);
  ASSERT_NE(rack.gunModel, nullptr);
  // Weight without the tank; drag of every store; the tank's fuel counted apart.
  EXPECT_EQ(rack.storesWeight, 3 * 190 + 2 * 520 + 350);
  EXPECT_EQ(rack.dragTotal, 3 * 24 + 98 + 2 * 24 + 24);
  EXPECT_EQ(rack.externalFuel, 2500);
  EXPECT_EQ(rack.selectedStation, kNoStation);
}

TEST(WeaponRack, FailsWhenAStoreModelIsMissing) {
  RangeWorld w({kHarnessX, kHarnessGround + 200, kHarnessZ});
  ASSERT_TRUE(w.ok());
  WeaponRack rack{};
  // "xxxx" is not among the game's stores.
  EXPECT_EQ(BuildWeaponRack(&rack, "AAAAXAAAAA", w.owner, Vector3{}, w.velocity, w.angles), 0);
  EXPECT_EQ(BuildWeaponRack(&rack, "AAAAAAAAAA", w.owner, Vector3{}, w.velocity, w.angles), 1);
}

TEST(WeaponRack, SelectionWalksTheStoresInIndexOrder) {
  RangeWorld w({kHarnessX, kHarnessGround + 200, kHarnessZ});
  ASSERT_TRUE(w.ok());
  WeaponRack rack{};
  ASSERT_EQ(BuildWeaponRack(&rack, "DBEAAUASGB", w.owner, Vector3{}, w.velocity, w.angles), 1);
  // Air-to-air: the heat seekers (outer pair first), the radar missile, the gun, then none.
  SelectNextAirStore(&rack);
  EXPECT_EQ(SelectedStoreType(&rack), StoreIndex('B'));
  EXPECT_EQ(rack.selectedStation, 9);
  EXPECT_EQ(rack.weaponMode, kWeaponModeHeat);
  SelectNextAirStore(&rack);
  EXPECT_EQ(SelectedStoreType(&rack), StoreIndex('D'));
  EXPECT_EQ(rack.weaponMode, kWeaponModeRadar);
  SelectNextAirStore(&rack);
  EXPECT_EQ(SelectedStoreType(&rack), StoreIndex('U'));
  EXPECT_EQ(rack.weaponMode, kWeaponModeGun);
  SelectNextAirStore(&rack);
  EXPECT_EQ(rack.selectedStation, kNoStation);
  EXPECT_EQ(rack.weaponMode, kWeaponModeNone);
  SelectNextAirStore(&rack);
  EXPECT_EQ(SelectedStoreType(&rack), StoreIndex('B'));

  // Ground attack.
  DeselectWeapons(&rack);
  SelectNextGroundStore(&rack);
  EXPECT_EQ(SelectedStoreType(&rack), StoreIndex('G'));
  EXPECT_EQ(rack.weaponMode, kWeaponModeBombs);
  ToggleLaserMode(&rack);
  EXPECT_EQ(rack.weaponMode, kWeaponModeLaserGuided);
  ToggleLaserMode(&rack);
  EXPECT_EQ(rack.weaponMode, kWeaponModeBombs);

  // TV stores in turn: after the AGM65 the pod, after the pod the AGM65 (no AGM62 on board).
  EXPECT_TRUE(SelectStoreType(&rack, StoreIndex('E')));
  CycleTvStore(&rack);
  EXPECT_EQ(SelectedStoreType(&rack), kStoreSensorPodIndex);
  CycleTvStore(&rack);
  EXPECT_EQ(SelectedStoreType(&rack), StoreIndex('E'));

  EXPECT_FALSE(SelectStoreType(&rack, StoreIndex('M')));
  rack.ammunition = 0;
  EXPECT_FALSE(SelectStoreType(&rack, kStoreGun));
  EXPECT_EQ(RackStationCount(&rack, 5), 0);
}

TEST(WeaponRack, SelectNextStationFollowsTheFiringOrder) {
  RangeWorld w({kHarnessX, kHarnessGround + 200, kHarnessZ});
  ASSERT_TRUE(w.ok());
  WeaponRack rack{};
  ASSERT_EQ(BuildWeaponRack(&rack, "AGGAGAAGGA", w.owner, Vector3{}, w.velocity, w.angles), 1);
  const int32_t expected[] = {4, 2, 1, 8, 4};  // "42718", then by the station left: 4 -> "27184"
  SelectNextStation(&rack);
  EXPECT_EQ(rack.selectedStation, expected[0]);
  EXPECT_EQ(rack.weaponMode, kWeaponModeJettison);
  SelectNextStation(&rack);
  EXPECT_EQ(rack.selectedStation, expected[1]);
  SelectNextStation(&rack);  // from 2: "18472"
  EXPECT_EQ(rack.selectedStation, expected[2]);
  SelectNextStation(&rack);  // from 1: "42781"
  EXPECT_EQ(rack.selectedStation, 4);
}

TEST(WeaponRack, ReleaseTakesStoresOffAndResetRefills) {
  RangeWorld w({kHarnessX, kHarnessGround + 200, kHarnessZ});
  ASSERT_TRUE(w.ok());
  w.Place({kHarnessX, kAltitude, kHarnessZ - 400000}, {0, 0, 3000}, {0, 0, 0});
  WeaponRack rack{};
  ASSERT_EQ(BuildWeaponRack(&rack, "ACAAQAAAAA", w.owner, Vector3{}, w.velocity, w.angles), 1);
  ASSERT_TRUE(SelectStoreType(&rack, StoreIndex('B')));
  EXPECT_EQ(rack.selectedCount, 2);
  gFollowedObject = nullptr;
  Model* first = ReleaseStoreAt(&rack, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->flags & kModelInactive);
  EXPECT_EQ(gFollowedObject, nullptr) << "only the player's launches are followed";
  Model* second = ReleaseStoreAt(&rack, nullptr, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(ReleaseStoreAt(&rack, nullptr, nullptr), nullptr);  // the station is empty
  EXPECT_EQ(rack.stations[1].count, 0);
  EXPECT_EQ(rack.heatMissiles, 0);
  EXPECT_EQ(rack.storesWeight, 0);
  ASSERT_TRUE(SelectStoreType(&rack, kStoreFuelTank));
  EXPECT_EQ(rack.weaponMode, kWeaponModeNone);
  ASSERT_NE(ReleaseStoreAt(&rack, kNoTarget, nullptr), nullptr);
  EXPECT_EQ(rack.externalFuel, 0);
  EXPECT_EQ(rack.dragTotal, 0);
  ResetWeaponRack(&rack);
  EXPECT_EQ(rack.stations[1].count, 2);
  EXPECT_EQ(rack.heatMissiles, 2);
  EXPECT_EQ(rack.externalFuel, 2500);
  EXPECT_EQ(rack.rackFlags & kRackWeaponsInFlight, 0);
  EXPECT_TRUE(first->flags & kModelInactive);
}

// Each store class released at a target: guided ones hit (or lose it as their seeker says).
TEST(WeaponGuidance, StoresReachOrMissTheirTargets) {
  struct Case {
    const char* what;
    char letter;
    uint16_t targetFlags;
    bool aimAtModel;  // at the target object (a missile) or at its point (a laser-guided bomb)
    bool hits;
  };
  const Case cases[] = {
      {"heat seeker at a running engine", 'B', kUnitEnginesRunning, true, true},
      {"heat seeker at a cold target", 'B', 0, true, false},
      {"radar missile", 'D', 0, true, true},
      {"anti-radiation missile at an emitter", 'F', kUnitRadarEmitting, true, true},
      {"anti-radiation missile at a silent site", 'F', 0, true, false},
      {"TV missile", 'E', 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The target lies ahead and off to the right, so only a guided store reaches it.
    const Vector3 targetTop{kHarnessX + 30000, kAltitude - 20000, kHarnessZ + 400000};
    RangeWorld w(targetTop);
    ASSERT_TRUE(w.ok());
    w.targetUnit.flags = c.targetFlags;
    w.Place({kHarnessX, kAltitude, kHarnessZ}, {0, 0, 3000}, {0, 0, 0});
    WeaponRack rack{};
    char letters[11] = "AAAAAAAAAA";
    letters[1] = c.letter;
    ASSERT_EQ(BuildWeaponRack(&rack, letters, w.owner, Vector3{}, w.velocity, w.angles), 1);
    rack.side = 3;
    ASSERT_TRUE(SelectStoreType(&rack, StoreIndex(c.letter)));
    gFollowedObject = nullptr;
    Model* weapon = ReleaseStore(&rack, c.aimAtModel ? w.target : nullptr, w.target->position);
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(gFollowedObject, weapon) << "the weapon views follow the player's launch";
    w.Fly(&rack, 2000);
    EXPECT_EQ(rack.rackFlags & kRackWeaponsInFlight, 0) << "still flying";
    EXPECT_EQ(gFollowedObject, nullptr) << "the view is given back when the weapon ends";
    EXPECT_EQ(gLog.hits > 0, c.hits);
    if (c.hits) {
      EXPECT_EQ(gLog.lastSource, 3);
      EXPECT_EQ(gLog.lastBlast, gStoreTypes[StoreIndex(c.letter)].blast);
    }
    EXPECT_TRUE(weapon->flags & kModelInactive);
  }
}

TEST(WeaponGuidance, BombsFallOntoTheirPointOrPastIt) {
  // A block on the ground ahead; every store released from level flight at 60000 above the
  // ground, 2000 a step, towards the block. Unguided stores fall beyond it.
  const Vector3 targetTop{kHarnessX, kHarnessGround + 400, kHarnessZ + 160000};
  struct Case {
    const char* what;
    char letter;
    bool jettison;
    bool aimAtModel;
    bool hits;
    int32_t blast;  // what the block is hit with
    int32_t releaseZ = 0;  // how far along the run the store leaves
    int32_t releaseHeight = 60000;
  };
  const Case cases[] = {
      {"laser-guided bomb", 'I', false, false, true, 24000},
      {"jettisoned laser-guided bomb", 'I', true, false, false, 0},
      {"free-fall bomb", 'G', false, false, false, 0},
      {"retarded bomb", 'H', false, false, false, 0},
      // Its chute slows it almost to a stop before the motor fires: released low and close.
      {"runway dispenser guided to its point", 'T', false, false, true, 18000, 120000, 30000},
      {"TV glide bomb at the object", 'O', false, true, true, 24000},
      {"nuclear bomb: falls past, the blast reaches", 'P', false, false, true, 180000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RangeWorld w(targetTop);
    ASSERT_TRUE(w.ok());
    w.Place({kHarnessX, kHarnessGround + c.releaseHeight, kHarnessZ + c.releaseZ}, {0, 0, 2000}, {0, 0, 0});
    WeaponRack rack{};
    char letters[11] = "AAAAAAAAAA";
    letters[2] = c.letter;
    ASSERT_EQ(BuildWeaponRack(&rack, letters, w.owner, Vector3{}, w.velocity, w.angles), 1);
    if (c.jettison) {
      SelectNextStation(&rack);
      ASSERT_EQ(rack.weaponMode, kWeaponModeJettison);
    } else {
      ASSERT_TRUE(SelectStoreType(&rack, StoreIndex(c.letter)));
    }
    Model* bomb = ReleaseStore(&rack, c.aimAtModel ? w.target : nullptr, w.target->position);
    ASSERT_NE(bomb, nullptr);
    w.Fly(&rack, 2000);
    EXPECT_EQ(rack.rackFlags & kRackWeaponsInFlight, 0);
    EXPECT_EQ(gLog.hits > 0, c.hits);
    if (c.hits) {
      EXPECT_EQ(gLog.lastBlast, c.blast);
    }
  }
}

TEST(WeaponGuidance, AFlareBlindsAHeatSeekerOnEveryOtherGroupOfEightSteps) {
  const Vector3 targetTop{kHarnessX, kAltitude + 200, kHarnessZ + 2000000};
  RangeWorld w(targetTop);
  ASSERT_TRUE(w.ok());
  w.targetUnit.flags = kUnitEnginesRunning | kUnitFlareReleased;
  w.Place({kHarnessX, kAltitude, kHarnessZ}, {0, 0, 3000}, {0, 0, 0});
  WeaponRack rack{};
  ASSERT_EQ(BuildWeaponRack(&rack, "ABAAAAAAAA", w.owner, Vector3{}, w.velocity, w.angles), 1);
  ASSERT_TRUE(SelectStoreType(&rack, StoreIndex('B')));
  ASSERT_NE(ReleaseStore(&rack, w.target, w.target->position), nullptr);
  ActiveWeapon& m = rack.weapons[0];
  gSimStep = 0;
  int32_t seenSteps = 0;
  for (int32_t i = 0; i < 32; ++i) {
    // The target drifts sideways, so a seeker that sees it changes its last azimuth.
    w.target->position.x += 3000;
    const int32_t before = m.lastAzimuth;
    ++gSimStep;
    UpdateRack(&rack);
    ASSERT_TRUE(m.inFlight);
    const bool changed = m.lastAzimuth != before;
    EXPECT_EQ(changed, (gSimStep & 8) == 0) << "step " << gSimStep;
    if (changed) ++seenSteps;
  }
  EXPECT_EQ(seenSteps, 16);
  EXPECT_TRUE(w.targetUnit.flags & kUnitTrackedByWeapon);
}

TEST(WeaponGun, RoundsUseAmmunitionAndHitWhatIsAhead) {
  const Vector3 targetTop{kHarnessX, kAltitude + 2000, kHarnessZ + 200000};
  struct Case {
    const char* what;
    bool unlimited;
    int32_t startAmmunition;
    int32_t steps;
    int32_t expectedAmmunition;
  };
  const Case cases[] = {
      {"a burst of 20 rounds", false, 578, 20, 578 - 60},
      {"the last rounds", false, 7, 20, 0},
      {"unlimited ammunition", true, kUnlimitedAmmunition, 200, kUnlimitedAmmunition},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Deep enough that rounds stepping 20488 a step cannot pass through between two tests.
    RangeWorld w(targetTop, 30000);
    ASSERT_TRUE(w.ok());
    w.Place({kHarnessX, kAltitude, kHarnessZ}, {0, 0, 3000}, {0, 0, 0});
    WeaponRack rack{};
    ASSERT_EQ(BuildWeaponRack(&rack, "AAAAAUAAAA", w.owner, Vector3{0, 0, 600}, w.velocity, w.angles), 1);
    rack.unlimited = c.unlimited ? 1 : 0;
    rack.ammunition = c.startAmmunition;
    rack.side = 2;
    rack.rackFlags |= kRackGunFiring;
    for (int32_t i = 0; i < c.steps; ++i) UpdateRack(&rack);
    EXPECT_EQ(rack.ammunition, c.expectedAmmunition);
    // Trigger off: the rounds fly on until they hit the block ahead.
    rack.rackFlags &= uint8_t(~kRackGunFiring);
    for (int32_t i = 0; i < 60; ++i) UpdateRack(&rack);
    EXPECT_EQ(rack.rackFlags & kRackRoundsAlive, 0);
    EXPECT_GT(gLog.hits, 0);
    EXPECT_EQ(gLog.lastBlast, 0);
    EXPECT_EQ(gLog.lastSource, 2);
    EXPECT_TRUE(rack.gunModel->flags & kModelInactive);
  }
}

TEST(TrackedWeapons, EightAreFollowedAndTheNearestIsFound) {
  RangeWorld w({kHarnessX, kHarnessGround + 200, kHarnessZ});
  ASSERT_TRUE(w.ok());
  ClearTrackedWeapons();
  std::vector<Model*> weapons;
  Model* source = FindModel("AIM9L");
  ASSERT_NE(source, nullptr);
  for (int32_t i = 0; i < 9; ++i) {
    Model* m = CloneModel(source);
    ASSERT_NE(m, nullptr);
    m->position = Vector3{i * 1000, 0, 0};
    weapons.push_back(m);
    TrackWeaponAdd(m);
  }
  EXPECT_EQ(FindNearestTrackedWeapon(Vector3{8000, 0, 0}), weapons[7]);  // the ninth was refused
  TrackWeaponRemove(weapons[7]);
  EXPECT_EQ(FindNearestTrackedWeapon(Vector3{8000, 0, 0}), weapons[6]);
  ClearTrackedWeapons();
  EXPECT_EQ(FindNearestTrackedWeapon(Vector3{8000, 0, 0}), nullptr);
}
