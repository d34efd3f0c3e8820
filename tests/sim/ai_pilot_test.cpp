// The AI pilot in two- and three-aircraft worlds run headless: a fighter that finds another on
// its radar closes and fires, a skilled one evades a missile, formation slots are held, each of
// the player's wingman orders changes what the wingman does, a lost engine makes an AI eject, and
// the speed a program asks for is flown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/sim_harness.h"
#include "graphics/object_database.h"
#include "platform/fixed_math.h"
#include "sim/ai_pilot.h"
#include "sim/aircraft_state.h"
#include "sim/flight_context.h"
#include "sim/nav_aids.h"
#include "sim/radio.h"
#include "sim/unit_table.h"
#include "sim/weapons.h"

namespace {

using fixtures::kHarnessX;
using fixtures::kHarnessZ;
using fixtures::SimHarness;
using fixtures::SurfaceSlab;

constexpr uint32_t kSV41 = MakeKindCode("SV41");
constexpr uint32_t kF16C = MakeKindCode("F16C");
constexpr uint8_t kWaitSeconds = 0x2f;

// An aircraft airborne at `thousands` of feet at its waypoint 0, heading north, with its side,
// skill and loadout, then its run-time program.
std::vector<uint8_t> Program(int side, int skill, const char* loadout, int thousands,
                             std::vector<uint8_t> runTime) {
  std::vector<uint8_t> p = {0x0d, uint8_t(side), 0x0f, uint8_t(skill), 0x0e};
  for (int i = 0; i < 10; ++i) p.push_back(uint8_t(loadout[i]));
  p.insert(p.end(), {0x11, 0, 0x13, uint8_t(thousands)});
  p.insert(p.end(), runTime.begin(), runTime.end());
  return p;
}

// Radar on, heading north held, then a long wait: the AI patrols while it waits.
std::vector<uint8_t> PatrolNorth(bool radar = true) {
  return {0x27, uint8_t(radar ? 1 : 0), 0x1e, 0, kWaitSeconds, 250};
}

Vector3 At(int32_t east, int32_t north) { return Vector3{kHarnessX + east, 0, kHarnessZ + north}; }

struct World {
  std::unique_ptr<SimHarness> world;
  explicit World(std::vector<std::string> types, std::vector<fixtures::SurfaceSlab> slabs = {})
      : world(std::make_unique<SimHarness>(types, slabs)) {
    ResetRadio();
    gCurrentControlFrame = ControlFrame{};
  }
  ~World() { gCurrentControlFrame = ControlFrame{}; }
  AircraftState* Add(uint32_t kind, int16_t number, const std::vector<uint8_t>& program,
                     const Vector3& at) {
    return SimHarness::Aircraft(world->AddUnit(kind, number, program, {at, At(0, 90000000)}));
  }
};

int32_t Distance(const AircraftState* a, const AircraftState* b) {
  return ChebyshevDistance(a->position, b->position);
}

bool Airborne(const AircraftState* s) { return (s->aircraftFlags & kAircraftAirborne) != 0; }

bool Firing(const AircraftState* s) {
  return (s->rack.rackFlags & (kRackWeaponsInFlight | kRackGunFiring)) != 0;
}

}  // namespace

// A fighter patrolling behind another of the other side finds it on its radar, turns to air
// combat, closes on it and fires; without skill it flies its program and never engages.
TEST(AiCombat, APursuingFighterClosesAndFires) {
  struct Case {
    int skill;
    bool engages;
  };
  for (const Case& c : {Case{4, true}, Case{1, true}, Case{0, false}}) {
    SCOPED_TRACE(testing::Message() << "skill " << c.skill);
    World w({"F16C"});
    ASSERT_TRUE(w.world->ok());
    AircraftState* hunter = w.Add(kF16C, 1, Program(0, c.skill, "BDAAAUAADB", 20, PatrolNorth()), At(0, 0));
    AircraftState* prey = w.Add(kF16C, 2, Program(1, 0, "AAAAAAAAAA", 20, PatrolNorth(false)),
                                At(0, 5000000));
    ASSERT_NE(hunter, nullptr);
    ASSERT_NE(prey, nullptr);
    const int32_t start = Distance(hunter, prey);
    int32_t engagedAt = -1, firedAt = -1, distanceAtFire = 0;
    for (int32_t step = 0; step < 1200 && firedAt < 0; ++step) {
      w.world->Step();
      if (engagedAt < 0 && hunter->aiState == kAiAirCombat) engagedAt = step;
      if (Firing(hunter)) {
        firedAt = step;
        distanceAtFire = Distance(hunter, prey);
      }
    }
    if (!c.engages) {
      EXPECT_EQ(engagedAt, -1);
      EXPECT_EQ(firedAt, -1);
      EXPECT_EQ(hunter->aiState, kAiPatrol);
      continue;
    }
    ASSERT_GE(engagedAt, 0) << "the radar must find the prey and the AI take it on";
    EXPECT_EQ(hunter->aiTarget, prey->mainModel);
    ASSERT_GE(firedAt, 0);
    EXPECT_GT(firedAt, engagedAt);
    EXPECT_LT(distanceAtFire, start) << "it closes before it fires";
    EXPECT_EQ(hunter->radar.lockedTarget, prey->mainModel) << "the radar holds the target";
  }
}

// A guided missile makes a pilot of skill 3 or more weave away at full power, dropping flares and
// chaff from skill 4; at skill 2 it flies on.
TEST(AiCombat, MissilesAreEvadedFromSkillThree) {
  for (int skill : {2, 3, 5}) {
    SCOPED_TRACE(testing::Message() << "skill " << skill);
    World w({"F16C"});
    ASSERT_TRUE(w.world->ok());
    AircraftState* shooter = w.Add(kF16C, 1, Program(1, 0, "BDAAAUAADB", 20, PatrolNorth()), At(0, 0));
    AircraftState* target = w.Add(kF16C, 2, Program(0, skill, "AAAAAAAAAA", 20, PatrolNorth(false)),
                                  At(0, 3000000));
    ASSERT_NE(shooter, nullptr);
    ASSERT_NE(target, nullptr);
    w.world->Step(4);
    const int16_t flaresBefore = target->flareCount;
    ASSERT_TRUE(SelectStoreType(&shooter->rack, kStoreRadarMissile));
    ASSERT_NE(ReleaseStore(&shooter->rack, target->mainModel, target->mainModel->position), nullptr);
    bool evaded = false;
    int32_t maxDrift = 0;
    for (int32_t step = 0; step < 400; ++step) {
      w.world->Step();
      evaded = evaded || (target->radioFlags & kAiEvading) != 0;
      maxDrift = std::max(maxDrift, std::abs(target->position.x - kHarnessX));
      if (!(shooter->rack.rackFlags & kRackWeaponsInFlight)) break;
    }
    EXPECT_EQ(evaded, skill >= 3);
    if (skill >= 3) {
      EXPECT_GT(maxDrift, 20000) << "the evading aircraft leaves its line";
      EXPECT_LT(target->flareCount, skill >= 4 ? flaresBefore : flaresBefore + 1);
    } else {
      EXPECT_EQ(target->nav.aiPoint, nullptr);
      EXPECT_LT(maxDrift, 20000) << "an unskilled pilot holds its heading";
      EXPECT_EQ(target->flareCount, flaresBefore);
    }
  }
}

namespace {

// The player (SV41-00) flying north on its autopilot and its wingmen SV41-01 and SV41-02 beside
// it, patrolling.
struct Wing {
  World w{{"SV41", "F16C"}};
  AircraftState* player = nullptr;
  AircraftState* one = nullptr;
  AircraftState* two = nullptr;
  Wing() {
    player = w.Add(kSV41, 0, {0x0d, 1, 0x11, 0, 0x13, 20, 0x1e, 0}, At(0, 0));
    one = w.Add(kSV41, 1, Program(1, 3, "BDAAAUAADB", 20, PatrolNorth()), At(200000, -200000));
    two = w.Add(kSV41, 2, Program(1, 3, "BDAAAUAADB", 20, PatrolNorth()), At(-200000, -200000));
    FindPlayerStartUnits();
    w.world->Step(4);  // radar, heading, then the wait puts the wingmen on patrol
  }
  bool ok() const { return w.world->ok() && player && one && two && gWingman1 == one && gWingman2 == two; }
};

// Where a formation slot lies: the leader's position plus the slot's offset turned by its heading.
Vector3 SlotPoint(const AircraftState* leader, Vector3 offset) {
  const int32_t c = FixedCos(leader->angles.heading), s = FixedSin(leader->angles.heading);
  return Vector3{leader->position.x + int32_t((int64_t(c) * offset.x + int64_t(s) * offset.z) / 16384),
                 leader->position.y + offset.y,
                 leader->position.z + int32_t((int64_t(c) * offset.z - int64_t(s) * offset.x) / 16384)};
}

}  // namespace

TEST(AiFormation, WingmenHoldTheirSlots) {
  struct Case {
    int32_t slot;
    bool twice;  // the same order again: the close table
  };
  for (const Case& c : {Case{4, false}, Case{5, false}, Case{4, true}, Case{2, false}}) {
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << (c.twice ? " close" : " wide"));
    Wing f;
    ASSERT_TRUE(f.ok());
    OrderWingmanAttack(f.player->mainModel, 1, c.slot);
    if (c.twice) OrderWingmanAttack(f.player->mainModel, 1, c.slot);
    ASSERT_EQ(f.one->aiState, kAiFormation);
    f.w.world->Step(1600);
    const Vector3 slot = SlotPoint(f.player, gFormationOffsets[c.twice ? 1 : 0][c.slot]);
    EXPECT_EQ(f.one->aiState, kAiFormation);
    EXPECT_LT(ChebyshevDistance(f.one->position, slot), 60000) << "about 500 feet from its slot";
  }
}

TEST(AiFormation, EachOrderChangesWhatTheWingmanDoes) {
  struct Case {
    const char* what;
    void (*order)(Wing&);
    int16_t state;            // the wingman's AI state after the order
    int32_t call;             // the answer queued on the radio (0 none)
    bool onPlayer;            // formation on the player's aircraft
  };
  const Case cases[] = {
      {"formation slot 4", [](Wing& f) { OrderWingmanAttack(f.player->mainModel, 1, 4); }, kAiFormation, 150, true},
      {"engage my attacker, none", [](Wing&) { OrderWingmanEngageAttacker(1); }, kAiFormation, 150, true},
      {"attack my target, none locked", [](Wing&) { OrderWingmanAttackMyTarget(1); }, kAiPatrol, 152, false},
      {"attack my target, itself", [](Wing& f) {
         f.player->radar.lockedTarget = f.one->mainModel;
         OrderWingmanAttackMyTarget(1);
       }, kAiPatrol, 153, false},
      {"resume after formation", [](Wing& f) {
         OrderWingmanAttack(f.player->mainModel, 1, 4);
         ResetRadio();
         OrderWingmanResume(1);
       }, kAiPatrol, 150, false},
      {"wingman 2 answers five higher", [](Wing& f) { OrderWingmanAttack(f.player->mainModel, 2, 6); }, kAiPatrol, 155, false},
      {"busy in a close fight", [](Wing& f) {
         f.one->aiState = kAiAirCombat;
         f.one->aiTarget = f.two->mainModel;
         OrderWingmanResume(1);
       }, kAiAirCombat, 151, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Wing f;
    ASSERT_TRUE(f.ok());
    ResetRadio();
    c.order(f);
    EXPECT_EQ(f.one->aiState, c.state);
    EXPECT_EQ(gRadioCallSound, c.call);
    EXPECT_EQ(f.one->aiState == kAiFormation && f.one->aiTarget == f.player->mainModel, c.onPlayer);
  }

  // The same formation order twice swaps the wide and close tables: slot 4 is 480000, then
  // 120000 to the left.
  Wing f;
  ASSERT_TRUE(f.ok());
  OrderWingmanAttack(f.player->mainModel, 1, 4);
  EXPECT_EQ(f.one->formationTable, 0);
  OrderWingmanAttack(f.player->mainModel, 1, 4);
  EXPECT_EQ(f.one->formationTable, 1);
  EXPECT_EQ(gFormationOffsets[f.one->formationTable][4].x, -120000);
  OrderWingmanAttack(f.player->mainModel, 1, 4);
  EXPECT_EQ(f.one->formationTable, 0);
  EXPECT_EQ(f.two->aiState, kAiPatrol) << "orders to wingman 1 leave wingman 2 alone";
}

TEST(AiFormation, OrdersAtAnAttackerAndAtTheRadarTargetChaseIt) {
  Wing f;
  ASSERT_TRUE(f.ok());
  AircraftState* bandit = f.w.Add(kF16C, 5, Program(0, 0, "AAAAAAAAAA", 20, PatrolNorth(false)), At(0, 900000));
  ASSERT_NE(bandit, nullptr);
  f.w.world->Step(2);
  // Engage my attacker: the nearest aircraft in air combat against the player leads.
  bandit->aiState = kAiAirCombat;
  bandit->aiTarget = f.player->mainModel;
  OrderWingmanEngageAttacker(1);
  EXPECT_EQ(f.one->aiState, kAiFormation);
  EXPECT_EQ(f.one->aiTarget, bandit->mainModel);
  EXPECT_EQ(f.one->formationSlot, 0);
  // Attack my target: the player's radar lock.
  bandit->aiState = kAiPatrol;
  f.player->radar.lockedTarget = bandit->mainModel;
  OrderWingmanAttackMyTarget(2);
  EXPECT_EQ(f.two->aiState, kAiFormation);
  EXPECT_EQ(f.two->aiTarget, bandit->mainModel);
  // The wingman closes on the bandit's tail.
  const int32_t before = Distance(f.two, bandit);
  f.w.world->Step(400);
  EXPECT_LT(Distance(f.two, bandit), before);
}

TEST(AiFormation, RejoinTakesTheProgramBackToItsLastWaypointLeg) {
  World w({"SV41"});
  ASSERT_TRUE(w.world->ok());
  AircraftState* player = w.Add(kSV41, 0, {0x0d, 1, 0x11, 0, 0x13, 20, 0x1e, 0}, At(0, 0));
  // flyto 1 (at 19), wait 250 s, flyto 2 (at 23), wait 250 s, land (27).
  AircraftState* one = w.Add(kSV41, 1, Program(1, 3, "AAAAAAAAAA", 20, {0x1c, 1, kWaitSeconds, 250, 0x1c, 2, kWaitSeconds, 250, 0x24, 0}), At(200000, 0));
  ASSERT_NE(player, nullptr);
  ASSERT_NE(one, nullptr);
  FindPlayerStartUnits();
  w.world->Step(3);
  ASSERT_EQ(one->unit->commandPosition, 21) << "waiting after the first leg";
  ResetRadio();  // the unarmed wingman has just reported that it has nothing to shoot with
  OrderWingmanRejoin(1);
  EXPECT_EQ(one->unit->commandPosition, 23) << "on the last leg before the landing";
  EXPECT_EQ(one->savedCommandPosition, 21);
  EXPECT_EQ(one->aiState, kAiPatrol);
  EXPECT_EQ(gRadioCallSound, 150);
}

TEST(AiPilot, ALostEngineMakesASkilledPilotEjectOnceItSpoolsDown) {
  for (int skill : {0, 3}) {
    SCOPED_TRACE(testing::Message() << "skill " << skill);
    World w({"F16C"}, fixtures::SeatModels("F16C"));
    ASSERT_TRUE(w.world->ok());
    AircraftState* s = w.Add(kF16C, 1, Program(0, skill, "AAAAAAAAAA", 20, PatrolNorth()), At(0, 0));
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->seatModel, nullptr);
    w.world->Step(2);
    s->damage |= kDamageRightEngine;
    int32_t ejectedAt = -1, speedAtEjection = 0;
    for (int32_t step = 0; step < 400 && ejectedAt < 0; ++step) {
      const int32_t speed = s->rightEngineSpeed;
      w.world->Step();
      if (s->stateFlags & kAircraftEjected) {
        ejectedAt = step;
        speedAtEjection = speed;
      }
    }
    if (skill == 0) {
      EXPECT_EQ(ejectedAt, -1);
      continue;
    }
    ASSERT_GE(ejectedAt, 0);
    EXPECT_LT(speedAtEjection, 60);
    EXPECT_GE(speedAtEjection, 55) << "not long after the engine fell below 60";
    EXPECT_EQ(s->radar.masterMode, kRadarOff);
    EXPECT_FALSE(s->unit->flags & kUnitRadarEmitting);
  }
}

// Patrolling, an AI flies the speed its program asks for; close behind a slower aircraft it
// keeps that one's pace instead.
TEST(AiPilot, PatrolFliesTheWantedSpeedOrThePaceOfTheAircraftAhead) {
  struct Case {
    uint8_t wanted;        // 0x44 n: n x 101
    bool behindSlower;
    int32_t expected;
  };
  for (const Case& c : {Case{20, false, 2020}, Case{34, false, 3434}, Case{40, true, 2222 - 50}}) {
    SCOPED_TRACE(testing::Message() << "wanted " << c.wanted * 101 << (c.behindSlower ? " behind" : ""));
    World w({"F16C"});
    ASSERT_TRUE(w.world->ok());
    AircraftState* s = w.Add(kF16C, 1, Program(0, 0, "AAAAAAAAAA", 20,
                                               {0x44, c.wanted, 0x1e, 0, kWaitSeconds, 250}), At(0, 0));
    ASSERT_NE(s, nullptr);
    if (c.behindSlower) {
      AircraftState* ahead = w.Add(kF16C, 2, Program(0, 0, "AAAAAAAAAA", 20,
                                                     {0x44, 22, 0x1e, 0, kWaitSeconds, 250}), At(0, 300000));
      ASSERT_NE(ahead, nullptr);
    }
    w.world->Step(1500);
    EXPECT_NEAR(s->speed, c.expected, 120);
  }
}

// An AI that could not stay in a fight does not turn to one: with an empty gun, with missiles it
// cannot release, or short of fuel it flies on with its program past an enemy on its radar and
// never flips between patrol and air combat; with rounds in its gun it engages and stays.
TEST(AiPilots, OnlyAnAircraftThatCanFightTurnsToAnAirFight) {
  struct Case {
    const char* what;
    const char* loadout;
    int16_t rounds;   // -1: as loaded
    uint32_t damage;
    int32_t fuel;     // -1: as loaded
    bool engages;
  };
  const Case cases[] = {
      {"an empty gun", "AAAAAUAAAA", 0, 0, -1, false},
      {"missiles it cannot release, no gun", "BDAAAAAADB", -1, kDamageRelease, -1, false},
      {"short of fuel", "BDAAAUAADB", -1, 0, 3000, false},
      {"rounds in its gun", "AAAAAUAAAA", -1, 0, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w({"F16C"});
    ASSERT_TRUE(w.world->ok());
    // Northbound at 20,000 feet to a waypoint 1,200,000 ahead at that height (short of the enemy),
    // then a long wait.
    const std::vector<uint8_t> program = Program(0, 4, c.loadout, 20, {0x27, 1, 0x1c, 1, 0x2d, 3, kWaitSeconds, 250});
    Vector3 waypoint = At(0, 1200000);
    waypoint.y = 20 * 120000;
    AircraftState* hunter = SimHarness::Aircraft(w.world->AddUnit(kF16C, 1, program, {At(0, 0), waypoint}));
    AircraftState* prey = w.Add(kF16C, 2, Program(1, 0, "AAAAAAAAAA", 20, PatrolNorth(false)),
                                At(0, 2500000));
    ASSERT_NE(hunter, nullptr);
    ASSERT_NE(prey, nullptr);
    if (c.rounds >= 0) hunter->rack.ammunition = c.rounds;
    hunter->damage |= c.damage;
    if (c.fuel >= 0) hunter->fuel = c.fuel;
    int32_t combatEntries = 0, combatSteps = 0;
    int16_t state = hunter->aiState;
    bool reachedWaypoint = false;
    for (int32_t step = 0; step < 900; ++step) {
      if (c.fuel >= 0) hunter->fuel = c.fuel;  // held short, not run dry
      w.world->Step();
      if (hunter->aiState == kAiAirCombat && state != kAiAirCombat) ++combatEntries;
      state = hunter->aiState;
      if (state == kAiAirCombat) ++combatSteps;
      reachedWaypoint = reachedWaypoint || hunter->unit->commandPosition >= program.size() - 2;
    }
    if (c.engages) {
      EXPECT_GT(combatSteps, 400) << "it takes the fight on and stays in it";
      EXPECT_LE(combatEntries, 2);
      continue;
    }
    EXPECT_EQ(combatEntries, 0);
    EXPECT_TRUE(reachedWaypoint) << "it flies on to its waypoint";
  }
}

// A coupled approach lands on a runway from wherever it is coupled: from 1,200 feet above the
// slope (where it must come down faster than the slope), from on it and from below it. The
// runway's landing system stands at the runway's middle, as the theatre's do: a slope rising 3
// degrees south of the touchdown point 4,000 feet short of it (where its distance reads 0) and
// the centre line, at the runway's top.
constexpr int32_t kStationPastTouchdown = 480000;

TEST(AiPilots, ACoupledApproachLandsOnTheRunwayFromAboveOnOrBelowTheSlope) {
  struct Case {
    const char* what;
    int32_t feet;  // the start's height above the runway, 15,000 feet short of the touchdown
  };
  const Case cases[] = {{"high above the slope", 2000}, {"on it", 790}, {"below it", 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetNavAidRegistry();
    const int32_t top = fixtures::kHarnessGround + 400;
    const int32_t touchdown = kHarnessZ + 1500000;
    SurfaceSlab runway{"SLAB", Vector3{kHarnessX, top, touchdown + kStationPastTouchdown}, 30000,
                       kStationPastTouchdown + 60000, 0};
    SurfaceSlab station{"ILS00", Vector3{kHarnessX, top, touchdown + kStationPastTouchdown}, 1000,
                        1000, 0};
    station.modelClass = -1;
    station.halfY = 50;
    const int32_t t = -kStationPastTouchdown;
    station.groups = {
        {101, {{-1000, 0, t}, {1000, 0, t}, {1000, 1048, t - 20000}, {-1000, 1048, t - 20000}},
         {0, 16362, 858}},
        {100, {{0, 0, -1000}, {0, 0, 1000}, {0, 1000, 1000}, {0, 1000, -1000}}, {16384, 0, 0}},
    };
    World w({"F16C"}, {runway, station});
    ASSERT_TRUE(w.world->ok());
    BuildNavAidRegistry();
    ASSERT_NE(gIlsStations[2], nullptr);
    // Airborne at the start's height (over the terrain: 100 + thousands of feet is above it),
    // then the approach; after it a wait for the stop.
    const uint8_t height = uint8_t(c.feet >= 1000 ? 100 + c.feet / 1000 : 100);
    std::vector<uint8_t> program = {0x0d, 1, 0x0f, 3, 0x0e, 'A', 'A', 'A', 'A', 'A', 'U', 'A', 'A',
                                    'A', 'A', 0x11, 0, 0x13, height, 0x24, 0x2c};
    Vector3 start = At(0, touchdown - kHarnessZ - 1800000);
    UnitRecord* u = w.world->AddUnit(kF16C, 1, program, {start});
    AircraftState* s = SimHarness::Aircraft(u);
    ASSERT_NE(s, nullptr);
    if (c.feet < 1000) s->position.y = fixtures::kHarnessGround + c.feet * 120;
    bool touched = false;
    int32_t steps = 0;
    for (; steps < 4000 && u->commandPosition < program.size() - 1; ++steps) {
      w.world->Step();
      touched = touched || !Airborne(s);
    }
    EXPECT_LT(steps, 4000) << "still on the approach, " << s->heightAboveGround << " up";
    EXPECT_TRUE(touched);
    EXPECT_EQ(s->stateFlags & kAircraftKilled, 0u);
    EXPECT_EQ(s->damage, 0u);
    EXPECT_LE(s->speed, 810);
    // On the runway between the touchdown point and the station.
    EXPECT_GT(s->position.z, touchdown - 60000);
    EXPECT_LT(s->position.z, touchdown + kStationPastTouchdown);
    EXPECT_LT(std::abs(s->position.x - kHarnessX), 30000);
    ResetNavAidRegistry();
  }
}
