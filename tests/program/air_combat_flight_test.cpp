// The campaign's air combat flown headless. Campaign mission 9, the strike on the Grisby garrison,
// whose MiG-23s come up to meet the S/V-41: with the throttle held and nothing else, the enemy
// finds the S/V-41 and shoots it down; flown by a pilot who uses its radar and missiles, the fight
// ends with kills on both sides. Each of these flights is flown in this process and by veska-fly
// twice and replayed: all of them agree hash by hash. Campaign mission 13, the night raid on
// Brennick: bombers the defence does not stop reach the airbase and cost the mission.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/temp_folder.h"
#include "fly_tool.h"
#include "pilot_flight.h"
#include "sim/aircraft_state.h"
#include "sim/radar.h"
#include "sim/sim_state_hash.h"
#include "sim/unit_table.h"
#include "sim/weapons.h"

namespace {

using program_test::RunFlyTool;
using program_test::ScriptKey;
using program_test::ToolRun;

constexpr int32_t kCampaign = 2;
constexpr int32_t kGarrisonStrike = 9;
constexpr int32_t kNightRaid = 13;
// Sidewinders, AMRAAMs and the gun, as the briefing suggests.
constexpr char kAirStores[] = "BCADAUDACB";
constexpr uint32_t kStepLimit = 12000;

// Keys of the player's controls.
constexpr uint16_t kKeyThrottleUp = 0x4E;   // keypad + (held)
constexpr uint16_t kKeyShift = 0x2A;
constexpr uint16_t kKeyAutopilot = 0x1E;    // A: engage; with Shift: next mode
constexpr uint16_t kKeyNextWaypoint = 0x11; // W
constexpr uint16_t kKeyRadarMode = 0x13;    // R: air and ground modes (on from off)
constexpr uint16_t kKeyAirStore = 0x1A;     // [: next air-to-air store
constexpr uint16_t kKeyLock = 0x2B;         // \: lock the next contact
constexpr uint16_t kKeyFire = 0x1C;         // Enter (held: the trigger)

struct Flight {
  std::vector<std::string> hashes;  // "<step> <hash>" as veska-fly prints them
  std::vector<ScriptKey> keys;
  FlightRecord record{};
  int32_t exitCode = -1;
  uint32_t firstHitOnPlayer = 0;    // the step the player was first hit (0 never)
  uint32_t playerDownStep = 0;
  int32_t missilesFired = 0;
  int32_t failurePoints = 0;        // after the last step
};

// The pilot of a flight: called after every step with the player's aircraft.
class Pilot {
 public:
  explicit Pilot(Flight* flight) : flight_(flight) {}
  virtual ~Pilot() = default;
  void Step(uint32_t step) {
    char line[64];
    std::snprintf(line, sizeof line, "%u %016llx", step, (unsigned long long)HashSimulationState());
    flight_->hashes.push_back(line);
    AircraftState* s = gPlayerAircraft;
    if (s && (s->stateFlags & kAircraftHasBeenHit) && flight_->firstHitOnPlayer == 0) {
      flight_->firstHitOnPlayer = step;
    }
    if (s && (s->stateFlags & kAircraftKilled) && flight_->playerDownStep == 0) {
      flight_->playerDownStep = step;
    }
    flight_->failurePoints = gMissionFailurePoints;
    if (step >= kStepLimit && gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
    if (s && !(s->stateFlags & (kAircraftKilled | kAircraftEjected)) && step >= busyUntil_) {
      Decide(step, s);
    }
  }

 protected:
  virtual void Decide(uint32_t step, AircraftState* s) = 0;
  void Key(bool down, uint16_t scan, uint64_t delay = 1) {
    program_test::QueueScriptKey(&flight_->keys, host::Milliseconds() + delay, down, scan);
  }
  // A press and its release; keys reach the simulation a few steps after they are queued.
  void Press(uint16_t scan, bool shift = false) {
    if (shift) Key(true, kKeyShift);
    Key(true, scan, 2);
    Key(false, scan, 60);
    if (shift) Key(false, kKeyShift, 62);
    busyUntil_ = gSimStep + 10;
  }
  Flight* flight_;
  uint32_t busyUntil_ = 0;
};

// Holds the throttle up from the first second and does nothing else.
class ThrottlePilot : public Pilot {
 public:
  using Pilot::Pilot;

 protected:
  void Decide(uint32_t, AircraftState*) override {
    if (held_) return;
    held_ = true;
    program_test::QueueScriptKey(&flight_->keys, 1000, true, kKeyThrottleUp);
  }
  bool held_ = false;
};

// Holds the heading on the autopilot and leaves the fight to others.
class AutopilotPilot : public Pilot {
 public:
  using Pilot::Pilot;

 protected:
  void Decide(uint32_t, AircraftState* s) override {
    if (s->nav.selectedMode != 4) return Press(kKeyAutopilot, true);
    if (s->nav.engagedMode != 4) return Press(kKeyAutopilot);
  }
};

// Flies the route on its autopilot, turning at each waypoint, with the radar on: locks the
// nearest contact ahead, takes the heat seekers while they last and then the radar missiles, and
// fires whenever the selected store is in range of the lock, a missile every twelve steps (one hit
// seldom destroys a fighter: the salvo makes sure of it).
class FighterPilot : public Pilot {
 public:
  using Pilot::Pilot;

 protected:
  void Decide(uint32_t step, AircraftState* s) override {
    if (s->nav.selectedMode != 3) return Press(kKeyAutopilot, true);
    if (s->nav.engagedMode != 3) return Press(kKeyAutopilot);
    if (s->nav.waypointDistance < 900000) return Press(kKeyNextWaypoint);
    if (s->radar.masterMode != kRadarAir) return Press(kKeyRadarMode);
    const WeaponRack& r = s->rack;
    const int32_t want = r.heatMissiles > 0 ? kStoreHeatMissile
                         : r.radarMissiles > 0 ? kStoreRadarMissile
                                              : -1;
    if (want >= 0 && SelectedStoreType(&r) != want) return Press(kKeyAirStore);
    if (s->radar.lockedTarget == nullptr) {
      if (step >= nextLock_) {
        nextLock_ = step + 20;
        return Press(kKeyLock);
      }
      return;
    }
    if (want >= 0 && s->inRange && step >= nextShot_) {
      nextShot_ = step + 12;
      ++flight_->missilesFired;
      return Press(kKeyFire);
    }
  }
  uint32_t nextLock_ = 0;
  uint32_t nextShot_ = 0;
};

Pilot* gPilot = nullptr;
void ObserveStep(uint32_t step) { gPilot->Step(step); }

template <typename P>
Flight FlyInProcess(int32_t mission = kGarrisonStrike, const char* stores = kAirStores) {
  Flight flight;
  P pilot(&flight);
  gPilot = &pilot;
  flight.exitCode =
      program_test::FlyInProcess(kCampaign, mission, ObserveStep, &flight.record, stores);
  gPilot = nullptr;
  return flight;
}

std::string ResultsLine(const FlightRecord& r) {
  std::ostringstream line;
  line << "results " << r.outcome << " " << r.pilotState << " " << r.aircraftLost;
  for (int32_t c : r.resultCounters) line << " " << c;
  return line.str();
}

class AirCombatFlight : public ::testing::Test {
 protected:

  // veska-fly flies the pilot's keys twice and replays the first flight: every run gives the
  // pilot's hash after every step, its exit and its results.
  void ExpectRepeatable(const Flight& flight) {
    const program_test::RepeatedRuns runs =
        program_test::FlyTwiceAndReplay(folder_, flight.keys, kStepLimit, kCampaign, kGarrisonStrike,
                                        kAirStores);
    const ToolRun& a = runs.first;
    const ToolRun& b = runs.second;
    const ToolRun& replay = runs.replay;
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    ASSERT_EQ(replay.status, 0);
    EXPECT_EQ(a.steps, flight.hashes);
    EXPECT_EQ(a.exit, "exit " + std::to_string(flight.exitCode));
    EXPECT_EQ(a.results, ResultsLine(flight.record));
    EXPECT_EQ(b.steps, a.steps);
    EXPECT_EQ(b.results, a.results);
    EXPECT_EQ(replay.steps, a.steps);
    EXPECT_EQ(replay.exit, a.exit);
    EXPECT_EQ(replay.results, a.results);
    EXPECT_TRUE(a.other.empty());
  }

  fixtures::TempFolder temp_;
  const std::string folder_ = temp_.path();
};

}  // namespace

// The script a player can run by hand holds the throttle and nothing else.
TEST_F(AirCombatFlight, TheEnemyShootsDownAPlayerWhoOnlyHoldsTheThrottle) {
  const Flight flight = FlyInProcess<ThrottlePilot>();
  ASSERT_EQ(flight.exitCode, 2) << "the player is down and the mission decided";
  EXPECT_GT(flight.firstHitOnPlayer, 0u) << "hit by the enemy's missiles or guns";
  EXPECT_GT(flight.playerDownStep, flight.firstHitOnPlayer);
  EXPECT_EQ(flight.record.outcome, 3);
  EXPECT_EQ(flight.record.pilotState, 2);
  EXPECT_EQ(flight.record.aircraftLost, 1);
  ExpectRepeatable(flight);
  // The script kept next to the tests is the same flight.
  const ToolRun byHand = RunFlyTool("fly --script '" + program_test::FlyScript("garrison_throttle.txt") +
                                    "' --loadout " + std::string(kAirStores) + " 2 9 --out '" + folder_ +
                                    "/a.rpl'");
  ASSERT_EQ(byHand.status, 0);
  EXPECT_EQ(byHand.results, ResultsLine(flight.record));
  EXPECT_EQ(byHand.exit, "exit 2");
}

TEST_F(AirCombatFlight, AFightWithRadarAndMissilesEndsWithKillsOnBothSides) {
  const Flight flight = FlyInProcess<FighterPilot>();
  if (std::getenv("VESKA_COMBAT_TRACE")) {
    std::printf("exit %d fired %d hit at %u down at %u %s\n", flight.exitCode, flight.missilesFired,
                flight.firstHitOnPlayer, flight.playerDownStep, ResultsLine(flight.record).c_str());
  }
  ASSERT_GT(flight.exitCode, 0);
  EXPECT_GT(flight.missilesFired, 0);
  int32_t kills = 0;
  for (int32_t c : flight.record.resultCounters) kills += c;
  EXPECT_GT(kills, 0) << "the player's missiles destroyed an enemy";
  EXPECT_EQ(flight.record.aircraftLost, 1) << "and the enemy destroyed the player";
  ExpectRepeatable(flight);
}

// Two of the three Tu-20s get through to Brennick (35 failure points each) while the player,
// with no stores, keeps to its patrol on the autopilot.
TEST_F(AirCombatFlight, BombersTheDefenceDoesNotStopCostTheMission) {
  const Flight flight = FlyInProcess<AutopilotPilot>(kNightRaid, "");
  ASSERT_GT(flight.exitCode, 0);
  EXPECT_EQ(flight.playerDownStep, 0u);
  EXPECT_GE(flight.failurePoints, 70) << "the bombers that reach Brennick cost the mission";
}
