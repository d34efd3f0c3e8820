// The think of every aircraft kind: one simulation step of command code, autopilot, radar, AI,
// stick, flight model, weapons, cursors, seat, moving parts, pilot command, targeting, rudder,
// engines and fuel, and one of sixteen periodic tasks.
#include "sim/aircraft_think.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/terrain_query.h"
#include "platform/fixed_math.h"
#include "platform/sound_bank.h"
#include "sim/ai_pilot.h"
#include "sim/aircraft_state.h"
#include "sim/cockpit_calls.h"
#include "sim/aircraft_damage.h"
#include "sim/flight_dynamics.h"
#include "sim/flight_context.h"
#include "sim/kinds.h"
#include "sim/network_calls.h"
#include "sim/nav_aids.h"
#include "sim/pilot_commands.h"
#include "sim/radar.h"
#include "sim/radio.h"
#include "sim/ejection_seat.h"
#include "sim/weapons.h"

namespace {

constexpr int32_t kSoundEngine = 0;
constexpr int32_t kSoundAfterburner = 1;
constexpr int32_t kSoundGun = 2;
constexpr int32_t kSoundSearchTone = 3;
constexpr int32_t kSoundLockTone = 4;
constexpr int32_t kSoundEngineStop = 14;
constexpr int32_t kSoundLeftEngineOut = 16;
constexpr int32_t kSoundRightEngineOut = 15;
constexpr int32_t kSoundLowFuel = 13;
constexpr int32_t kSoundBingo = 19;
constexpr int32_t kSoundPullUp = 18;
constexpr int32_t kSoundMissileLaunch = 20;
constexpr int32_t kSoundRadarLock = 21;
constexpr int32_t kSoundStall = 139;
constexpr int32_t kSoundFlyBy = 146;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
bool IsPlayer(const AircraftState* s) { return s == gPlayerAircraft; }

// Mixes two colour words, amount 0..255 towards the second (clamped).
uint32_t Blend(uint32_t a, uint32_t b, int32_t amount) {
  // Callers pass amounts outside the range on purpose: an engine at speed 0 gives (0 - 50) * 256 /
  // 50 = -256, held at 0, and one at 100 gives 256, held at 255.
  amount = Clamp(amount, 0, 255);
  uint32_t out = 0;
  for (int k = 0; k < 32; k += 8) {
    const int32_t ca = int32_t((a >> k) & 0xff), cb = int32_t((b >> k) & 0xff);
    // Each byte is mixed on its own and the result lies between its two ends, so no carry reaches
    // the neighbouring channel. From 0x30 to 0xFF at amount 128 it is 48 + 207 * 128 / 255 = 151.
    out |= uint32_t(ca + (cb - ca) * amount / 255) << k;
  }
  return out;
}

// The last step is cut short so that the value lands on the target instead of swinging about it:
// from 3 towards 0 by 5 gives 0, not -2.
int32_t Towards(int32_t value, int32_t target, int32_t step) {
  if (value < target) return value + step > target ? target : value + step;
  if (value > target) return value - step < target ? target : value - step;
  return value;
}

// Takes the frame's stick into the state and turns the stabilators. It runs before FlightDynamics
// in the think, so the stored stick values are those of the current step.
void Stick(AircraftState* s) {
  const ControlFrame& f = *s->frame;
  int32_t roll = f.stickX, pitch = f.stickY;
  // Damage leaves a quarter of the deflection on that axis; the other axis keeps its full travel.
  if (s->damage & kDamageRoll) roll >>= 2;
  if (s->damage & kDamagePitch) pitch >>= 2;
  s->stickRoll = int16_t(roll);
  s->stickPitch = int16_t(pitch);
  // Half of the remaining gap to 16 times the stick is closed each step: a stick of 100 moves the
  // value 0, 800, 1200, 1400. The shift rounds down, so an approach from below rests at 1599 while
  // one from above reaches 1600.
  s->smoothedRoll = int16_t(s->smoothedRoll + ((16 * roll - s->smoothedRoll) >> 1));
  s->smoothedPitch = int16_t(s->smoothedPitch + ((-16 * pitch - s->smoothedPitch) >> 1));
  if (s->detailedModel) {
    // Pitch turns both stabilators the same way, roll turns them against each other. Pitch entered
    // smoothedPitch with its sign reversed, so a change of sign here must be matched there.
    RotatePartXWhenSeen(s, &s->rightStabilator, s->smoothedPitch - s->smoothedRoll);
    RotatePartXWhenSeen(s, &s->leftStabilator, s->smoothedPitch + s->smoothedRoll);
  }
}

void PlayerCursors(AircraftState* s) {
  if (s->stateFlags & kAircraftCursorRangeShrinking) {
    // The size changes by a twentieth per step, so it shrinks and grows in proportion. At the
    // lower limit of 546 the step is still 27, so the integer division does not stall it.
    s->cursorRange = int16_t(Clamp(s->cursorRange - s->cursorRange / 20, 546, 2184));
  } else if (s->stateFlags & kAircraftCursorRangeGrowing) {
    s->cursorRange = int16_t(Clamp(s->cursorRange + s->cursorRange / 20, 546, 2184));
  }
  // With store type 14 selected, the direction flags do not move the designation cursor.
  if (SelectedStoreType(&s->rack) != 14) {
    // The cursor's stride follows its range: 54 per step at 2184 and 13 at 546, so a narrow
    // setting allows finer aiming.
    const int32_t step = s->cursorRange / 40;
    if (s->stateFlags & kAircraftCursorRight) {
      // In binary angles 7280 is about 40 degrees to either side; the elevation limits below are
      // about 60 degrees down and 20 up. TvTargeting tests the same limits, so the two places must
      // agree.
      s->cursorAzimuth = int16_t(Clamp(s->cursorAzimuth + step, -7280, 7280));
    } else if (s->stateFlags & kAircraftCursorLeft) {
      s->cursorAzimuth = int16_t(Clamp(s->cursorAzimuth - step, -7280, 7280));
    }
    if (s->stateFlags & kAircraftCursorUp) {
      s->cursorElevation = int16_t(Clamp(s->cursorElevation + step, -10920, 3640));
    } else if (s->stateFlags & kAircraftCursorDown) {
      s->cursorElevation = int16_t(Clamp(s->cursorElevation - step, -10920, 3640));
    }
  }
  if (s->radarCursorMotion != 0) {
    // While a motion bit is set, the countdown cycles from 8 down to 0 and back to 8, a period of
    // nine steps.
    if (--s->radarCursorCountdown < 0) s->radarCursorCountdown = 8;
    const int32_t step = s->radarCursorStep;
    // The four bits are tested separately, so diagonal motion works, and opposite bits cancel out
    // away from the limits.
    if (s->radarCursorMotion & 2) s->radarCursorX = int16_t(Clamp(s->radarCursorX - step, -255, 255));
    if (s->radarCursorMotion & 1) s->radarCursorX = int16_t(Clamp(s->radarCursorX + step, -255, 255));
    if (s->radarCursorMotion & 8) s->radarCursorY = int16_t(Clamp(s->radarCursorY - step, -255, 255));
    if (s->radarCursorMotion & 4) s->radarCursorY = int16_t(Clamp(s->radarCursorY + step, -255, 255));
  }
}

// Advances each part that has a rate and stops it at its end by zeroing the rate. Angles, rates
// and flags advance even without a detailed model; only the turning of the vertices is skipped
// then.
void MovingParts(AircraftState* s) {
  Model* d = s->detailedModel;
  if (s->gearRate != 0) {
    // The gear counts as down only at the bottom of its travel: the flag goes on the first step
    // upwards and returns when the angle has come back to 0.
    if (s->gearRate > 0) s->aircraftFlags &= uint16_t(~kAircraftGearDown);
    int32_t angle = s->gearAngle + s->gearRate;
    // The limits are passed, not met: 30 steps of 546 make 16380, so the 31st step goes beyond
    // 16384 and is held there. The way down also takes 31 steps.
    if (angle < 0) {
      angle = 0;
      s->gearRate = 0;
      s->aircraftFlags |= kAircraftGearDown;
      if (IsPlayer(s)) StopSound(kSoundWheels);
    } else if (angle > 16384) {
      angle = 16384;
      s->gearRate = 0;
      if (IsPlayer(s)) PlaySoundEffect(kSoundWheels);
    }
    s->gearAngle = int16_t(angle);
    if (d) {
      RotatePartX(&s->noseGear, d, -angle);
      RotatePartXY(&s->leftGear, d, angle, 0);
      RotatePartXY(&s->rightGear, d, angle, 0);
    }
  }
  // A damaged hook stays at its present angle, with its rate left standing.
  if (s->hookRate != 0 && !(s->damage & kDamageHook)) {
    int32_t angle = Clamp(s->hookAngle + s->hookRate, 0, 8192);
    // At 364 a step the hook needs 23 steps to come up, at -1456 only 6 to drop; neither rate
    // divides 8192 evenly, so the clamp supplies the exact end value tested here.
    if (angle == 0 || angle == 8192) s->hookRate = 0;
    s->hookAngle = int16_t(angle);
    if (d) {
      // The fully raised hook is hidden; the first step down shows it again.
      if (angle == 8192) {
        HidePolygonGroup(d, kGroupHook);
      } else {
        ShowPolygonGroup(d, kGroupHook);
      }
      RotatePartX(&s->hook, d, angle);
    }
  }
  if (s->flapRate != 0) {
    int32_t angle = s->flapAngle + s->flapRate;
    // 7280 is exactly 40 steps of 182, so the end is met rather than passed and equality must stop
    // the motion too.
    if (angle <= 0 || angle >= 7280) {
      angle = Clamp(angle, 0, 7280);
      s->flapRate = 0;
    }
    s->flapAngle = int16_t(angle);
    if (d) {
      RotatePartX(&s->leftFlap, d, -angle);
      RotatePartX(&s->rightFlap, d, -angle);
    }
  }
  if (s->speedBrakeRate != 0) {
    int32_t angle = s->speedBrakeAngle + s->speedBrakeRate;
    // Full travel is five steps of 1638. A rate set again at an end is harmless: the angle is
    // clamped back and the rate cleared on the next call.
    if (angle <= 0 || angle >= 8190) {
      angle = Clamp(angle, 0, 8190);
      s->speedBrakeRate = 0;
    }
    s->speedBrakeAngle = int16_t(angle);
    for (ModelPolygon* p : s->speedBrakeGroups) {
      if (!p) continue;
      // The two speed brake groups are drawn only while the brake is at least partly out.
      if (angle == 0) {
        HidePolygon(p);
      } else {
        ShowPolygon(p);
      }
    }
    if (d) RotatePartX(&s->speedBrake, d, -angle);
  }
}

// Spools both engines towards the throttle, moves the throttle while its flags are held, then sets
// exhaust colours and afterburners. The think calls it on even steps only, so each rate here
// counts per two steps.
void Engines(AircraftState* s) {
  const bool leftRunning = (s->stateFlags & kAircraftLeftEngineRunning) != 0;
  const bool rightRunning = (s->stateFlags & kAircraftRightEngineRunning) != 0;
  auto spool = [&](int16_t* speed, bool running) {
    const int32_t target = running ? s->throttle : 0;
    if (*speed < target) {
      // Below 61 an engine gains one unit every four steps, above that one every two: start to
      // idle at 60 takes about 240 steps, 61 to 100 another 78. Running down goes at one unit per
      // two steps throughout.
      if (*speed >= 61 || (gSimStep & 3) == 0) ++*speed;
    } else if (*speed > target) {
      --*speed;
    }
  };
  spool(&s->leftEngineSpeed, leftRunning);
  spool(&s->rightEngineSpeed, rightRunning);
  if (s->stateFlags & kAircraftThrottleRising) {
    if (s->throttle < 100) ++s->throttle;
  } else if (s->stateFlags & kAircraftThrottleFalling) {
    // Holding the throttle down stops at idle, 60; shutting the engines down goes through
    // EnginesOff, which sets 0.
    if (s->throttle > 60) --s->throttle;
  }
  if (s->detailedModel) {
    // The glow begins above speed 50: at 75 the amount is 25 * 256 / 50 = 128, about halfway
    // between the cold and hot colours.
    SetGroupColourWordsCached(
        s->detailedModel, Blend(kExhaustColdColour, kExhaustHotColour, (s->leftEngineSpeed - 50) * 256 / 50),
        kGroupExhaustLeft, &s->exhaustPolygons[0]);
    SetGroupColourWordsCached(
        s->detailedModel, Blend(kExhaustColdColour, kExhaustHotColour, (s->rightEngineSpeed - 50) * 256 / 50),
        kGroupExhaustRight, &s->exhaustPolygons[1]);
  }
  // A full stage of 60 takes twelve calls, 24 steps, to build up. An engine that is not running
  // has target 0, so its afterburner dies away at the same rate.
  s->leftAfterburner = int16_t(Towards(s->leftAfterburner, leftRunning ? s->afterburnerStage : 0, 5));
  s->rightAfterburner =
      int16_t(Towards(s->rightAfterburner, rightRunning ? s->afterburnerStage : 0, 5));
}

// Cuts the throttle and running flags but leaves the engine speeds alone: Engines lets them run
// down, and the player's engine sound lasts until both reach 0.
void EnginesOff(AircraftState* s) {
  s->throttle = 0;
  s->afterburnerStage = 0;
  s->stateFlags &= ~(kAircraftLeftEngineRunning | kAircraftRightEngineRunning);
  if (s->unit) s->unit->flags &= uint16_t(~(kUnitEnginesRunning | kUnitAfterburner));
}

bool BothEnginesStopped(const AircraftState* s) {
  return !(s->stateFlags & (kAircraftLeftEngineRunning | kAircraftRightEngineRunning));
}

void PlayerDown(AircraftState* s) {
  // Coming down before the success points reach 100 fails the mission. With 100 or more the
  // failure points stay as they are, and EndMission weighs the two.
  if (gMissionSuccessPoints < 100) gMissionFailurePoints = 100;
  // A replay's record already holds the flight's outcome: only the live flight decides it.
  if (!gReplayRunning) EndMission();
  (void)s;
}

// The player's engine on voice 0: the engine loop while an engine turns, the afterburner loop
// while an afterburner burns, one handed to the other on the voice without a gap. Only starting
// happens here; the engine voice stops in the periodic task once both engines have run down. A
// loss earlier in the step has given voice 0 to the explosion, which the engine must not cut.
void PlayerEngineVoice(const AircraftState* s, uint32_t pitch) {
  if (s->stateFlags & kAircraftKilled) return;
  const bool turning = s->leftEngineSpeed != 0 || s->rightEngineSpeed != 0;
  if (turning && !(s->stateFlags & kAircraftEjected)) {
    const bool burning = s->leftAfterburner > 0 || s->rightAfterburner > 0;
    const int32_t want = burning ? kSoundAfterburner : kSoundEngine;
    const int32_t other = burning ? kSoundEngine : kSoundAfterburner;
    // The swap is tried first because the other loop may hold the voice. Starting the wanted loop
    // only when it is not playing keeps it from restarting every step.
    if (IsSoundPlaying(other)) {
      SwapSoundOnVoice(other, want);
    } else if (!IsSoundPlaying(want)) {
      PlaySoundOnVoice(0, want);
    }
  }
  SetEnginePitch(pitch);
}

// Runs the one task whose number matches the low four bits of the step, so most tasks come round
// every 16 steps and their amounts, such as the fuel burned, are meant per 16 steps. The step
// counter is shared: all aircraft run the same task in the same step.
void PeriodicTask(AircraftState* s) {
  const bool player = IsPlayer(s);
  const bool airborne = (s->aircraftFlags & kAircraftAirborne) != 0;
  switch (gSimStep & 15) {
    case 0: {
      bool out = false;
      // Requiring the running flag as well as the damage makes the flame, the sounds and the
      // shutdown happen once, since the flag is cleared here.
      if ((s->stateFlags & kAircraftLeftEngineRunning) && (s->damage & kDamageLeftEngine)) {
        if (s->detailedModel) ShowPolygonGroup(s->detailedModel, kGroupFlameLeft);
        s->stateFlags &= ~kAircraftLeftEngineRunning;
        if (player) {
          PlaySoundEffect(kSoundEngineStop);
          QueueFollowOnSample(kSoundLeftEngineOut);
        }
        out = true;
      }
      if ((s->stateFlags & kAircraftRightEngineRunning) && (s->damage & kDamageRightEngine)) {
        if (s->detailedModel) ShowPolygonGroup(s->detailedModel, kGroupFlameRight);
        s->stateFlags &= ~kAircraftRightEngineRunning;
        if (player) {
          PlaySoundEffect(kSoundEngineStop);
          QueueFollowOnSample(kSoundRightEngineOut);
        }
        out = true;
      }
      (void)out;
      if (BothEnginesStopped(s) && s->unit) {
        s->unit->flags &= uint16_t(~(kUnitEnginesRunning | kUnitAfterburner));
      }
      break;
    }
    case 1:
      for (ModelPolygon* p : s->lightGroups) {
        // The sign of the size is kept and only its magnitude is set back to 4800.
        if (p) p->size = p->size < 0 ? -4800 : 4800;
      }
      break;
    case 2:
      // An aircraft counts for the score once both engines are destroyed. The sign of its value
      // picks the side, so -50 adds 50 failure points, and the flag keeps later rounds from
      // counting it again.
      if ((s->damage & (kDamageLeftEngine | kDamageRightEngine)) ==
              (kDamageLeftEngine | kDamageRightEngine) &&
          !(s->stateFlags & kAircraftScoreCounted)) {
        if (s->scoreValue > 0) gMissionSuccessPoints += s->scoreValue;
        if (s->scoreValue < 0) gMissionFailurePoints += -s->scoreValue;
        s->stateFlags |= kAircraftScoreCounted;
      }
      break;
    case 3: {
      if (s->damage & kDamageFuelLeak) s->fuel -= 41;
      // The burn factor falls evenly from 2.0 at height 0 to 1.0 at 6000000 and stays there above.
      const double f = s->position.y < 6000000 ? 2.0 - double(s->position.y) / 6000000.0 : 1.0;
      // Two engines at 100 near height 0 burn 200 * 2.0 * 0.01 = 4 pounds a round. The cast drops
      // fractions: two idling engines high up, 1.2 pounds, burn 1.
      s->fuel -= int32_t(double(s->leftEngineSpeed + s->rightEngineSpeed) * f * 0.01);
      if (s->aircraftFlags & kAircraftHasAfterburner) {
        // Full afterburner on both engines costs (60 + 60) / 3 = 40 pounds a round, ten times the
        // dry burn at height 0.
        s->fuel -= (s->leftAfterburner + s->rightAfterburner) / 3;
      }
      break;
    }
    case 4:
      if (player) {
        // Each fuel call is given once, held back by its flag until RearmAndRefuel clears both.
        if (s->fuel < 3200 && !(s->stateFlags & kAircraftLowFuelGiven)) {
          s->stateFlags |= kAircraftLowFuelGiven;
          PlaySoundEffect(kSoundLowFuel);
        }
        if (s->fuel < 1000 && !(s->stateFlags & kAircraftBingoGiven)) {
          s->stateFlags |= kAircraftBingoGiven;
          PlaySoundEffect(kSoundBingo);
        }
      }
      break;
    case 5:
    case 13:
      // (The player's radio runs every step: its requests count their steps.)
      if (!player && gPlayerAircraft && !IsSoundPlaying(kSoundFlyBy)) {
        const AircraftState* p = gPlayerAircraft;
        const Vector3 dv{s->velocity.x - p->velocity.x, s->velocity.y - p->velocity.y,
                         s->velocity.z - p->velocity.z};
        // The sound needs a fast pass: a velocity difference above 1012 on some axis, within 36000
        // of the player. An aircraft flying along in formation stays silent.
        if (MaxAbsComponent(dv) > 1012 && ChebyshevDistance(s->position, p->position) < 36000) {
          PlaySoundEffect(kSoundFlyBy);
        }
      }
      break;
    case 7:
      // Too much speed makes the gear retract by itself. A gear already moving is left alone, and
      // MovingParts clears the down flag once the rate acts; the flaps below have theirs cleared
      // at once.
      if (airborne && s->speed > 3544 && (s->aircraftFlags & kAircraftGearDown) && s->gearRate == 0) {
        s->gearRate = 546;
      }
      if (airborne && s->speed > 3038 && (s->aircraftFlags & kAircraftFlapsDown) && s->flapRate == 0) {
        s->flapRate = -182;
        s->aircraftFlags &= uint16_t(~kAircraftFlapsDown);
      }
      // The leak and burn of task 3 can take the fuel below zero, so it is set back to 0 before
      // the engines are shut off.
      if (s->fuel <= 0) {
        s->fuel = 0;
        EnginesOff(s);
      }
      break;
    case 8:
      // Engines lost one by one leave the throttle where it was; this brings it to 0 once neither
      // runs.
      if (BothEnginesStopped(s) && s->throttle != 0) EnginesOff(s);
      if (player && ((s->leftEngineSpeed == 0 && s->rightEngineSpeed == 0) ||
                     (s->stateFlags & kAircraftEjected))) {
        StopSound(kSoundEngine);
        StopSound(kSoundAfterburner);
      }
      break;
    case 9:
      // The gun's sound is stopped here and not at the trigger, so it can outlast the firing by up
      // to 16 steps.
      if (player && (!(s->rack.rackFlags & kRackGunFiring) || s->rack.ammunition <= 0)) {
        StopSound(kSoundGun);
      }
      break;
    case 10:
      if (player) {
        // The stall angle is about 18 degrees with flaps down and 22 without.
        const int32_t limit = (s->aircraftFlags & kAircraftFlapsDown) ? 3276 : 4004;
        const bool stall = airborne && (s->angleOfAttack > limit || s->speed < s->stallSpeed);
        // The warning flag holds the result of the last round, so the sound starts and stops only
        // when the condition changes.
        if (stall && !(s->aircraftFlags & kAircraftStallWarning)) PlaySoundEffect(kSoundStall);
        if (!stall && (s->aircraftFlags & kAircraftStallWarning)) StopSound(kSoundStall);
        if (stall) {
          s->aircraftFlags |= kAircraftStallWarning;
        } else {
          s->aircraftFlags &= uint16_t(~kAircraftStallWarning);
        }
      }
      break;
    case 11:
      if (player && airborne && !(s->aircraftFlags & kAircraftGearDown)) {
        // Warns below 12000, or when the present sink would use up the height within 100 steps:
        // sinking at 200 a step warns below 20000.
        if (s->heightAboveGround < 12000 || s->heightAboveGround < -100 * s->velocity.y) {
          // While the danger lasts the call repeats every fourth round, 64 steps. Leaving the
          // danger zeroes the countdown, so the next danger is called on its first round.
          if (--s->pullUpCountdown <= 0) {
            s->pullUpCountdown = 4;
            PlaySoundEffect(kSoundPullUp);
          }
        } else {
          s->pullUpCountdown = 0;
        }
      }
      break;
    case 12:
      // Once set here, the flag lets task 14 treat a standstill with stopped engines as the end of
      // the flight; before the first takeoff, such a standstill ends nothing unless both engines
      // are destroyed.
      if (airborne && s->heightAboveGround > 1200) s->aircraftFlags |= kAircraftHasFlown;
      break;
    case 14:
      // A replay runs the check too, so that it sets the points the flight set at the same
      // step (they are part of the simulation's state); it never ends the replay on the
      // outcome, which its record holds from the start.
      if (player && ((gSimStep >> 4) & 7) != 0 &&
          !(s->stateFlags & kAircraftExcludedFromDownCheck)) {
        if (!gReplayRunning && gSimRecord && gSimRecord->outcome > 1) {
          BroadcastTextLine("is down");
          RequestFlightExit(kFlightExitDown);
        } else if (!(s->stateFlags & kAircraftEjected)) {
          const bool enginesDestroyed = (s->damage & (kDamageLeftEngine | kDamageRightEngine)) ==
                                        (kDamageLeftEngine | kDamageRightEngine);
          if (s->speed < 10 && s->leftEngineSpeed == 0 && s->rightEngineSpeed == 0 &&
              ((s->aircraftFlags & kAircraftHasFlown) || enginesDestroyed)) {
            PlayerDown(s);
          }
        } else if (s->seat.state >= 6 || (s->seat.state == 4 && s->seat.timer > 200)) {
          if (gSimRecord && !gReplayRunning) gSimRecord->pilotState = 1;
          PlayerDown(s);
        }
      }
      break;
    case 15:
      // Runs every other round, once in 32 steps. A weapon warning takes precedence over a radar
      // one.
      if (player && ((gSimStep >> 4) & 1) == 0 && !(s->stateFlags & kAircraftEjected) && s->unit) {
        if (s->unit->flags & kUnitTrackedByWeapon) {
          if (!IsSoundPlaying(kSoundMissileLaunch)) PlaySoundEffect(kSoundMissileLaunch);
        } else if (s->unit->flags & kUnitTrackedByRadar) {
          if (!IsSoundPlaying(kSoundRadarLock)) PlaySoundEffect(kSoundRadarLock);
        }
        // The flags are used up here, so a warning comes again only if something sets them anew.
        s->unit->flags &= uint16_t(~(kUnitTrackedByWeapon | kUnitTrackedByRadar));
      }
      break;
    default:
      break;
  }
}

}  // namespace

// Gives callers elsewhere one step of part motion; a call in addition to the think moves the parts
// twice in that step.
void MoveAircraftParts(AircraftState* s) { MovingParts(s); }

// The timers, search cursor and target are shared by all AI modes, so a new mode must start with
// them cleared or it would act on the old mode's values.
void SetAiState(AircraftState* s, int32_t mode) {
  s->aiState = int16_t(mode);
  s->taskTimer = 0;
  s->unitCursor = 0;
  s->aiTarget = nullptr;
  s->aiTimer = 0;
}

void SetBrakes(AircraftState* s, bool on) {
  if (on) {
    // The wheel brake flag follows the request even with damaged brakes; the damage test below
    // holds back only the aircraft flag and the speed brake.
    s->stateFlags |= kAircraftWheelBrakesOn;
  } else {
    s->stateFlags &= ~kAircraftWheelBrakesOn;
  }
  if (s->damage & kDamageBrakes) return;
  // Either source keeps the brakes on: switching off here while the held flag is set still drives
  // the speed brake out.
  const bool any = (s->stateFlags & (kAircraftWheelBrakesOn | kAircraftWheelBrakesHeld)) != 0;
  if (any) {
    s->aircraftFlags |= kAircraftBrakes;
    s->speedBrakeRate = 1638;
  } else {
    s->aircraftFlags &= uint16_t(~kAircraftBrakes);
    s->speedBrakeRate = -1638;
  }
}

void SetSpeedBrake(AircraftState* s, bool out) {
  if (!out) {
    s->speedBrakeRate = -1638;
    // Retracting the speed brake must not cancel the brake flag while the wheel brakes still need
    // it.
    if (!(s->stateFlags & (kAircraftWheelBrakesOn | kAircraftWheelBrakesHeld))) {
      s->aircraftFlags &= uint16_t(~kAircraftBrakes);
    }
  } else {
    s->speedBrakeRate = 1638;
    s->aircraftFlags |= kAircraftBrakes;
  }
}

void RearmAndRefuel(AircraftState* s) {
  // The rack is reset first because the fuel below includes its external fuel.
  ResetWeaponRack(&s->rack);
  for (int32_t g = 140; g < 160; ++g) ShowPolygonGroup(s->mainModel, g);
  s->stateFlags &= ~(kAircraftBingoGiven | kAircraftLowFuelGiven);
  // Only the engine damage is repaired; other damage bits remain, and the running flags are not
  // set here.
  s->damage &= ~(kDamageLeftEngine | kDamageRightEngine);
  s->fuel = s->fuelCapacity + s->rack.externalFuel;
  s->chaffCount = 30;
  s->flareCount = 30;
}

void UpdateEngineGauges() {
  const AircraftState* s = gPlayerAircraft;
  if (!s) return;
  // Falls by one for every 72000 of height: 38 at 720000. Both engines drift towards it by one
  // unit per 16 steps.
  const int32_t shared = 48 - s->position.y / 72000;
  for (int32_t e = 0; e < 2; ++e) {
    int32_t* g = gEngineGauges[e];
    const int32_t speed = e == 0 ? s->leftEngineSpeed : s->rightEngineSpeed;
    if ((gSimStep & 15) == 0) g[0] = Towards(g[0], shared, 1);
    g[1] = s->throttle;
    g[2] = speed;
    // A slow needle: each step closes 1/64 of the gap, and truncation stops it once the gap is
    // below 64. Rising to full speed it rests at 857, not 920.
    g[3] += (speed * 920 / 100 - g[3]) / 64;
    g[4] = speed * 9350 / 100;
    g[5] = e == 0 ? s->leftAfterburner : s->rightAfterburner;
    if ((gSimStep & 3) == 0) g[6] = Towards(g[6], speed * 180 / 100, 1);
    g[7] = speed >= 50 ? speed * 2 - 100 : 0;
    // Only the low five bits of the speed count, so the target rises to 31 and falls back to 0 as
    // the engine spools through each multiple of 32.
    g[8] += ((speed & 0xff & 31) - g[8]) / 4;
    if ((gSimStep & 15) == 0) g[9] = Towards(g[9], speed * 400 / 100, 1);
    // The next two values build on this one, so the order matters. Engine speed 80 and aircraft
    // speed 1280 give (80 + 20) * 4 = 400, then 320, then the ratio 10 * 400 / 320 = 12.
    g[11] = (speed + (s->speed >> 6)) * 4;
    g[12] = g[11] - speed;
    // A stopped engine on a standing aircraft gives 0 here; the ratio then keeps its last value
    // instead of dividing by zero.
    if (g[12] > 0) g[10] = 10 * g[11] / g[12];
  }
}

void AircraftThink(UnitRecord* unit) {
  AircraftState* s = static_cast<AircraftState*>(unit->state);
  // DestroyAircraft leaves the unit with a null state, and such a unit has nothing to simulate.
  if (!s || !s->frame) return;
  const bool player = IsPlayer(s);

  // 1-2. Command code, autopilot, radar, AI.
  RunAircraftCommand(s);
  // Damage to the autopilot or radar simply stops its update; the values of its last step stay in
  // the state.
  if (!(s->damage & kDamageAutopilot)) UpdateAutopilot(&s->nav);
  if (!(s->damage & kDamageRadar)) {
    RadarSweep(&s->radar, s->mainModel, s->position, s->angles);
  }
  AiPilot(s);

  // 3-4. Stick, flight model, weapons in flight.
  Stick(s);
  FlightDynamics(s);
  UpdateRack(&s->rack);

  // 5-8.
  if (player) PlayerCursors(s);
  if (s->stateFlags & kAircraftEjected) UpdateEjectionSeat(&s->seat);
  MovingParts(s);
  // The released flag lasts as long as the timer and is cleared on the step it reaches 0. The
  // first test keeps the timer from running below zero.
  if (s->flareTimer > 0 && --s->flareTimer == 0) unit->flags &= uint16_t(~kUnitFlareReleased);
  if (s->chaffTimer > 0 && --s->chaffTimer == 0) unit->flags &= uint16_t(~kUnitChaffReleased);

  // 9. Pilot command of the frame.
  if (s->frame->command != 0) {
    // The return value is the sound number to play, 0 for none. Other aircraft run the same
    // commands silently.
    const int32_t sound = RunPilotCommand(s, s->frame->command);
    if (player && sound != 0) PlaySoundEffect(sound);
  }

  // 10. Targeting of the selected weapon.
  UpdateTargeting(s);

  // 11. Rudder.
  if (s->stateFlags & kAircraftRudderLeft) s->rudder = Clamp(s->rudder - 364, -5824, 5824);
  if (s->stateFlags & kAircraftRudderRight) s->rudder = Clamp(s->rudder + 364, -5824, 5824);

  // 12-13. Engines on even steps; the player's gauges and engine voice.
  if ((gSimStep & 1) == 0) Engines(s);
  if (player) {
    UpdateEngineGauges();
    int32_t pitch = (s->speed >> 7) + s->leftAfterburner + s->rightAfterburner +
                    s->leftEngineSpeed + s->rightEngineSpeed;
    if (pitch < 20) pitch = 20;
    // A sum of 200, two engines at full speed standing still, maps to 32768; the floor of 20 maps
    // to 3276.
    PlayerEngineVoice(s, uint32_t(int64_t(pitch) * 32768 / 200));
  }

  // 14. Periodic task; the player's radio.
  PeriodicTask(s);
  if (player && !(s->stateFlags & kAircraftEjected)) UpdateRadio();
}

namespace {

// The designated object seen by the TV seeker, which turns at most 182 a step towards it.
void TvTargeting(AircraftState* s) {
  Model* target = s->designatedTarget;
  // Cleared first, so each early return below leaves the weapon out of range.
  s->inRange = 0;
  if (!target || !(s->stateFlags & kAircraftTargetPointTracked)) return;
  auto drop = [s]() {
    s->stateFlags &= ~(kAircraftTargetDesignated | kAircraftTargetPointTracked);
    s->designatedTarget = nullptr;
  };
  if (IsSegmentBlockedByTerrain(s->position, target->position)) {
    drop();
    return;
  }
  const Vector3 offset{target->position.x - s->position.x, target->position.y - s->position.y,
                       target->position.z - s->position.z};
  Vector3 body;
  RotateVectorScaled(&body, offset, s->angles);
  const int32_t azimuth = FixedAtan2(body.x, body.z);
  const int32_t elevation = FixedAtan2(body.y, body.z);
  // About one degree a step: a target at 500 seen from 0 is reached over 182, 364, 500.
  s->cursorAzimuth = int16_t(s->cursorAzimuth + Clamp(azimuth - s->cursorAzimuth, -182, 182));
  s->cursorElevation =
      int16_t(s->cursorElevation + Clamp(elevation - s->cursorElevation, -182, 182));
  const int32_t type = SelectedStoreType(&s->rack);
  // The seeker loses its target when it must turn beyond the cursor limits; store type 18 is
  // exempt.
  if (type != 18 && (std::abs(int32_t(s->cursorAzimuth)) > 7280 || s->cursorElevation > 3640 ||
                     s->cursorElevation < -10920)) {
    drop();
    return;
  }
  const int32_t range = ChebyshevDistance(target->position, s->position);
  s->targetRange = range;
  const int32_t h = s->heightAboveGround;
  // Tests the true direction to the target, within about 15 degrees of the nose, and not the
  // cursor, which may still be catching up.
  const bool boresight = std::abs(azimuth) <= 2730 && std::abs(elevation) <= 2730;
  // The division drops the remainder, so a range figure of 10 admits distances up to 151899.
  const bool reach = range / 15190 < SelectedStoreRangeFigure(&s->rack);
  // Type 14 must be released between two and five times the height away; other types need at least
  // four times.
  const bool distance = type == 14 ? (range >= 2 * h && range <= 5 * h) : range >= 4 * h;
  s->inRange = boresight && reach && distance ? 1 : 0;
}

// Radar-emitting ground units ahead with a clear line of sight become the target list; the
// present target (the designated emitter, else the one followed so far) is kept while it is still
// among them, else the designation drops and the first listed is followed.
void AntiRadiationTargeting(AircraftState* s) {
  Model** found = s->targetList;
  // The whole list is cleared each run, so a shorter result leaves no old entries behind and the
  // first null marks its end.
  for (int32_t i = 0; i < kTargetListSize; ++i) found[i] = nullptr;
  const bool designated = (s->stateFlags & kAircraftTargetDesignated) && s->designatedTarget;
  Model* current = designated ? s->designatedTarget : s->lockedWeaponTarget;
  int32_t count = 0;
  bool keep = false;
  if (gUnitTable) {
    for (const UnitRecord& u : gUnitTable->units) {
      // The first record of kind 0 ends the scan. Entries keep table order, not distance, and a
      // present target standing behind nine other matches is lost.
      if (u.kind == 0 || count >= kTargetListSize) break;
      if (!u.object || (u.flags & kUnitAirborne) || !(u.flags & kUnitRadarEmitting)) continue;
      if (ChebyshevDistance(u.object->position, s->position) > 21874020) continue;
      const Vector3 offset{u.object->position.x - s->position.x, u.object->position.y - s->position.y,
                           u.object->position.z - s->position.z};
      Vector3 body;
      RotateVectorScaled(&body, offset, s->angles);
      // Ahead means at least 24000 forward and no more than half that distance sideways or
      // vertically, about 26 degrees each way.
      if (body.z < 24000 || std::abs(body.x) > body.z / 2 || std::abs(body.y) > body.z / 2) continue;
      if (IsSegmentBlockedByTerrain(s->position, u.object->position)) continue;
      found[count++] = u.object;
      if (u.object == current) keep = true;
    }
  }
  if (!keep) {
    if (designated) {
      s->stateFlags &= ~(kAircraftTargetDesignated | kAircraftTargetPointTracked);
      s->designatedTarget = nullptr;
    }
    current = count > 0 ? found[0] : nullptr;
  }
  s->lockedWeaponTarget = current;
  Model* target = current;
  s->inRange = 0;
  if (!target || !target->unit) return;
  const UnitRecord* unit = target->unit;
  const int32_t range = ChebyshevDistance(target->position, s->position);
  s->targetRange = range;
  if ((unit->flags & kUnitAirborne) || !(unit->flags & kUnitRadarEmitting)) return;
  // The aircraft must be at least 240000 away and above the target by 1/25 of the range: 100000
  // higher at a range of 2500000.
  if (range < 240000 || s->position.y - target->position.y < range / 25) return;
  if (range / 20253 < SelectedStoreRangeFigure(&s->rack)) s->inRange = 1;
}

}  // namespace

// Shared test of the missile and gun modes: the unit must carry any flag of the mask and lie
// within the distance limits and a square cone ahead. It stores targetRange only on success, so
// callers can read it right after a true result.
bool SeekerTest(AircraftState* s, const Model* target, uint16_t mask, int32_t minimum,
                int32_t maximum, int32_t halfWidth) {
  if (!target || !target->unit || !(target->unit->flags & mask)) return false;
  const int32_t distance = ChebyshevDistance(target->position, s->position);
  if (distance < minimum || distance > maximum) return false;
  const Vector3 offset{target->position.x - s->position.x, target->position.y - s->position.y,
                       target->position.z - s->position.z};
  Vector3 body;
  RotateVectorScaled(&body, offset, s->angles);
  // Must come before the cone test: behind the aircraft the forward component is not positive and
  // gives no usable limit.
  if (body.z <= 0) return false;
  // The half width is in 1/256 of the forward distance: 100 opens about 21 degrees to each side,
  // 50 about 11 and 20 about 4.5.
  const int64_t limit = int64_t(body.z >> 8) * halfWidth;
  if (std::abs(int64_t(body.x)) > limit || std::abs(int64_t(body.y)) > limit) return false;
  s->targetRange = distance;
  return true;
}

// Predicts where the selected store would land if released now, from the fall time and the present
// horizontal velocity.
Vector3 BombBallistics(const AircraftState* s) {
  const bool designated = (s->stateFlags & kAircraftTargetDesignated) != 0;
  // With a designated point the drop is measured down to that point, otherwise to the ground under
  // the aircraft.
  const int32_t h = designated ? s->position.y - s->targetPoint.y : s->heightAboveGround;
  const int32_t cls = SelectedStoreClass(&s->rack);
  const int32_t k = cls == 9 ? 1 : cls == 7 ? 8 : 9;
  const int32_t vy = s->velocity.y;
  // The usual fall equation, the root of 2kh + vy squared. In level flight with k = 9 and a drop
  // of 180000 the root is 1800, so t = 1800 / 9 + 2 = 202 steps. Class 9, with k = 1, gets a root
  // of 600 and 68 steps.
  const double inside = double(h + SelectedAttachHeight(&s->rack)) * 2.0 * k + double(vy) * vy;
  const int32_t w = inside > 0 ? int32_t(std::sqrt(inside)) : 0;
  const int32_t fall = w + vy < 0 ? vy - w : w + vy;
  const int32_t t = fall / 9 + 2;
  Vector3 impact{s->position.x + t * s->velocity.x, 0, s->position.z + t * s->velocity.z};
  impact.y = GetTerrainHeightUnderPoint(impact);
  return impact;
}

// Aims the selected weapon mode and stores the result in shared fields. The meaning of inRange
// depends on the mode: yes or no for most, a distance for bombs.
void UpdateTargeting(AircraftState* s) {
  const bool player = IsPlayer(s);
  // The seeker's tones belong to the heat seeker: another weapon silences them.
  if (player && s->rack.weaponMode != 1) {
    StopSound(kSoundSearchTone);
    StopSound(kSoundLockTone);
  }
  switch (s->rack.weaponMode) {
    case 1: {  // IR missile
      Model* target = nullptr;
      const bool locked = s->radar.masterMode == kRadarAir && s->radar.lockedTarget != nullptr;
      if (locked) {
        target = s->radar.lockedTarget;
      } else if (s->lockedWeaponTarget) {
        target = s->lockedWeaponTarget;
      } else {
        // Without a target one airborne unit is tried per step, the cursor keeping the place
        // between steps; the aircraft itself is passed over.
        target = FindNextUnitWithFlags(&s->unitCursor, kUnitAirborne);
        if (target == s->mainModel) target = FindNextUnitWithFlags(&s->unitCursor, kUnitAirborne);
      }
      // A radar lock widens the seeker's cone from about 4.5 to 21 degrees. Success keeps the
      // target for the next step; failure clears it and the search goes on.
      if (SeekerTest(s, target, 0x1c, 12000, 3600000, locked ? 100 : 20)) {
        s->lockedWeaponTarget = target;
        // The seeker holds a target from 12000 onwards, but the missile is in range only from
        // 240000.
        s->inRange = s->targetRange >= 240000 ? 1 : 0;
        if (player) {
          const bool near = s->targetRange < 1800000;
          const int32_t tone = near ? kSoundLockTone : kSoundSearchTone;
          const int32_t other = near ? kSoundSearchTone : kSoundLockTone;
          if (IsSoundPlaying(other)) {
            SwapSoundOnVoice(other, tone);
          } else if (!IsSoundPlaying(tone)) {
            PlaySoundEffect(tone);
          }
        }
      } else {
        s->lockedWeaponTarget = nullptr;
        s->inRange = 0;
        if (player) {
          StopSound(kSoundSearchTone);
          StopSound(kSoundLockTone);
        }
      }
      break;
    }
    case 2: {  // radar missile
      Model* target = s->radar.lockedTarget;
      // A missing radar lock needs no check here, since SeekerTest returns false for null.
      if (SeekerTest(s, target, 0x20, 360000, 10800000, 100)) {
        s->lockedWeaponTarget = target;
        s->inRange = 1;
      } else {
        s->lockedWeaponTarget = nullptr;
        s->inRange = 0;
      }
      break;
    }
    case 3: {  // gun
      Model* target = s->radar.lockedTarget;
      if (!target) {
        const int32_t pitch = AngleDelta(s->angles.pitch, 0);
        const int32_t sine = FixedSin(s->angles.pitch);
        // Without a lock the gun aims at the ground: below 720000 and more than about 5 degrees
        // nose down. The negative sine also keeps the division below valid.
        if (s->heightAboveGround < 720000 && pitch < -909 && sine < 0) {
          s->inRange = 1;
          // Slant range is height over sine, with 16384 as one: 100000 high at 30 degrees down
          // gives 200000. The product exceeds 32 bits, hence the wider type.
          s->targetRange = int32_t(int64_t(s->heightAboveGround) * 16384 / -sine);
        } else {
          s->inRange = 0;
          s->targetRange = 180000;
        }
        s->gunTarget = nullptr;
      } else if (SeekerTest(s, target, 0x20, 24000, 720000, 50)) {
        s->gunTarget = target;
        s->inRange = 1;
      } else {
        s->gunTarget = nullptr;
        s->inRange = 0;
      }
      break;
    }
    case 4:
    case 8: {  // bombs
      const Vector3 impact = BombBallistics(s);
      // The predicted impact is stored on every step, designated or not.
      s->targetWork[0] = impact.x;
      s->targetWork[1] = impact.y;
      s->targetWork[2] = impact.z;
      if (!(s->stateFlags & kAircraftTargetDesignated)) break;
      // Doubles, because the squares of such distances do not fit 32 bits.
      const double dx = double(impact.x) - s->targetPoint.x, dz = double(impact.z) - s->targetPoint.z;
      const int32_t release = int32_t(std::sqrt(dx * dx + dz * dz));
      // Here inRange holds the smallest miss distance so far. The miss shrinks as the impact point
      // nears the target; the first step on which it grows again, say 700 after 650, releases the
      // store.
      if (release > s->inRange) {
        ReleaseStore(&s->rack, s->designatedTarget, s->targetPoint);
        HideEmptyStoreGroups(s);
        // Clearing the designation limits the release to one store; the next needs a new
        // designation.
        s->stateFlags &= ~kAircraftTargetDesignated;
        SelectNextGroundStore(&s->rack);
      }
      const int32_t limit = (SelectedStoreFlags(&s->rack) & 0x10) ? 60000 : 120000;
      // The smallest miss is recorded only once it is under the limit, which is halved for stores
      // with flag 0x10.
      if (release < s->inRange && release < limit) s->inRange = release;
      break;
    }
    case 5:
      TvTargeting(s);
      break;
    case 6:
      // Skipped on every fourth step; the list and range result of the step before then stand.
      if ((gSimStep & 3) != 0) AntiRadiationTargeting(s);
      break;
    default:
      break;  // 7: nothing
  }
}
