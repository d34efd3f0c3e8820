// Pilot commands: each command changes what it must, from a given state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "fixtures/sim_harness.h"
#include "fixtures/weapons_harness.h"
#include "sim/aircraft_state.h"
#include "sim/flight_context.h"
#include "sim/kinds.h"
#include "sim/pilot_commands.h"
#include "sim/radar.h"
#include "sim/radio.h"
#include "sim/unit_table.h"
#include "sim/weapons.h"

namespace {

using fixtures::kHarnessX;
using fixtures::kHarnessZ;
using fixtures::SimHarness;

constexpr uint32_t kF16C = MakeKindCode("F16C");
// The height here is 0 in both cases; an airborne jet gets its altitude from the program built in
// the constructor, not from this point.
const Vector3 kStart{kHarnessX, 0, kHarnessZ};

// An F16C with a mixed loadout, in the air at 7000 feet or standing on the ground.
struct Jet {
  // The harness is declared first, so it is built before the constructor body adds a unit to it
  // and is destroyed after the two pointers below. Both pointers refer to things inside this world
  // and must not be used once the Jet is gone.
  SimHarness world{{"F16C"}};
  UnitRecord* unit = nullptr;
  AircraftState* s = nullptr;
  // The loadout is ten letters, one for each station from 0 to 9. A store's type number is its
  // letter less 'A', so 'B' is type 1 and 'G' is type 6. Exactly ten characters are read, so a
  // shorter string would be read past its end. In the default, station 4 holds 'E', the AGM65, and
  // station 5 holds 'U', the gun.
  explicit Jet(bool airborne, const char* loadout = "BDGIEUSGDB") {
    // Eleven bytes hold one opcode and its ten operands: 0x0e goes in front of the station
    // letters. The start at waypoint 0 follows.
    std::vector<uint8_t> program(11, 0);
    program[0] = 0x0e;
    for (int i = 0; i < 10; ++i) program[size_t(1 + i)] = uint8_t(loadout[i]);
    program.push_back(0x11);
    program.push_back(0);
    // The altitude opcode, with 7 for 7000 feet, is what puts the jet in the air. Without it the
    // same program leaves the jet standing on the ground.
    if (airborne) {
      program.push_back(0x13);
      program.push_back(7);
    }
    program.push_back(0x23);
    program.push_back(0);
    unit = world.AddUnit(kF16C, 3, program, {kStart, Vector3{kHarnessX, 0, kHarnessZ + 900000}});
    // Fatal gtest assertions cannot be used in a constructor, so each test checks this pointer
    // itself before it goes on.
    s = SimHarness::Aircraft(unit);
  }
};

// One row of the table below: the commands run back to back between the optional preparation and
// the check. An empty `before` leaves the jet as it was created.
struct CommandCase {
  const char* what;
  bool airborne;
  std::vector<int32_t> commands;
  std::function<void(AircraftState*)> before;
  std::function<void(const AircraftState*)> after;
};

}  // namespace

// No simulation step runs between the commands or before the check, so each expected value is what
// the commands themselves leave behind. Movements such as flaps, hook and gear therefore show up
// as a rate or a flag, not as a changed position.
TEST(PilotCommands, EachCommandChangesWhatItMust) {
  const CommandCase cases[] = {
      {"rudder left toggles", true, {5}, nullptr,
       [](const AircraftState* s) { EXPECT_TRUE(s->stateFlags & kAircraftRudderLeft); }},
      {"rudder left twice stops", true, {5, 5}, nullptr,
       [](const AircraftState* s) { EXPECT_FALSE(s->stateFlags & kAircraftRudderLeft); }},
      {"rudder damaged", true, {7}, [](AircraftState* s) { s->damage |= kDamageRudder; },
       [](const AircraftState* s) { EXPECT_FALSE(s->stateFlags & kAircraftRudderRight); }},
      {"rudder centred", true, {6}, [](AircraftState* s) { s->rudder = 2000; },
       [](const AircraftState* s) { EXPECT_EQ(s->rudder, 0); }},
      {"flaps down then toggled up", true, {10, 8}, nullptr,
       [](const AircraftState* s) {
         // Command 10 sets the flaps moving down and 8 reverses them. For the flaps a negative
         // rate is upward, while for the hook further down a negative rate goes with lowering.
         EXPECT_EQ(s->flapRate, -182);
         EXPECT_FALSE(s->aircraftFlags & kAircraftFlapsDown);
       }},
      {"flaps damaged stay", true, {10}, [](AircraftState* s) { s->damage |= kDamageFlaps; },
       [](const AircraftState* s) { EXPECT_FALSE(s->aircraftFlags & kAircraftFlapsDown); }},
      {"throttle up starts the engines", false, {11},
       [](AircraftState* s) {
         // Both engines are stopped as well as the throttle closed, so the running flag checked
         // afterwards can come from nothing but the command.
         s->throttle = 0;
         s->stateFlags &= ~(kAircraftLeftEngineRunning | kAircraftRightEngineRunning);
       },
       [](const AircraftState* s) {
         // The press jumps straight from 0 to 60, the idle setting, and starts the engine. The
         // rising flag stays set, which leaves any further increase to later steps.
         EXPECT_EQ(s->throttle, 60);
         EXPECT_TRUE(s->stateFlags & kAircraftLeftEngineRunning);
         EXPECT_TRUE(s->stateFlags & kAircraftThrottleRising);
       }},
      {"throttle up twice stops the rise where it is", true, {11, 11},
       [](AircraftState* s) { s->throttle = 80; },
       [](const AircraftState* s) {
         // The first press sets the rising flag and the second clears it. No step runs in between,
         // so the throttle is still at 80.
         EXPECT_EQ(s->throttle, 80);
         EXPECT_FALSE(s->stateFlags & kAircraftThrottleRising);
       }},
      {"throttle down with the afterburner lit", true, {12},
       [](AircraftState* s) {
         // A stage of 30 stands for three presses of the afterburner command at 10 each.
         s->throttle = 100;
         s->afterburnerStage = 30;
       },
       [](const AircraftState* s) {
         // The press is spent on putting out the afterburner; the throttle itself stays at 100 and
         // would need another press to come down.
         EXPECT_EQ(s->afterburnerStage, 0);
         EXPECT_EQ(s->throttle, 100);
       }},
      {"throttle down at idle on the ground shuts down", false, {12},
       [](AircraftState* s) { s->throttle = 60; },
       [](const AircraftState* s) {
         // At 60 on the ground there is nothing lower but off. Testing the two engine bits
         // together with EXPECT_FALSE requires both to be clear.
         EXPECT_EQ(s->throttle, 0);
         EXPECT_FALSE(s->stateFlags & (kAircraftLeftEngineRunning | kAircraftRightEngineRunning));
       }},
      {"afterburner one stage per press up to 6", true, {13, 13, 13, 13, 13, 13, 13, 13},
       [](AircraftState* s) { s->throttle = 90; },
       [](const AircraftState* s) {
         // Each stage adds 10, so the limit is 6 x 10 = 60. Eight presses are more than enough to
         // reach it, even if one of them went only to bring the throttle from 90 to 100.
         EXPECT_EQ(s->throttle, 100);
         EXPECT_EQ(s->afterburnerStage, 60);
       }},
      {"the stage rises on a type without an afterburner too", true, {13, 13},
       [](AircraftState* s) {
         s->throttle = 100;
         // The stage does not depend on this flag: two presses still give 2 x 10 = 20. The next
         // case shows that running engines are what the command requires.
         s->aircraftFlags &= uint16_t(~kAircraftHasAfterburner);
       },
       [](const AircraftState* s) { EXPECT_EQ(s->afterburnerStage, 20); }},
      {"no stage with both engines stopped", true, {13},
       [](AircraftState* s) {
         s->throttle = 100;
         s->stateFlags &= ~(kAircraftLeftEngineRunning | kAircraftRightEngineRunning);
       },
       [](const AircraftState* s) { EXPECT_EQ(s->afterburnerStage, 0); }},
      {"hook down", true, {14}, nullptr,
       [](const AircraftState* s) {
         EXPECT_EQ(s->hookRate, -1456);
         EXPECT_TRUE(s->aircraftFlags & kAircraftHookDown);
       }},
      {"gear moves and weapons are deselected", true, {17, 15}, nullptr,
       [](const AircraftState* s) {
         // Command 17 comes first so that a store is selected; otherwise the check for no station
         // would prove nothing about the gear command.
         EXPECT_NE(s->gearRate, 0);
         EXPECT_EQ(s->rack.selectedStation, kNoStation);
       }},
      {"gear on the ground does nothing", false, {15}, nullptr,
       [](const AircraftState* s) { EXPECT_EQ(s->gearRate, 0); }},
      {"brakes held then set when stopped", false, {16, 16}, nullptr,
       [](const AircraftState* s) {
         // The first press holds the brakes. The second, with the jet at rest, turns the hold into
         // brakes that stay on, so the held flag goes while the other two are set.
         EXPECT_FALSE(s->stateFlags & kAircraftWheelBrakesHeld);
         EXPECT_TRUE(s->stateFlags & kAircraftWheelBrakesOn);
         EXPECT_TRUE(s->aircraftFlags & kAircraftBrakes);
       }},
      {"next air-to-air store", true, {17}, nullptr,
       [](const AircraftState* s) {
         // Type 1 is 'B' less 'A', the store on the outermost stations 0 and 9 of the default
         // loadout.
         EXPECT_EQ(SelectedStoreType(&s->rack), 1);
         EXPECT_EQ(s->rack.weaponMode, kWeaponModeHeat);
       }},
      {"next ground-attack store with a designation is laser mode", true, {18},
       [](AircraftState* s) { s->stateFlags |= kAircraftTargetDesignated; },
       [](const AircraftState* s) {
         // The designation has to be set before the store is chosen, since the mode is settled
         // when the selection is made. The type is 'G' less 'A', which is 6.
         EXPECT_EQ(SelectedStoreType(&s->rack), 'G' - 'A');
         EXPECT_EQ(s->rack.weaponMode, kWeaponModeLaserGuided);
         EXPECT_EQ(s->inRange, 72184266);
       }},
      {"next station by firing order", true, {19}, nullptr,
       [](const AircraftState* s) {
         // Stepping by station gives jettison mode rather than the store's own firing mode, so a
         // trigger press now would drop the store inert. The jettison test below depends on this.
         EXPECT_EQ(s->rack.selectedStation, 4);
         EXPECT_EQ(s->rack.weaponMode, kWeaponModeJettison);
       }},
      {"designation cleared", true, {22},
       [](AircraftState* s) { s->stateFlags |= kAircraftTargetDesignated | kAircraftTargetPointTracked; },
       [](const AircraftState* s) {
         EXPECT_FALSE(s->stateFlags & (kAircraftTargetDesignated | kAircraftTargetPointTracked));
       }},
      {"cursor right clears the designation", true, {35},
       [](AircraftState* s) { s->stateFlags |= kAircraftTargetDesignated; },
       [](const AircraftState* s) {
         EXPECT_TRUE(s->stateFlags & kAircraftCursorRight);
         EXPECT_FALSE(s->stateFlags & kAircraftTargetDesignated);
       }},
      {"TV store: the pod first", true, {41}, nullptr,
       [](const AircraftState* s) {
         // The first press of 41 takes the sensor pod, the second moves on to the missile; both
         // use the TV-guided mode.
         EXPECT_EQ(SelectedStoreType(&s->rack), kStoreSensorPodIndex);
         EXPECT_EQ(s->rack.weaponMode, kWeaponModeTvGuided);
       }},
      {"TV store: the pod then the AGM65", true, {41, 41}, nullptr,
       [](const AircraftState* s) {
         EXPECT_EQ(SelectedStoreType(&s->rack), kStoreTvMissile);
         EXPECT_TRUE(s->stateFlags & kAircraftTargetPointTracked);
         // Angles run 65536 to the circle, so -546 is about 3 degrees below the nose.
         EXPECT_EQ(s->cursorElevation, -546);
       }},
      {"radar cursor motion", true, {42, 45}, nullptr,
       [](const AircraftState* s) {
         // The two motions are separate bits and add up to 9, so the cursor can move along both
         // axes at once.
         EXPECT_EQ(s->radarCursorMotion, 1 | 8);
         EXPECT_EQ(s->radarCursorCountdown, 20);
       }},
      {"radar off stops emitting", true, {47},
       [](AircraftState* s) { s->unit->flags |= kUnitRadarEmitting; },
       [](const AircraftState* s) { EXPECT_FALSE(s->unit->flags & kUnitRadarEmitting); }},
      {"flare", true, {63}, nullptr,
       [](const AircraftState* s) {
         // One flare leaves the full load of 30. At 20 steps a second the timer's 60 is three
         // seconds.
         EXPECT_EQ(s->flareCount, 29);
         EXPECT_EQ(s->flareTimer, 60);
         EXPECT_TRUE(s->unit->flags & kUnitFlareReleased);
       }},
      {"no flares left", true, {63}, [](AircraftState* s) { s->flareCount = 0; },
       [](const AircraftState* s) {
         EXPECT_EQ(s->flareCount, 0);
         EXPECT_FALSE(s->unit->flags & kUnitFlareReleased);
       }},
      {"chaff", true, {64, 64}, nullptr,
       [](const AircraftState* s) {
         // Two presses without a step between them each release chaff: nothing makes the second
         // wait.
         EXPECT_EQ(s->chaffCount, 28);
         EXPECT_TRUE(s->unit->flags & kUnitChaffReleased);
       }},
      {"lights on", true, {65}, nullptr,
       [](const AircraftState* s) { EXPECT_TRUE(s->unit->flags & kUnitLightsOn); }},
      {"lights damaged stay off", true, {65}, [](AircraftState* s) { s->damage |= kDamageLights; },
       [](const AircraftState* s) { EXPECT_FALSE(s->unit->flags & kUnitLightsOn); }},
      {"eject without a seat model", true, {98}, [](AircraftState* s) { s->seatModel = nullptr; },
       [](const AircraftState* s) { EXPECT_FALSE(s->stateFlags & kAircraftEjected); }},
      {"fuel dump from 3500 leaves 3200", true, {99}, [](AircraftState* s) { s->fuel = 3500; },
       [](const AircraftState* s) { EXPECT_EQ(s->fuel, 3200); }},
      {"fuel dump from 7450", true, {99}, [](AircraftState* s) { s->fuel = 7450; },
       [](const AircraftState* s) { EXPECT_EQ(s->fuel, 6000); }},
      {"no fuel dump at 3000", true, {99}, [](AircraftState* s) { s->fuel = 3000; },
       [](const AircraftState* s) { EXPECT_EQ(s->fuel, 3000); }},
      {"radar cursor home drops the lock and the designation", true, {21},
       [](AircraftState* s) {
         // The cursor starts away from 230 on both axes so that the return is visible. The jet's
         // own model serves as a target because the check needs just a pointer that is not null.
         s->radarCursorX = 100;
         s->radarCursorY = 300;
         s->radar.lockedTarget = s->mainModel;
         s->designatedTarget = s->mainModel;
         s->stateFlags |= kAircraftTargetDesignated;
       },
       [](const AircraftState* s) {
         EXPECT_EQ(s->radarCursorX, 230);
         EXPECT_EQ(s->radarCursorY, 230);
         EXPECT_EQ(s->radar.lockedTarget, nullptr);
         EXPECT_EQ(s->designatedTarget, nullptr);
         EXPECT_FALSE(s->stateFlags & kAircraftTargetDesignated);
       }},
      {"the radar mode key turns the radar on in air mode", true, {49}, nullptr,
       [](const AircraftState* s) {
         // The radar starts switched off. The first press of 49 brings it on in air mode, and
         // later presses swap between air and ground.
         EXPECT_EQ(s->radar.masterMode, kRadarAir);
         EXPECT_TRUE(s->unit->flags & kUnitRadarEmitting);
       }},
      {"pressed again it swaps to the ground mode", true, {49, 49}, nullptr,
       [](const AircraftState* s) { EXPECT_EQ(s->radar.masterMode, kRadarGround); }},
      {"radar off", true, {49, 47}, nullptr,
       [](const AircraftState* s) {
         EXPECT_EQ(s->radar.masterMode, kRadarOff);
         EXPECT_FALSE(s->unit->flags & kUnitRadarEmitting);
       }},
      {"standby silences the radar", true, {49, 48}, nullptr,
       [](const AircraftState* s) {
         // Standby keeps its own field and toggles with command 48. The emitting flag on the unit
         // is what goes off with it and comes back in the next case.
         EXPECT_EQ(s->radar.standby, 1);
         EXPECT_FALSE(s->unit->flags & kUnitRadarEmitting);
       }},
      {"and again it transmits", true, {49, 48, 48}, nullptr,
       [](const AircraftState* s) { EXPECT_TRUE(s->unit->flags & kUnitRadarEmitting); }},
      {"next acquisition pattern from the ground mode", true, {49, 49, 28}, nullptr,
       [](const AircraftState* s) {
         // Two presses of 49 leave the radar in ground mode; asking for an acquisition pattern
         // brings it back to air mode by itself.
         EXPECT_EQ(s->radar.masterMode, kRadarAir);
         EXPECT_EQ(s->radar.acquisition, 2) << "pattern 1 is passed over";
       }},
      {"acquisition 1", true, {49, 27}, nullptr,
       [](const AircraftState* s) { EXPECT_EQ(s->radar.acquisition, 1); }},
      {"range down, then up past the top", true, {49, 52, 51, 51, 51}, nullptr,
       [](const AircraftState* s) { EXPECT_EQ(s->radar.rangeIndex[kRadarAir], 0); }},
      {"scan narrower with fewer bars", true, {49, 54, 56}, nullptr,
       [](const AircraftState* s) {
         // Scan width and bars are stored separately for each master mode, so the entries read are
         // those of air mode.
         EXPECT_EQ(s->radar.azimuthIndex[kRadarAir], 3);
         EXPECT_EQ(s->radar.barIndex[kRadarAir], 2);
       }},
      {"previous submode", true, {49, 50}, nullptr,
       [](const AircraftState* s) { EXPECT_EQ(s->radar.submode[kRadarAir], kRadarTrackWhileScan); }},
      {"a radio request", true, {68}, [](AircraftState*) { ResetRadio(); },
       [](const AircraftState*) { EXPECT_EQ(GetRadioRequest(), 3); }},
      {"weapons deselected", true, {17, 40}, nullptr,
       [](const AircraftState* s) {
         // A type of -1 means that no store is selected. Command 17 first makes a selection for 40
         // to clear.
         EXPECT_EQ(SelectedStoreType(&s->rack), -1);
         EXPECT_EQ(s->rack.weaponMode, kWeaponModeNone);
       }},
      {"anti-radiation missile wanted but none carried", true, {30}, nullptr,
       [](const AircraftState* s) { EXPECT_EQ(SelectedStoreType(&s->rack), -1); }},
      {"refuel while rolling does nothing", false, {100},
       [](AircraftState* s) {
         // The surface would allow refuelling, so the speed of 40 is the one thing that prevents
         // it. Fields set by hand last until the command because no step runs to recompute them.
         s->fuel = 100;
         s->speed = 40;
         s->surfaceKind = 9;
       },
       [](const AircraftState* s) { EXPECT_EQ(s->fuel, 100); }},
      {"refuel stopped on a runway", false, {100},
       [](AircraftState* s) {
         s->fuel = 100;
         s->speed = 0;
         s->surfaceKind = 9;
         s->damage |= kDamageLeftEngine;
       },
       [](const AircraftState* s) {
         // Refuelling fills the external tanks as well as the internal ones, and repairs the
         // engine damage too.
         EXPECT_EQ(s->fuel, s->fuelCapacity + s->rack.externalFuel);
         EXPECT_FALSE(s->damage & kDamageLeftEngine);
       }},
      {"rearm while rolling does nothing", false, {17, 25, 101},
       [](AircraftState* s) {
         s->speed = 40;
         s->surfaceKind = 9;
         // If rearming took effect, this station would be back at 1, as it is in the next case.
         s->rack.stations[0].count = 0;
       },
       [](const AircraftState* s) { EXPECT_EQ(s->rack.stations[0].count, 0); }},
      {"rearm stopped on a runway", false, {101},
       [](AircraftState* s) {
         s->speed = 0;
         s->surfaceKind = 10;
         s->rack.stations[0].count = 0;
         s->flareCount = 3;
       },
       [](const AircraftState* s) {
         EXPECT_EQ(s->rack.stations[0].count, 1);
         EXPECT_EQ(s->flareCount, 30);
       }},
  };
  // Each case gets a new world and jet, so nothing carries over from one row to the next. The
  // airborne check makes sure the start program did its work before the row's own preparation
  // changes the state.
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.what);
    Jet jet(c.airborne);
    ASSERT_NE(jet.s, nullptr);
    ASSERT_EQ(bool(jet.s->aircraftFlags & kAircraftAirborne), c.airborne);
    if (c.before) c.before(jet.s);
    for (int32_t command : c.commands) RunPilotCommand(jet.s, command);
    c.after(jet.s);
  }
}

// The return value of a command is the number of its confirmation sound, with 0 for none. One jet
// takes all the commands in turn, so the state left by one row is the starting state of the next.
TEST(PilotCommands, ConfirmationSounds) {
  Jet jet(true);
  ASSERT_NE(jet.s, nullptr);
  const struct {
    int32_t command;
    // The 147 in this table is a sound number and has nothing to do with command 147, which the
    // end-mission test sends.
    int32_t sound;
  } cases[] = {{15, 5}, {10, 5}, {14, 5}, {58, 6}, {59, 6}, {17, 147}, {66, 147}, {5, 0}, {2, 0}, {29, 0}, {102, 0}};
  for (const auto& c : cases) EXPECT_EQ(RunPilotCommand(jet.s, c.command), c.sound) << c.command;
}

// Command 25 toggles the trigger instead of pulling and releasing it, so weapons leave on every
// second press. A change in the number of presses here shifts the meaning of all later ones.
TEST(PilotCommands, FireReleasesTheSelectedWeaponOnlyWhenTheTriggerIsSet) {
  Jet jet(true);
  AircraftState* s = jet.s;
  ASSERT_NE(s, nullptr);
  RunPilotCommand(s, 17);  // heat seekers
  ASSERT_EQ(s->rack.weaponMode, kWeaponModeHeat);
  const int32_t before = s->rack.heatMissiles;
  RunPilotCommand(s, 25);
  EXPECT_TRUE(s->stateFlags & kAircraftTriggerHeld);
  EXPECT_EQ(s->rack.heatMissiles, before - 1);
  EXPECT_TRUE(s->rack.rackFlags & kRackWeaponsInFlight);
  RunPilotCommand(s, 25);  // the trigger released: nothing more leaves
  EXPECT_EQ(s->rack.heatMissiles, before - 1);
  RunPilotCommand(s, 25);
  EXPECT_EQ(s->rack.heatMissiles, before - 2);

  // Release damage keeps the stores on the rack.
  RunPilotCommand(s, 25);
  // The damage is set with the trigger up. The next press of 25 still turns the trigger to held,
  // although no store leaves.
  s->damage |= kDamageRelease;
  RunPilotCommand(s, 18);
  const int32_t bombs = s->rack.selectedCount;
  RunPilotCommand(s, 25);
  EXPECT_EQ(s->rack.selectedCount, bombs);
  s->damage &= ~kDamageRelease;
  // Two presses are needed after the repair: the first lets go of the trigger left held by the
  // blocked attempt, the second pulls it again and releases one bomb.
  RunPilotCommand(s, 25);
  RunPilotCommand(s, 25);
  EXPECT_EQ(s->rack.selectedCount, bombs - 1);

  // The gun fires until the next press.
  RunPilotCommand(s, 25);
  // The gun is selected directly by type, with the trigger already up, so the following press is a
  // pull and starts the firing.
  ASSERT_TRUE(SelectStoreType(&s->rack, kStoreGun));
  RunPilotCommand(s, 25);
  EXPECT_TRUE(s->rack.rackFlags & kRackGunFiring);
  // The press just sets the firing flag; these steps give the gun time to use up rounds.
  jet.world.Step(4);
  EXPECT_LT(s->rack.ammunition, 578);
  RunPilotCommand(s, 25);
  EXPECT_FALSE(s->rack.rackFlags & kRackGunFiring);
}

// Station stepping selects in jettison mode, and one trigger press then empties station 4. With
// this loadout a single weapon is in flight afterwards, and it is inert.
TEST(PilotCommands, JettisonReleasesAStationAndItsMirrorInert) {
  Jet jet(true);
  AircraftState* s = jet.s;
  ASSERT_NE(s, nullptr);
  RunPilotCommand(s, 19);  // station 4 (the AGM65), mode 7
  ASSERT_EQ(s->rack.selectedStation, 4);
  RunPilotCommand(s, 25);
  EXPECT_EQ(RackStationCount(&s->rack, 4), 0);
  EXPECT_EQ(RackStationCount(&s->rack, 5), 1);  // the mirror of 4 is the gun: it stays
  EXPECT_EQ(fixtures::InertWeaponsInFlight(s->rack), 1);
  // The emptied station must not stay selected, or the next press would act on a station with
  // nothing on it.
  EXPECT_NE(s->rack.selectedStation, 4);
}

// Sends the end-mission command from a jet in the air and expects no score. The two point counters
// are global, so they are cleared first to keep points left by another test out of the sum.
TEST(PilotCommands, EndMissionOnlyOnTheGroundAndStopped) {
  Jet air(true);
  ASSERT_NE(air.s, nullptr);
  gMissionSuccessPoints = 0;
  gMissionFailurePoints = 0;
  RunPilotCommand(air.s, 147);
  EXPECT_EQ(gMissionSuccessPoints + gMissionFailurePoints, 0);
}

// With the pod selected, the trigger marks the point where its sight line meets the terrain
// instead of releasing a store.
TEST(PilotCommands, FireWithTheSensorPodDesignatesTheGroundAhead) {
  Jet jet(true);
  AircraftState* s = jet.s;
  ASSERT_NE(s, nullptr);
  RunPilotCommand(s, 41);  // the pod: TV mode, seeker at (0, -546)
  ASSERT_EQ(SelectedStoreType(&s->rack), kStoreSensorPodIndex);
  // Looking down steeply enough that the sight line meets the flat ground near by.
  s->cursorElevation = -8000;
  // At the pod's starting angle of 3 degrees down the line would meet flat ground about 19 times
  // the jet's height away; at -8000, about 44 degrees, it does so at roughly one height.
  RunPilotCommand(s, 25);
  ASSERT_TRUE(s->stateFlags & kAircraftTargetDesignated);
  EXPECT_EQ(s->targetPoint.y, fixtures::kHarnessGround);
  const int64_t below = s->position.y - s->targetPoint.y;
  // The larger of the two axis distances is used in place of the true horizontal distance, so the
  // check does not depend on the heading. The limit of twice the height corresponds to a line
  // about 27 degrees down along one axis.
  const int64_t away = std::max(std::abs(s->targetPoint.x - s->position.x),
                                std::abs(s->targetPoint.z - s->position.z));
  EXPECT_GT(away, 0);
  EXPECT_LT(away, 2 * below);  // about 45 degrees down, give or take the aircraft's attitude
  // The pod carries nothing to release: the rack is unchanged.
  EXPECT_FALSE(s->rack.rackFlags & kRackWeaponsInFlight);
}

// Anti-radiation mode designates from its own list of emitters ahead, never from the radar's
// lock: the trigger designates the first, command 23 walks the list, the next trigger press
// releases at the designated emitter; an emitter that goes quiet loses its designation.
TEST(PilotCommands, AntiRadiationDesignatesFromTheEmittersAhead) {
  // This loadout has 'F' on stations 3 and 7. The default has none, which is why command 30
  // selects nothing in the table above.
  Jet jet(true, "BDGFEUSFDB");
  AircraftState* s = jet.s;
  ASSERT_NE(s, nullptr);
  // There is no altitude opcode, so these units stand on the ground.
  const std::vector<uint8_t> parked = {0x0e, 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 0x11, 0};
  // This unit is never made to emit. It is there for the radar to hold, and must not turn up in
  // the list of emitters.
  UnitRecord* radar = jet.world.AddUnit(kF16C, 4, parked,
                                        {Vector3{kHarnessX + 400000, 0, kHarnessZ + 3000000}});
  UnitRecord* sites[2];
  for (int32_t i = 0; i < 2; ++i) {
    sites[i] = jet.world.AddUnit(kF16C, int16_t(5 + i), parked,
                                 {Vector3{kHarnessX + (i == 0 ? -200000 : 200000), 0, kHarnessZ + 3000000}});
    ASSERT_NE(sites[i]->object, nullptr);
  }
  auto emit = [&] {
    // Called before each step so that the search finds both sites emitting and on the ground,
    // whatever the previous step did to their flags.
    for (UnitRecord* u : sites) u->flags = uint16_t((u->flags | kUnitRadarEmitting) & ~kUnitAirborne);
  };
  s->radar.lockedTarget = radar->object;  // the radar holds another unit: not the missile's
  RunPilotCommand(s, 30);
  ASSERT_EQ(s->rack.weaponMode, kWeaponModeAntiRadiation);
  // The target list is filled during simulation steps, not by selecting the missile, so the world
  // runs a few steps before the list is read.
  for (int32_t i = 0; i < 4; ++i) {
    emit();
    jet.world.Step();
  }
  // The order matters to the rest of the test, which expects the trigger to take entry 0 and
  // command 23 to move to entry 1.
  ASSERT_EQ(s->targetList[0], sites[0]->object);
  ASSERT_EQ(s->targetList[1], sites[1]->object);
  EXPECT_EQ(s->targetList[2], nullptr);

  // The first pull with nothing designated uses up the press on designating, so no missile may be
  // in flight yet.
  RunPilotCommand(s, 25);  // trigger: designate
  EXPECT_TRUE(s->stateFlags & kAircraftTargetDesignated);
  EXPECT_EQ(s->designatedTarget, sites[0]->object);
  EXPECT_FALSE(s->rack.rackFlags & kRackWeaponsInFlight);
  RunPilotCommand(s, 23);
  EXPECT_EQ(s->designatedTarget, sites[1]->object);
  RunPilotCommand(s, 23);
  EXPECT_EQ(s->designatedTarget, sites[0]->object);  // round to the first
  // This moves the designation to the second site. The shot below can then show that the missile
  // follows the designation and not simply the first entry of the list.
  RunPilotCommand(s, 23);
  RunPilotCommand(s, 25);  // trigger up
  RunPilotCommand(s, 25);  // and down again: the missile leaves at the designated emitter
  const ActiveWeapon* fired = nullptr;
  for (const ActiveWeapon& w : s->rack.weapons) {
    if (w.inFlight) fired = &w;
  }
  ASSERT_NE(fired, nullptr);
  EXPECT_EQ(fired->storeClass, 4);
  // The weapon keeps a pointer to the object's own position rather than a copy, so the comparison
  // is by address and the target object has to outlive the weapon's use of it.
  EXPECT_EQ(fired->targetPoint, &sites[1]->object->position);

  // Designated again, the emitter falls quiet: the designation drops at the next search.
  RunPilotCommand(s, 30);
  for (int32_t i = 0; i < 4; ++i) {
    emit();
    jet.world.Step();
  }
  // The trigger is still held from the shot, so the three presses are up, down and up. The middle
  // one designates the first site, and the last leaves the trigger released.
  RunPilotCommand(s, 25);
  RunPilotCommand(s, 25);
  RunPilotCommand(s, 25);
  ASSERT_EQ(s->designatedTarget, sites[0]->object);
  for (int32_t i = 0; i < 4; ++i) {
    emit();
    // This must come after emit(), which has just set the flag on both sites; in the other order
    // the first site would never fall quiet.
    sites[0]->flags &= uint16_t(~kUnitRadarEmitting);
    jet.world.Step();
  }
  // The pointer and the state flag have to be dropped together, since either one alone would still
  // suggest a designated target.
  EXPECT_EQ(s->designatedTarget, nullptr);
  EXPECT_FALSE(s->stateFlags & kAircraftTargetDesignated);
  // The remaining emitter moves up to entry 0, so the list is left without a gap where the quiet
  // one was.
  EXPECT_EQ(s->targetList[0], sites[1]->object);
}
