// The training missions flown headless to the end of their routes or their landings by a scripted
// pilot that uses only the keys a player has: autopilot mode and engage, next waypoint, approach
// coupling, gear, flaps, throttle and brakes. The pilot reads the aircraft's state after every
// step and presses the keys a player watching the instruments would press; the keys it pressed
// (with their times) are then given to veska-fly as a script, flown twice and replayed, and every
// run gives the pilot's state hash after every step.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "fly_tool.h"
#include "graphics/object_database.h"
#include "pilot_flight.h"
#include "sim/flight_record.h"
#include "flight/flight_start.h"
#include "flight/frame_loops.h"
#include "host/headless.h"
#include "host/host.h"
#include "platform/app_frame.h"
#include "sim/aircraft_state.h"
#include "sim/sim_state_hash.h"
#include "sim/unit_table.h"

namespace {

using program_test::ScriptKey;
using program_test::ToolRun;

// Scan codes of the keys the pilot uses.
constexpr uint16_t kKeyAutopilot = 0x1E;    // A: engage / disengage; with Shift: next mode
constexpr uint16_t kKeyShift = 0x2A;
constexpr uint16_t kKeyNextWaypoint = 0x11; // W
constexpr uint16_t kKeyCoupling = 0x26;     // L: approach coupling
constexpr uint16_t kKeyGear = 0x22;         // G
constexpr uint16_t kKeyFlaps = 0x21;        // F
constexpr uint16_t kKeyFullThrottle = 0x0E; // Backspace
constexpr uint16_t kKeyThrottleUp = 0x4E;   // keypad + (held)
constexpr uint16_t kKeyThrottleDown = 0x4A; // keypad - (held)
constexpr uint16_t kKeyBrakes = 0x39;       // space (held)
constexpr uint16_t kKeyHook = 0x23;         // H

// What the player's aircraft did in one step.
struct StepState {
  uint32_t step = 0;
  uint64_t hash = 0;
  Vector3 position{};
  int32_t waypoint = 0;
  int32_t speed = 0;
  int32_t height = 0;  // above the ground
  int32_t glideDeviation = 0;
  int32_t pitch = 0;
  int32_t roll = 0;
  int32_t stickY = 0;
  int32_t modes = 0;  // engaged x 100 + selected x 10 + (AI point)
  bool airborne = false;
  bool coupled = false;
  uint32_t stateFlags = 0;
  uint32_t damage = 0;
};

// How the pilot flies a mission.
struct Plan {
  int32_t mission;
  bool takeOff;                 // starts on the ground
  std::vector<int32_t> route;   // waypoints to pass, in turn
  int32_t cruise;               // speed held along the route (0: the throttle is left alone)
  int32_t capture;              // horizontal distance at which a waypoint counts as passed
  bool approach;                // after the route: the coupled approach
  bool land;                    // ... down to the landing; else the flight ends at approachFloor
  int32_t approachFloor;        // height above the ground
  int32_t maxSteps;
  bool catapult = false;        // starts on a carrier's catapult: run up on the brakes, let go
  bool hook = false;            // lowers the hook for the approach (a carrier's wires)
  int32_t type = 0;             // mission type: 0 training, 2 campaign
  bool underFire = false;       // flies at a defended target until a missile is fired at it
  const char* points = nullptr; // veska-fly's points line at the end (null: not checked)
  bool documentedKeys = false;  // couples as keys.md says: A, Shift+A to CPL, L (no route)
};

// Names the case in test output (gtest would print the plan's bytes).
void PrintTo(const Plan& plan, std::ostream* out) {
  *out << (plan.type == 0 ? "training " : "campaign ") << plan.mission;
}

struct Flight {
  std::vector<StepState> steps;
  std::vector<ScriptKey> keys;
  std::vector<int32_t> passed;       // route waypoints in the order they were passed
  std::vector<uint32_t> passedStep;  // the steps at which they were
  uint32_t stopStep = 0;             // the step at which the pilot ended the flight (0: the flight did)
  uint32_t touchdownStep = 0;
  uint32_t approachStep = 0;         // the step from which the approach was coupled
  Vector3 station{};                 // where the coupled landing system stands
  uint32_t launchStep = 0;           // the step the catapult's stroke began
  uint32_t underFireStep = 0;        // the first step a guided weapon tracked the aircraft
  bool samFiredAtPlayer = false;     // a SAM site had a missile in flight at the player
  int32_t exitCode = -1;
  int32_t outcome = 0;               // the record's at the end: 2 the lesson was passed
  bool playerSeen = false;
};

int32_t Horizontal(const Vector3& a, const Vector3& b) {
  return std::max(std::abs(a.x - b.x), std::abs(a.z - b.z));
}

// The pilot: a small state machine run after every step.
class Pilot {
 public:
  Pilot(const Plan& plan, Flight* flight) : plan_(plan), flight_(flight) {}

  void Step(uint32_t step) {
    AircraftState* s = gPlayerAircraft;
    StepState st;
    st.step = step;
    st.hash = HashSimulationState();
    if (s) {
      flight_->playerSeen = true;
      st.position = s->position;
      st.waypoint = s->nav.selectedWaypoint;
      st.speed = s->speed;
      st.height = s->heightAboveGround;
      st.glideDeviation = s->nav.glideDeviation;
      st.pitch = AngleDelta(s->angles.pitch, 0);
      st.roll = AngleDelta(s->angles.roll, 0);
      st.stickY = s->frame ? s->frame->stickY : 0;
      st.modes = s->nav.engagedMode * 100 + s->nav.selectedMode * 10 + (s->nav.aiPoint ? 1 : 0);
      st.airborne = (s->aircraftFlags & kAircraftAirborne) != 0;
      st.coupled = s->nav.approachCoupling != 0 && s->nav.coupledStation != nullptr;
      st.stateFlags = s->stateFlags;
      st.damage = s->damage;
    }
    flight_->steps.push_back(st);
    if (s && s->unit && (s->unit->flags & kUnitTrackedByWeapon) && flight_->underFireStep == 0) {
      flight_->underFireStep = step;
    }
    for (int32_t i = 0; gUnitTable && i < kUnitTableRecords; ++i) {
      const UnitRecord& u = gUnitTable->units[i];
      if ((u.kind >> 8) == (MakeKindCode("SAM1") >> 8) && (u.flags & kUnitMissileAtPlayer)) {
        flight_->samFiredAtPlayer = true;
      }
    }
    if (!s || step < busyUntil_) return;
    Decide(step, s);
  }

 private:
  void Press(uint16_t scan, bool shift = false) {
    const uint64_t t = host::Milliseconds() + 1;
    if (shift) Queue(t, true, kKeyShift);
    Queue(t + 2, true, scan);
    Queue(t + 60, false, scan);
    if (shift) Queue(t + 62, false, kKeyShift);
    busyUntil_ = gSimStep + 10;  // keys reach the simulation a few steps after they are queued
  }
  void Hold(uint16_t scan, bool down) {
    Queue(host::Milliseconds() + 1, down, scan);
    busyUntil_ = gSimStep + 2;
  }
  void Queue(uint64_t ms, bool down, uint16_t scan) {
    program_test::QueueScriptKey(&flight_->keys, ms, down, scan);
  }

  // Selects and engages the autopilot mode (Shift+A steps the selected mode, A engages).
  bool SetMode(AircraftState* s, int32_t mode) {
    if (s->nav.selectedMode != mode) {
      Press(kKeyAutopilot, true);
      return false;
    }
    if (s->nav.engagedMode != mode) {
      Press(kKeyAutopilot);
      return false;
    }
    return true;
  }

  // Keeps the speed near the wanted one with the held throttle keys.
  bool HoldSpeed(AircraftState* s, int32_t wanted, int32_t band = 60) {
    const bool up = s->speed < wanted - band && s->throttle < 100;
    const bool down = s->speed > wanted + band && s->throttle > 60;
    if (up != throttleUp_) {
      throttleUp_ = up;
      Hold(kKeyThrottleUp, up);
      return false;
    }
    if (down != throttleDown_) {
      throttleDown_ = down;
      Hold(kKeyThrottleDown, down);
      return false;
    }
    return true;
  }

  void Decide(uint32_t step, AircraftState* s) {
    const bool airborne = (s->aircraftFlags & kAircraftAirborne) != 0;
    const bool gearDown = (s->aircraftFlags & kAircraftGearDown) != 0;
    switch (phase_) {
      case Phase::kStart:
        if (plan_.catapult) {
          phase_ = Phase::kCatapult;
          return;
        }
        if (plan_.takeOff && s->throttle < 100) return Press(kKeyFullThrottle);
        if (plan_.documentedKeys) {
          // The autopilot on in the mode it shows, Shift+A until the up-front panel marks CPL,
          // then the approach coupling.
          if (s->nav.engagedMode == 0) return Press(kKeyAutopilot);
          if (s->nav.selectedMode != 6) return Press(kKeyAutopilot, true);
          phase_ = Phase::kApproach;
          return;
        }
        if (!SetMode(s, 3)) return;
        phase_ = Phase::kRoute;
        return;
      case Phase::kCatapult:
        // Set brakes (a tap of the brake key while stopped) hold the aircraft on the catapult;
        // at full power a second tap lets them go and the stroke throws it off the bow.
        if (flight_->launchStep == 0 && !(s->stateFlags & kAircraftCatapultStroke)) {
          if (!(s->stateFlags & kAircraftHeldOnCatapult)) {
            if (!(s->stateFlags & kAircraftWheelBrakesOn)) return Press(kKeyBrakes);
            return;
          }
          if (s->throttle < 100) return Press(kKeyFullThrottle);
          if (s->leftEngineSpeed < 100 || !(s->stateFlags & kAircraftWheelBrakesOn)) return;
          return Press(kKeyBrakes);
        }
        if (flight_->launchStep == 0) flight_->launchStep = step;
        if (!airborne) return;
        if (!SetMode(s, 3)) return;
        phase_ = Phase::kRoute;
        return;
      case Phase::kRoute: {
        if (airborne && gearDown && s->heightAboveGround > 24000) return Press(kKeyGear);
        if (airborne && (s->aircraftFlags & kAircraftFlapsDown)) return Press(kKeyFlaps);
        if (!SetMode(s, 3)) return;
        if (airborne && plan_.cruise > 0 && !HoldSpeed(s, plan_.cruise)) return;
        if (next_ >= plan_.route.size()) {
          phase_ = plan_.approach ? Phase::kApproach : Phase::kDone;
          doneStep_ = step;
          return;
        }
        const int32_t wp = plan_.route[next_];
        if (s->nav.selectedWaypoint != wp) return Press(kKeyNextWaypoint);
        if (Horizontal(s->position, s->nav.waypointPosition) < plan_.capture) {
          flight_->passed.push_back(wp);
          flight_->passedStep.push_back(step);
          ++next_;
        }
        return;
      }
      case Phase::kApproach:
        if (!SetMode(s, 6)) return;
        if (s->nav.approachCoupling == 0) return Press(kKeyCoupling);
        if (flight_->approachStep == 0) {
          flight_->approachStep = step;
          if (s->nav.coupledStation) flight_->station = s->nav.coupledStation->position;
        }
        if (!plan_.land && s->heightAboveGround < plan_.approachFloor) {
          phase_ = Phase::kDone;
          doneStep_ = step;
          return;
        }
        if (s->speed < 2531 && !gearDown) return Press(kKeyGear);
        if (plan_.hook && !(s->aircraftFlags & kAircraftHookDown)) return Press(kKeyHook);
        if (s->speed < 2531 && !(s->aircraftFlags & kAircraftFlapsDown) && s->flapRate == 0)
          return Press(kKeyFlaps);
        if (!HoldSpeed(s, s->stallSpeed + 350, 60)) return;
        if (!airborne) {
          flight_->touchdownStep = step;
          phase_ = Phase::kRollOut;
        }
        return;
      case Phase::kRollOut:
        if (s->speed >= 10 && !HoldSpeed(s, 0)) return;
        if (!brakes_) {
          brakes_ = true;
          return Hold(kKeyBrakes, true);
        }
        // Stopped: the throttle key pressed at idle turns the engines off. A wire stops the
        // aircraft sooner than the throttle comes back, so the key may first have to bring it
        // down to idle and be let go and pressed again there.
        if (s->speed < 10 && s->throttle > 0) {
          if (throttleDown_ && s->throttle <= 60) {
            throttleDown_ = false;
            return Hold(kKeyThrottleDown, false);
          }
          if (!throttleDown_) {
            throttleDown_ = true;
            return Hold(kKeyThrottleDown, true);
          }
        }
        return;
      case Phase::kDone:
        // Under fire: a few seconds of the missile's flight, then the flight ends.
        if (plan_.underFire && (flight_->underFireStep == 0 || step < flight_->underFireStep + 60)) return;
        if (step >= doneStep_ + (plan_.approach ? 0 : 40)) {
          flight_->stopStep = step;
          gFlightExitCode = kFlightExitEnd;
        }
        return;
    }
  }

  enum class Phase { kStart, kCatapult, kRoute, kApproach, kRollOut, kDone };
  const Plan& plan_;
  Flight* flight_;
  Phase phase_ = Phase::kStart;
  size_t next_ = 0;
  uint32_t busyUntil_ = 0;
  uint32_t doneStep_ = 0;
  bool throttleUp_ = false, throttleDown_ = false, brakes_ = false;
};

Pilot* gPilot = nullptr;
uint32_t gStepLimit = 0;

void ObserveStep(uint32_t step) {
  gPilot->Step(step);
  if (step >= gStepLimit && gFlightExitCode == kFlightExitNone) gFlightExitCode = kFlightExitEnd;
}

Flight FlyInProcess(const Plan& plan) {
  Flight flight;
  Pilot pilot(plan, &flight);
  gPilot = &pilot;
  gStepLimit = uint32_t(plan.maxSteps);
  auto record = std::make_unique<FlightRecord>();
  flight.exitCode = program_test::FlyInProcess(plan.type, plan.mission, ObserveStep, record.get());
  flight.outcome = record->outcome;
  gPilot = nullptr;
  return flight;
}

std::vector<std::string> HashLines(const Flight& f) {
  std::vector<std::string> lines;
  char text[64];
  for (const StepState& s : f.steps) {
    std::snprintf(text, sizeof text, "%u %016llx", s.step, (unsigned long long)s.hash);
    lines.push_back(text);
  }
  return lines;
}

void Describe(const Flight& f) {
  for (size_t i = 0; i < f.passed.size(); ++i) {
    std::printf("passed wp %d at step %u\n", f.passed[i], f.passedStep[i]);
  }
  const size_t every = std::getenv("VESKA_TRAINING_EVERY") ? size_t(std::atoi(std::getenv("VESKA_TRAINING_EVERY"))) : 40;
  for (size_t i = 0; i < f.steps.size(); i += every) {
    const StepState& s = f.steps[i];
    std::printf("%5u m %d wp %d pos %d %d %d v %d h %d pitch %d roll %d sy %d gs %d air %d cpl %d "
                "flags %x dmg %x\n",
                s.step, s.modes, s.waypoint, s.position.x, s.position.y, s.position.z, s.speed, s.height,
                s.pitch, s.roll, s.stickY, s.glideDeviation, s.airborne, s.coupled, s.stateFlags,
                s.damage);
  }
}

class TrainingRoute : public ::testing::TestWithParam<Plan> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/veska-training-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    if (std::getenv("VESKA_TRAINING_KEEP")) {
      std::printf("kept %s\n", folder_.c_str());
      return;
    }
    for (const char* f : {"/script.txt", "/a.rpl", "/b.rpl"}) std::remove((folder_ + f).c_str());
    rmdir(folder_.c_str());
  }

  // veska-fly flies the pilot's keys twice and replays the first flight: all three runs and the
  // pilot's own flight give the same hash after every step.
  void ExpectRepeatable(const Flight& flight, int32_t type, int32_t mission) {
    const program_test::RepeatedRuns runs = program_test::FlyTwiceAndReplay(
        folder_, flight.keys, flight.stopStep ? flight.stopStep : 1000000, type, mission);
    const ToolRun& a = runs.first;
    const ToolRun& b = runs.second;
    const ToolRun& replay = runs.replay;
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    ASSERT_EQ(replay.status, 0);
    // The tool flies the same flight as the pilot did, hash by hash, to the same end.
    EXPECT_EQ(a.steps, HashLines(flight));
    EXPECT_EQ(a.exit, "exit " + std::to_string(flight.exitCode));
    EXPECT_EQ(b.steps, a.steps);
    EXPECT_EQ(b.exit, a.exit);
    EXPECT_EQ(replay.steps, a.steps);
    if (points_ != nullptr) {
      // A lesson flown to its end is passed: the success points stand, the stop after the
      // landing adds no failure; the replay reaches the same points.
      EXPECT_EQ(a.points, points_);
      EXPECT_EQ(replay.points, points_);
      EXPECT_EQ(a.results.rfind("results 2 0 0", 0), 0u) << a.results;
    }
  }
  const char* points_ = nullptr;

  // The route, the approach, the landing and the state the flight ended in, as the plan asks.
  static void ExpectFlown(const Plan& plan, const Flight& flight);

  std::string folder_;
};

// The largest glide-slope deviation over steps [from, to) of the flight.
int32_t LargestDeviation(const Flight& f, size_t from, size_t to) {
  int32_t m = 0;
  for (size_t i = from; i < to && i < f.steps.size(); ++i) {
    m = std::max(m, std::abs(f.steps[i].glideDeviation));
  }
  return m;
}

void TrainingRoute::ExpectFlown(const Plan& plan, const Flight& flight) {
  ASSERT_TRUE(flight.playerSeen);
  ASSERT_GT(flight.exitCode, 0);
  // Every waypoint of the route is passed, in turn.
  EXPECT_EQ(flight.passed, plan.route);
  const StepState& last = flight.steps.back();
  EXPECT_FALSE(last.stateFlags & kAircraftKilled);
  EXPECT_EQ(last.damage, 0u);
  if (plan.approach) {
    // On the glide slope: from the capture (three seconds within 25 feet of the slope) down to
    // 200 feet above the ground the deviation stays within 100 feet, and the hunting does not
    // grow from the first third of that descent to the last (a loop that hunts ever wider
    // doubles its swing within a few cycles).
    ASSERT_GT(flight.approachStep, 0u);
    size_t from = flight.approachStep;
    for (size_t held = 0; from < flight.steps.size() && held < 60; ++from) {
      const StepState& st = flight.steps[from];
      held = st.coupled && std::abs(st.glideDeviation) < 3000 ? held + 1 : 0;
    }
    size_t to = from;
    while (to < flight.steps.size() && flight.steps[to].airborne &&
           flight.steps[to].height > 24000) {
      ++to;
    }
    ASSERT_GT(to, from + 300) << "captured at step " << from;
    const size_t third = (to - from) / 3;
    const int32_t first = LargestDeviation(flight, from, from + third);
    const int32_t end = LargestDeviation(flight, from + 2 * third, to);
    EXPECT_LT(LargestDeviation(flight, from, to), 12000);
    EXPECT_LE(end, first * 2);
  }
  if (plan.catapult) {
    // The stroke threw it off the deck: airborne within a few seconds, no touch on the water.
    ASSERT_GT(flight.launchStep, 0u);
    size_t off = flight.launchStep;
    while (off < flight.steps.size() && !flight.steps[off].airborne) ++off;
    EXPECT_LT(off, flight.launchStep + 60u);
  }
  if (plan.hook) {
    // Caught by the wire, on the deck.
    EXPECT_TRUE(last.stateFlags & kAircraftCaughtByWire);
    EXPECT_GT(last.position.y, 6000);
  }
  if (plan.land) {
    // Down on the wheels and stopped; the engines stopped after the landing end the mission.
    EXPECT_GT(flight.touchdownStep, 0u);
    EXPECT_FALSE(last.airborne);
    EXPECT_LT(last.speed, 10);
    EXPECT_EQ(flight.stopStep, 0u);
  } else {
    EXPECT_TRUE(last.airborne);
    EXPECT_GT(flight.stopStep, 0u);
  }
  if (plan.underFire) {
    // A site's missile tracked the aircraft, and the site knew it had one in flight at it.
    EXPECT_GT(flight.underFireStep, 0u);
    EXPECT_TRUE(flight.samFiredAtPlayer);
  }
}

TEST_P(TrainingRoute, FliesToTheEndWithARepeatableHash) {
  const Plan& plan = GetParam();
  const Flight flight = FlyInProcess(plan);
  if (std::getenv("VESKA_TRAINING_TRACE")) Describe(flight);
  ExpectFlown(plan, flight);
  if (HasFatalFailure()) return;
  points_ = plan.points;
  ExpectRepeatable(flight, plan.type, plan.mission);
}

// Capture: 6,000 feet (12,000 at the higher cruise speeds, whose turns are wider). The carrier
// lesson launches from the catapult, flies its circuit and lands on the wires. Campaign mission 5,
// the Dunmere railyard, flies its route at the defended yard until the battery fires at it.
INSTANTIATE_TEST_SUITE_P(
    Missions, TrainingRoute,
    ::testing::Values(Plan{1, true, {1, 2, 3, 4}, 2531, 720000, true, true, 0, 9000, false, false,
                           0, false, "points 100 0"},
                      Plan{2, false, {}, 0, 720000, true, true, 0, 6000, false, false, 0, false,
                           "points 100 0"},
                      Plan{3, true, {1, 2, 3, 4}, 2531, 720000, true, true, 0, 9000, true, true, 0,
                           false, "points 100 0"},
                      Plan{4, false, {1, 2, 3, 4, 5}, 3500, 1440000, false, false, 0, 9000},
                      Plan{6, false, {1, 2}, 3000, 1440000, false, false, 0, 6000},
                      Plan{5, false, {}, 3000, 720000, false, false, 0, 3000, false, false, 2, true}),
    [](const ::testing::TestParamInfo<Plan>& info) {
      return (info.param.type == 0 ? "Training" : "Campaign") + std::to_string(info.param.mission);
    });

// Training 2 as a new player flies it by docs/keys.md: A puts the autopilot on, Shift+A steps it
// to CPL, L couples the approach; then gear, flaps, throttle and brakes. The coupled approach
// takes the slope of Brennick's landing system and flies down it to the runway, where the
// aircraft stops and the lesson is passed.
class ApproachAndFlightEnd : public TrainingRoute {};

TEST_P(ApproachAndFlightEnd, TheDocumentedKeysFlyTheCoupledApproachToTheRunway) {
  const Plan& plan = GetParam();
  const Flight flight = FlyInProcess(plan);
  if (std::getenv("VESKA_TRAINING_TRACE")) Describe(flight);
  ExpectFlown(plan, flight);
  if (HasFatalFailure()) return;
  // The keys, in order: A, Shift+A five times (modes 2 to 6), L.
  std::vector<uint16_t> pressed;
  for (const ScriptKey& k : flight.keys) {
    if (k.down && k.scan != kKeyShift) pressed.push_back(k.scan);
  }
  const std::vector<uint16_t> coupling = {kKeyAutopilot, kKeyAutopilot, kKeyAutopilot,
                                          kKeyAutopilot, kKeyAutopilot, kKeyAutopilot,
                                          kKeyCoupling};
  ASSERT_GE(pressed.size(), coupling.size());
  EXPECT_EQ(std::vector<uint16_t>(pressed.begin(), pressed.begin() + 7), coupling);
  // Stopped on the runway the landing system serves (150 feet wide, 9,000 long, its centre
  // under the station): the lesson is passed.
  const Vector3& at = flight.steps.back().position;
  EXPECT_LT(std::abs(at.x - flight.station.x), 75 * 120);
  EXPECT_LT(std::abs(at.z - flight.station.z), 4500 * 120);
  EXPECT_EQ(flight.outcome, 2);
}

INSTANTIATE_TEST_SUITE_P(, ApproachAndFlightEnd,
                         ::testing::Values(Plan{2, false, {}, 0, 720000, true, true, 0, 6000,
                                                false, false, 0, false, nullptr, true}),
                         [](const ::testing::TestParamInfo<Plan>&) { return "Training2"; });

}  // namespace
