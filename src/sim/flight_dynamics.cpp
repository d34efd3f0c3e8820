// The flight model and ground contact of fixed-wing aircraft.
#include "sim/flight_dynamics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "sim/flight_context.h"
#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/scene_grid.h"
#include "graphics/terrain_query.h"
#include "platform/fixed_math.h"
#include "platform/sound_bank.h"
#include "sim/aircraft_damage.h"
#include "sim/aircraft_state.h"
#include "sim/unit_table.h"
#include "sim/nav_aids.h"
#include "sim/weapons.h"

namespace {

// Forces in this model are accelerations in 1/256 world unit per step per step, the same scale as
// fineVelocity, so this is the amount gravity adds to it in one step.
constexpr int32_t kOneG = 2464;
constexpr int32_t kHalfAltitude = 5400000;
// Thrust falls in a straight line between these two heights: (7200000 - 3600000) >> 8 is 14062,
// the divisor in step 10, so the reduction reaches the whole thrust just as the cut-off begins.
constexpr int32_t kThrustFadeStart = 3600000;
constexpr int32_t kNoThrustAltitude = 7200001;

bool IsPlayer(const AircraftState* s) { return s == gPlayerAircraft; }
void PlayerSound(const AircraftState* s, int32_t sound) {
  if (IsPlayer(s)) PlaySoundEffect(sound);
}


// Moves angle a the given fraction (a shift) of the way towards b, wrapped.
uint16_t AngleTowards(uint16_t a, int32_t b, int shift) {
  // The arithmetic shift rounds downwards, so small differences behave unevenly: with shift 2, a
  // difference of -3 moves the angle by -1 while +3 leaves it where it is.
  return AngleAdd(a, AngleDelta(b, a) >> shift);
}

// The altitude factor of lift and drag: half at 5,400,000 (and above).
int32_t HalveWithAltitude(int32_t value, int32_t y) {
  // The height is shifted down first and the product taken in 64 bits to keep precision without
  // overflow. At y = 2700000 the shifted height is 10546, a quarter of 42187, so three quarters of
  // the value remain.
  if (y < kHalfAltitude) return WrapSub(value, int32_t((int64_t(y >> 8) * value) / 42187));
  return value / 2;
}

// The altitude factor of sideslip and roll response: a quarter at 5,400,000.
int32_t QuarterWithAltitude(int32_t value, int32_t y) {
  return WrapSub(value, int32_t((int64_t(y >> 8) * value) / 84375));
}

// Takes the low byte as signed, giving -128 to 127: 100 stays 100, 200 becomes -56.
int32_t SignedRandomByte(int32_t r) { return int8_t(uint8_t(r & 0xff)); }

}  // namespace

// Resistance on the forces' scale, where one g is 2464: 246 is about a tenth of a g, 492 a fifth
// and 1971 four fifths.
int32_t SurfaceRollingDrag(int32_t surface) {
  switch (surface) {
    case 1: case 6: case 11: return 492;
    case 2: case 3: case 5: return 1971;
    default: return 246;
  }
}

// The limit is compared with speed times steering demand in step 12; beyond it the aircraft skids
// instead of turning.
int32_t SurfaceGripLimit(int32_t surface) { return surface == 11 ? 136500 : 221130; }

// Runs one step in a fixed order: ground heights, effective speed and lift limit, pitch and yaw
// response, forces in body axes, integration, then attitude, the drawn model and GroundContact.
// The on-ground branches use the airborne flag as the previous step's GroundContact left it.
// s->angles holds the flight path's attitude; angle of attack and sideslip are added just for the
// drawn model in step 17.
void FlightDynamics(AircraftState* s) {
  Model* main = s->mainModel;
  const bool airborne = (s->aircraftFlags & kAircraftAirborne) != 0;
  const bool gearDown = (s->aircraftFlags & kAircraftGearDown) != 0;
  // The sink rate of a touchdown is the one the aircraft arrived with, before the ground pushes.
  s->arrivalSink = s->velocity.y;

  // 1. Ground under and ahead of the aircraft.
  Vector3 ahead;
  // The look-ahead point uses the heading alone, so it lies 720000 units in front at the
  // aircraft's own height however steeply it is pitched or banked.
  InverseRotateVectorScaled(&ahead, Vector3{0, 0, 720000}, Angles3{0, 0, s->angles.heading});
  ahead = Vector3{s->position.x + ahead.x, s->position.y, s->position.z + ahead.z};
  const int32_t aheadHeight = GetTerrainHeightUnderPoint(ahead);
  int32_t groundUnder = 0;
  s->overGroundPlane = 0;
  s->groundPolygon = nullptr;
  if (s->shadowModel) {
    // Placing the shadow doubles as the ground query: its polygon and plane are left in globals
    // and copied at once. Without a shadow model the polygon stays null, overGroundPlane stays 0
    // and surfaceKind keeps its former value.
    s->surfaceKind = int16_t(SetModelPositionOnGround(s->shadowModel, main, s->position));
    groundUnder = s->shadowModel->position.y;
    s->groundPolygon = gHeightQueryPolygon;
    if (gHeightQueryPlane) {
      s->overGroundPlane = 1;
      for (int k = 0; k < 3; ++k) s->groundPlane[k] = gHeightQueryPlane[k];
    }
  } else {
    groundUnder = GetTerrainHeightUnderPoint(s->position);
  }
  const int32_t higher = aheadHeight > groundUnder ? aheadHeight : groundUnder;
  // Follows the higher of the two ground heights by a 64th of the gap per step: a gap of 6400
  // moves it by 100, and one under 64 no longer moves it.
  s->smoothedGroundHeight += (higher - s->smoothedGroundHeight) / 64;
  const int32_t wheel = gearDown ? s->wheelHeight : s->bellyHeight;
  // Measured from the lowest part in use, wheels or belly, and before this step's movement. Zero
  // or less means contact, and GroundContact works with this same value.
  s->heightAboveGround = s->position.y - wheel - groundUnder;
  const int32_t h = s->heightAboveGround;
  const int32_t y = s->position.y;

  // 2. Gravity in body axes.
  Vector3 gravity;
  RotateVectorScaled(&gravity, Vector3{0, -kOneG, 0}, s->angles);

  // 3. Effective speed.
  const int32_t mass = s->emptyWeight + s->fuel + s->rack.storesWeight;
  // Scales the speed by the weight with full fuel and no stores over the present weight, so a
  // heavy aircraft behaves like a slower one. With a reference of 14000 and a mass of 16000, a
  // speed of 1600 counts as 1400, which makes the stall come at a higher real speed.
  const int32_t v = mass > 0 ? SaturateToInt32(double(s->speed) *
                                               double(s->emptyWeight + s->fuelCapacity) / double(mass))
                             : s->speed;

  // 4. Flap term.
  const int32_t F = s->flapAngle * 364 / 7280 + 182;

  // 5. Lift limit.
  const int32_t S = s->stallSpeed, Vl = s->liftSpeed, LF = s->liftFactor;
  // L is the largest angle of attack the stick can ask for. It is zero below the stall, climbs to
  // LF over the next 222 units of speed, holds to Vl and then falls with the square of the speed:
  // at twice Vl it is LF / 4. As lift grows with that same square, full stick above Vl gives
  // roughly constant lift.
  int32_t L;
  if (v < S) {
    L = 0;
  } else if (v < S + 222) {
    L = (v - S) * LF / 222;
  } else if (v <= Vl) {
    L = LF;
  } else {
    const int64_t vv = (int64_t(v) * v) >> 8;
    L = vv > 0 ? int32_t(int64_t(LF) * ((int64_t(Vl) * Vl) >> 8) / vv) : LF;
  }
  // Chosen so that vSquaredScaled equals loadLimit at v = Vl and a quarter of it at half that
  // speed. Step 9 multiplies it by angle / LF, so loadLimit is the lift at angle LF and speed Vl.
  // Zero limits give zero here instead of a division by zero.
  const int32_t liftScale = s->loadLimit > 0 ? int32_t((int64_t(Vl) * Vl) / s->loadLimit) : 0;
  const int64_t vSquaredScaled = liftScale > 0 ? (int64_t(v) * v) / liftScale : 0;

  // 6. Pitch command.
  int32_t P = s->stickPitch;
  if ((s->nav.approachCoupling == 0 || airborne) && L > 0) {
    // T is the angle that lifts one g: with LF 2000 and vSquaredScaled 9856 it is 500. F already
    // supplies part of it, so the rest, 318 with flaps up, is turned into stick units by * 128 /
    // L, giving 20 when L is 2000; step 7 undoes that scaling. The L > 0 test above guards this
    // division.
    int32_t T = vSquaredScaled > 0 ? int32_t(int64_t(LF) * kOneG / vSquaredScaled) : LF / 2;
    // The trim asks for the angle that bears one g; the thin air up high bears less at the same
    // angle (the lift's altitude factor, step 9), so the trim asks that much more there. Without
    // it a trimmed aircraft hands-off above a few thousand feet sinks into an ever steeper dive.
    const int32_t thin = HalveWithAltitude(1 << 14, y);
    if (thin > 0) T = int32_t(int64_t(T) * (1 << 14) / thin);
    if (T > LF / 2) T = LF / 2;
    P += (T - F) * 128 / L;
    // With no mode engaged, a small push against the pitch rate is added: up by 2 when the rate is
    // zero or negative, down by 1 when it is positive.
    if (s->nav.engagedMode == 0) {
      if (s->pitchRate < 1) {
        P += 2;
      } else {
        P -= 1;
      }
    }
  }
  // Keeps the angle wanted in step 7 just under the limit L, since 127 / 128 of L is the most it
  // can give.
  if (P > 127) P = 127;

  // 7. Angle of attack.
  {
    // The pitch rate moves a quarter of the way towards a target made of two parts: one that grows
    // with speed, and e / 32, which still gives some response when v is near zero. The angle of
    // attack then adds up the rate.
    const int32_t e = ((L * P) >> 7) - s->angleOfAttack;
    s->pitchRate += ((int32_t(int64_t(e) * v / 91140) + (e >> 5)) - s->pitchRate) >> 2;
    s->angleOfAttack = int16_t(s->angleOfAttack + s->pitchRate);
  }

  // 8. Sideslip.
  {
    int32_t e = int32_t((int64_t(s->rudder) - s->sideslip) * v / 20253);
    if (y < kHalfAltitude) {
      e = QuarterWithAltitude(e, y);
    } else {
      e /= 4;
    }
    s->yawRate = WrapAdd(s->yawRate, WrapSub(e, s->yawRate) >> 3);
    s->sideslip = WrapAdd(s->sideslip, WrapSub(s->yawRate, s->sideslip / 10));
    // Sideslip pushes sideways in proportion to speed: one g at v = Vl with a sideslip of 8190,
    // about 45 degrees.
    s->sideForce = Vl > 0 ? int32_t(int64_t(int64_t(v) * kOneG / Vl) * s->sideslip / 8190) : 0;
  }

  // 9. Lift.
  {
    int32_t a = s->angleOfAttack + F;
    // A negative angle lifts half as well as the same positive one.
    if (a < 0) a /= 2;
    int32_t lift = LF > 0 ? int32_t(vSquaredScaled * a / LF) : 0;
    const int32_t r = main ? main->radius : 0;
    // Ground cushion, within half the model's radius of the ground: with a radius of 9600, h = 0
    // and v = Vl it adds 492, a fifth of a g. Testing r / 2 rather than r keeps a radius of 1 from
    // dividing by zero.
    if (r / 2 > 0 && h < r / 2 && Vl > 0) {
      lift = WrapAdd(lift, int32_t(int64_t(int64_t(4800 - h) * 492 / (r / 2)) * v / Vl));
    }
    s->lift = HalveWithAltitude(lift, y);
  }

  // 10. Thrust.
  int32_t thrust = 0;
  {
    const int32_t k = mass > 0 ? int32_t(int64_t(s->thrust) * kOneG / mass) : 0;
    // The two engine speeds must add up to more than 100 before they push: 80 and 80 give 60
    // percent of k, 100 and 100 give the whole. Afterburners add to this separately.
    const int32_t term = s->leftEngineSpeed + s->rightEngineSpeed - 100;
    thrust = (term < 0 ? 0 : term * k / 100) + (s->leftAfterburner + s->rightAfterburner) * k / 120;
    if (y >= kNoThrustAltitude) {
      thrust = 0;
    } else if (y > kThrustFadeStart) {
      thrust -= int32_t((int64_t((y - kThrustFadeStart) >> 8) * thrust) / 14062);
    }
    // Aircraft with an afterburner get half their thrust at standstill, rising evenly to the full
    // amount at speed 1215.
    if ((s->aircraftFlags & kAircraftHasAfterburner) && s->speed < 1215) {
      thrust = int32_t(int64_t(thrust) * (s->speed + 1215) / 2430);
    }
  }

  // 11. Drag.
  int32_t drag = 0;
  {
    // Parasite drag, as parts of a base value: gear adds an eighth, flaps a quarter and brakes the
    // whole base again. A base of 800 with all three out becomes 1900. It then scales with v /
    // maximumSpeed.
    int32_t base = s->thrustFactor;
    if (s->aircraftFlags & kAircraftHasAfterburner) base += s->rack.dragTotal;
    int32_t total = base;
    if (gearDown) total += base / 8;
    if (s->aircraftFlags & kAircraftFlapsDown) total += base / 4;
    if (s->aircraftFlags & kAircraftBrakes) total += base;
    // Drag caused by lift: the lift's share along the sine of this angle, 546 being about three
    // degrees of offset. Below the stall speed the angle is doubled, so a stalled aircraft slows
    // faster.
    int32_t i = std::abs(s->angleOfAttack + F + 546);
    if (v < S) i *= 2;
    drag = (s->maximumSpeed > 0 ? int32_t(int64_t(total) * v / s->maximumSpeed) : 0) +
           int32_t((int64_t(FixedSin(i)) * s->lift) >> 14);
    // An extra drag rise at high speed: 0 at 5691, climbing to 492 at 6703, where the constant
    // takes over without a jump.
    if (s->speed > 5691) {
      drag += s->speed <= 6703 ? (s->speed * 41 - 233331) * 12 / 1012 : 492;
    }
    drag = HalveWithAltitude(drag, y);
  }

  // 12. On the ground.
  int32_t rolling = 0;
  if (!airborne) {
    bool skid = false;
    if (s->stateFlags & kAircraftOnTheGround) {
      // Steers the pitch rate towards -angleOfAttack, so a nose-down angle is worked off while the
      // aircraft stands on its wheels.
      if (s->angleOfAttack < 0) s->pitchRate += (-(s->angleOfAttack + s->pitchRate)) >> 2;
      int32_t steer;
      // The rudder takes priority; with it centred the stick steers, squared for fine control near
      // the middle but keeping its sign. A stick of 100 gives 1250, cut to 156 at speeds from 203
      // and to nothing from 1013.
      if (s->rudder != 0) {
        steer = s->rudder / 2;
      } else {
        const int32_t r2 = (s->stickRoll * s->stickRoll) >> 3;
        steer = s->stickRoll < 0 ? -r2 : r2;
      }
      if (s->speed >= 1013) {
        steer = 0;
      } else if (s->speed >= 203) {
        steer /= 8;
      }
      // Faster or sharper turns demand more grip. At speed 200 a steer of 1250 asks for 250000,
      // over either limit, so the yaw dies away by an eighth per step and the skid adds drag
      // below; at speed 300 the reduced 156 asks for 46800 and the turn holds.
      const int32_t demand = s->speed * steer;
      if (std::abs(demand) <= SurfaceGripLimit(s->surfaceKind)) {
        if (s->stallSpeed > 0) s->yawRate += ((demand * 4) / s->stallSpeed - s->yawRate) >> 3;
      } else {
        skid = true;
        s->yawRate -= s->yawRate / 8;
        if (IsPlayer(s) && !IsSoundPlaying(kSoundTouch)) PlaySoundEffect(kSoundTouch);
      }
      // The shifts and divisions by 8 can leave a few units of yaw behind, so these steps of one
      // bring it to zero and a parked aircraft does not keep turning.
      if (s->speed < 10) {
        if (s->yawRate > 0) --s->yawRate;
        if (s->yawRate < 0) ++s->yawRate;
      }
      s->sideslip /= 2;
    }
    // The wire brakes with three g (3 * 2464). The catapult is a negative resistance: force.z
    // subtracts it, so it pushes forward with a little over three g.
    if (s->stateFlags & kAircraftCaughtByWire) {
      rolling = 7392;
    } else if (s->stateFlags & kAircraftCatapultStroke) {
      rolling = -7680;
    } else {
      rolling = SurfaceRollingDrag(s->surfaceKind);
    }
    if (skid) rolling += 1971;
    if (!gearDown) rolling += kOneG;
    // The wheel brakes act through the aircraft's brake flag, which both the pilot's held brakes
    // and the set (parking) brakes raise, and which brake damage keeps down.
    if (s->aircraftFlags & kAircraftBrakes) rolling += s->speed < 10 ? 1724 : 1232;
    rolling += std::abs(s->yawRate);
    // The resistance that can really act is no more than what would stop the aircraft this step,
    // so the nose does not dip at standstill. The nose then eases towards 728 down (about four
    // degrees) at the wire's 7392, or 756 up during the catapult stroke.
    int32_t pushed = WrapAdd(s->bodyVelocity.z, thrust);
    if (rolling < pushed) pushed = rolling;
    const int32_t target = -(int32_t(int64_t(pushed) * 728 / 7392));
    s->pitchTrim = int16_t(s->pitchTrim + (target - s->pitchTrim) / 8);
  }

  // 13. Forces in body axes.
  Vector3 force;
  force.x = s->sideForce + gravity.x;
  force.y = int32_t((int64_t(FixedSin(s->angleOfAttack)) * thrust) >> 14) + s->lift + gravity.y;
  force.z = WrapAdd(WrapSub(WrapSub(int32_t((int64_t(FixedCos(s->angleOfAttack)) * thrust) >> 14),
                                    rolling),
                            drag),
                    gravity.z);
  // In contact, the sideways force cancels the sideways velocity in one step, so the wheels roll
  // but do not slide.
  if (h <= 0) force.x = -s->bodyVelocity.x;
  // Braking may stop the aircraft but not push it backwards: with a forward velocity of 300, a
  // force of -1000 is cut to -300.
  if (force.z < 0 && force.z < -s->bodyVelocity.z) force.z = -s->bodyVelocity.z;

  // 14. Integration.
  Vector3 world;
  InverseRotateVectorScaled(&world, force, s->angles);
  // Below the surface the ground pushes back with one g for each 120 units of depth. The old
  // vertical velocity is halved before the push is added, which damps the bounce.
  if (h < 0) {
    world.y += int32_t(int64_t(h) * -kOneG / 120);
    s->fineVelocity.y /= 2;
  }
  s->fineVelocity.x = WrapAdd(s->fineVelocity.x, world.x);
  s->fineVelocity.y = WrapAdd(s->fineVelocity.y, world.y);
  s->fineVelocity.z = WrapAdd(s->fineVelocity.z, world.z);
  // The whole-unit velocity moves the aircraft, while fineVelocity keeps the fraction, so forces
  // too small to show in one step still add up.
  s->velocity = Vector3{s->fineVelocity.x / 256, s->fineVelocity.y / 256, s->fineVelocity.z / 256};
  s->position.x += s->velocity.x;
  s->position.y += s->velocity.y;
  s->position.z += s->velocity.z;
  RotateVectorScaled(&s->bodyVelocity, s->fineVelocity, s->angles);
  s->speed = s->bodyVelocity.z / 256;

  // 15. Roll.
  {
    // The stick is squared with its sign kept, so 64 gives 32 while 127 gives 126; the rudder adds
    // a small roll of its own.
    const int32_t c = ((s->stickRoll * std::abs(int32_t(s->stickRoll))) >> 7) + (s->rudder >> 9);
    const int32_t Vc = s->controlSpeed;
    int32_t wanted;
    // Roll authority grows with the square of v and joins the full rate at Vc: at half Vc it is a
    // quarter. Below the stall speed the divisor is doubled, which halves it again.
    if (v < S && Vc > 0) {
      wanted = SaturateToInt32(double(s->rollRatePerformance) * c * double(v) * double(v) /
                               (double(Vc) * Vc * 256.0));
    } else if (v < Vc && Vc > 0) {
      wanted = SaturateToInt32(double(s->rollRatePerformance) * c * double(v) * double(v) /
                               (double(Vc) * Vc * 128.0));
    } else {
      wanted = (s->rollRatePerformance * c) >> 7;
    }
    int32_t d;
    if (y < kHalfAltitude) {
      d = QuarterWithAltitude(WrapSub(wanted, s->rollRate) >> 2, y);
    } else {
      d = WrapSub(wanted, s->rollRate) >> 4;
    }
    s->rollRate = WrapAdd(s->rollRate, d);
    if (h < 1 && s->overGroundPlane) {
      // The slope of the ground plane in the aircraft's heading frame.
      const int32_t ch = FixedCos(s->angles.heading), sh = FixedSin(s->angles.heading);
      const int32_t a = s->groundPlane[0], b = s->groundPlane[1], cz = s->groundPlane[2];
      // Splits the plane's normal into parts to the right of and ahead of the heading. A normal
      // leaning forwards means ground falling away ahead, hence the minus in slopePitch; on level
      // ground both angles are zero.
      const int32_t right = (ch * a - sh * cz) >> 14;
      const int32_t forward = (ch * cz + sh * a) >> 14;
      const int32_t slopeRoll = FixedAtan2(right, b);
      const int32_t slopePitch = FixedAtan2(-forward, b);
      s->angles.roll = AngleTowards(s->angles.roll, slopeRoll, 2);
      // The pitch follows the slope upwards but is not pulled down to it, so a nose raised for
      // take-off stays raised.
      if (AngleDelta(slopePitch, s->angles.pitch) > 0) {
        s->angles.pitch = AngleTowards(s->angles.pitch, slopePitch, 3);
      }
      // Clearing the sink here is why arrivalSink was saved at the start: GroundContact judges the
      // touchdown by it later in this step.
      if (s->fineVelocity.y < 0) s->fineVelocity.y = 0;
      if (s->velocity.y < 0) s->velocity.y = 0;
      s->rollRate += (-(s->yawRate / 2) - s->rollRate) / 8;
    }
    s->angles.roll = AngleAdd(s->angles.roll, s->rollRate);
  }

  // 16. Flight path.
  if (s->aircraftFlags & kAircraftAirborne) {
    const double horizontal = std::sqrt(double(s->fineVelocity.x) * s->fineVelocity.x +
                                        double(s->fineVelocity.z) * s->fineVelocity.z);
    // Below about 10 units per step of horizontal speed the direction of travel means little, so
    // the attitude is left alone.
    if (horizontal > 2592.0) {
      const int32_t hz = SaturateToInt32(horizontal);
      const int32_t climb = FixedAtan2(s->fineVelocity.y, hz);
      s->angles.pitch = AngleTowards(s->angles.pitch, climb, 2);
      const int32_t track = FixedAtan2(s->fineVelocity.x, s->fineVelocity.z);
      const int32_t d = AngleDelta(track, s->angles.heading) >> 2;
      // Turning the heading while pitched also rolls the aircraft about its path: at a pitch of 30
      // degrees, a turn of 100 adds 50 of roll.
      s->angles.roll = AngleAdd(s->angles.roll, (FixedSin(s->angles.pitch) * d) >> 14);
      s->angles.heading = AngleAdd(s->angles.heading, d);
    }
  } else {
    // Replaces the steering with an eighth of the remaining angle per step, so the aircraft
    // settles in line with the catapult.
    if (s->stateFlags & kAircraftHeldOnCatapult) {
      s->yawRate = AngleDelta(s->catapultHeading, s->angles.heading) >> 3;
    }
    if (s->speed > 10) {
      const int32_t hz = SaturateToInt32(std::sqrt(double(s->fineVelocity.x) * s->fineVelocity.x +
                                                   double(s->fineVelocity.z) * s->fineVelocity.z));
      const int32_t climb = FixedAtan2(s->fineVelocity.y, hz);
      s->angles.pitch = AngleTowards(s->angles.pitch, climb, 2);
    }
    const int16_t turn = int16_t(s->yawRate);
    s->angles.heading = AngleAdd(s->angles.heading, turn);
    Vector3 turned;
    // The velocity turns together with the heading; otherwise the aircraft would keep moving along
    // its old line and the turn would become sideways motion.
    RotateAboutVertical(&turned, s->fineVelocity, uint16_t(-turn));
    s->fineVelocity.x = turned.x;
    s->fineVelocity.z = turned.z;
  }

  // 17. Drawn attitude.
  {
    const int32_t cp = FixedCos(s->angles.pitch);
    // q is the nose's offset from the path in the aircraft's own vertical plane and sl its offset
    // sideways. Roll shares them out: wings level, q goes to pitch and sl to heading; at a quarter
    // turn of roll, q goes to heading and sl, negated, to pitch.
    const int32_t q = ((cp * s->angleOfAttack) >> 14) + s->pitchTrim;
    const int32_t sl = (int32_t(int64_t(cp) * s->sideslip >> 14));
    const int32_t cr = FixedCos(s->angles.roll), sr = FixedSin(s->angles.roll);
    const int32_t pitch = s->angles.pitch + ((cr * q) >> 14) - int32_t((int64_t(sr) * sl) >> 14);
    const int32_t heading = s->angles.heading + ((sr * q) >> 14) + int32_t((int64_t(cr) * sl) >> 14);
    s->drawnPitch = int16_t(pitch);
    const Angles3 drawn{s->angles.roll, uint16_t(pitch), uint16_t(heading)};
    if (main) {
      SetModelOrientation(main, &drawn);
      SetModelPosition(main, s->position);
      RefileModelInScene(main);
    }
    if (s->shadowModel) RotateModelVertices(s->shadowModel, s->angles);
  }
  ModelPolygon* under = s->groundPolygon;
  // Comes after the drawn attitude because it judges the contact by drawnPitch.
  GroundContact(s);

  // 18. Shadow visibility.
  if (main) {
    const bool show = s->heightAboveGround < 3600 && under && !(under->flags & kPolygonLit);
    // Sets or clears the flag along the whole firstSubModel chain. With no ground polygon, as when
    // there is no shadow model, it is cleared.
    for (Model* m = main; m; m = m->firstSubModel) {
      if (show) {
        m->flags |= kModelSelfLit;
      } else {
        m->flags &= uint16_t(~kModelSelfLit);
      }
    }
  }
}

namespace {

// Whether the flight's crash option spares the player gear breaks and crashes.
bool Spared(const AircraftState* s) {
  return IsPlayer(s) && gSimRecord && gSimRecord->crashOption == 0;
}

// Shakes the aircraft in proportion to its speed, so one at rest stays still. With r1 = 100, speed
// 506 and divisor 1012 the angle of attack and the sideslip both shift by 50; the roll uses its
// own random value.
void Bumps(AircraftState* s, int32_t divisor, int32_t rollDivisor) {
  const int32_t r1 = SignedRandomByte(gStepRandom1), r2 = SignedRandomByte(gStepRandom2);
  s->angleOfAttack += r1 * s->speed / divisor;
  s->sideslip += r1 * s->speed / divisor;
  s->rollRate += r2 * s->speed / rollDivisor;
}

// Zeroing the claim makes repeated calls harmless, which matters because a slow aircraft on the
// ground comes here at every step.
void ReleaseClaim(AircraftState* s) {
  if (s->claimedBase > 0) ReleaseBaseClaim(s->claimedBase);
  s->claimedBase = 0;
}

}  // namespace

// Settles what the height found by FlightDynamics means: take-off when the aircraft has just left
// the ground, otherwise the effects of the surface beneath it. The airborne flag still holds the
// previous state on entry, so the changes at lift-off and touchdown happen once.
void GroundContact(AircraftState* s) {
  const int32_t h = s->heightAboveGround;
  UnitRecord* unit = s->unit;
  if (h > 0) {
    if (!(s->aircraftFlags & kAircraftAirborne)) {
      PlayerSound(s, kSoundWheels);
      s->aircraftFlags |= kAircraftAirborne;
      if (unit) unit->flags |= kUnitAirborne;
      ReleaseClaim(s);
      s->stateFlags &= ~(kAircraftHeldOnCatapult | kAircraftCatapultStroke | kAircraftOnTheGround |
                         kAircraftSpray);
      if (IsPlayer(s)) StopSound(kSoundSpray);
    }
    // Low and fast flight shakes the player's aircraft, more so nearer the ground. At h = 30000
    // and speed 5063, k is 27, so the largest random value shifts the angle of attack by 26 and
    // the sideslip by 13.
    if (IsPlayer(s) && h < 60000 && s->speed >= 2532) {
      const int32_t k = int32_t(int64_t((60000 - h) * 54 / 60000) * s->speed / 5063);
      s->sideslip += (SignedRandomByte(gStepRandom1) * k) >> 8;
      s->angleOfAttack += (SignedRandomByte(gStepRandom2) * k) >> 7;
    }
    return;
  }

  const bool firstTouch = (s->aircraftFlags & kAircraftAirborne) != 0;
  const bool gearDown = (s->aircraftFlags & kAircraftGearDown) != 0;
  // Two thresholds keep the state from flickering: it is set below 365 (two degrees), cleared
  // above 546 (three) and kept in between. It enables the ground steering of step 12.
  if (gearDown && s->drawnPitch < 365) {
    if (!(s->stateFlags & kAircraftOnTheGround)) PlayerSound(s, kSoundTouch);
    s->stateFlags |= kAircraftOnTheGround;
  } else if (s->drawnPitch > 546) {
    s->stateFlags &= ~kAircraftOnTheGround;
  }
  const int32_t surface = s->surfaceKind;
  if ((s->stateFlags & kAircraftSpray) && (s->speed < 151 || surface != kSurfaceWater)) {
    s->stateFlags &= ~kAircraftSpray;
    if (IsPlayer(s)) StopSound(kSoundSpray);
  }

  // The surface and touchdown tests just collect these verdicts; they are carried out together
  // near the end, where Spared can cancel both.
  bool crash = false, gearBreak = false;
  const bool rough = surface == 1 || surface == 3 || surface == 5 || surface == 6 || surface == 11;
  if (rough || (!gearDown && (surface == 8 || surface == 2))) {
    Bumps(s, 1012, 506);
    if (s->speed > 10 && (gSimStep & 3) == 0) PlayerSound(s, kSoundBump);
    if (s->speed >= 1520) crash = true;
    if (s->speed > 1215) gearBreak = true;
  }
  if (surface == 2) {
    if (s->speed > 151 && !(s->stateFlags & kAircraftSpray)) {
      s->stateFlags |= kAircraftSpray;
      PlayerSound(s, kSoundSpray);
    }
    if (s->drawnPitch < 182 || s->speed > (gearDown ? 1113 : 1620)) crash = true;
    if (gearDown) gearBreak = true;
  } else if (surface == 8) {
    if (gearDown) gearBreak = true;
  } else if (!rough) {
    if (surface == 10) {
      // Stopping here with the wheel brakes on attaches the aircraft and fixes the launch
      // direction: the polygon's first edge plus the deck model's own heading. If the polygon or
      // its vertices cannot be used, the deck's heading alone serves, or 0 without a deck.
      if ((s->stateFlags & kAircraftWheelBrakesOn) && !(s->stateFlags & kAircraftHeldOnCatapult)) {
        s->stateFlags |= kAircraftHeldOnCatapult;
        int32_t heading = 0;
        ModelPolygon* p = s->groundPolygon;
        Model* deck = gHeightQueryModel;
        if (p && deck && deck->vertexSet && deck->vertexSet->vertices && p->vertexCount >= 2) {
          const int32_t i0 = p->references[0] / 12, i1 = p->references[1] / 12;
          if (i0 < deck->vertexSet->count && i1 < deck->vertexSet->count) {
            const ModelVertex& a = deck->vertexSet->vertices[i0];
            const ModelVertex& b = deck->vertexSet->vertices[i1];
            heading = FixedAtan2(b.x - a.x, b.z - a.z);
          }
        }
        if (deck && deck->orientation) heading += deck->orientation->angles.heading;
        s->catapultHeading = int16_t(heading);
      }
      // Launch needs the brakes released after the hold and the throttle at exactly 100. The
      // stroke flag stops the sound repeating, and step 12 turns it into the forward push from the
      // next step.
      if ((s->stateFlags & kAircraftHeldOnCatapult) && !(s->stateFlags & kAircraftWheelBrakesOn) &&
          s->throttle == 100 && !(s->aircraftFlags & kAircraftBrakes) &&
          !(s->stateFlags & kAircraftCatapultStroke)) {
        s->stateFlags |= kAircraftCatapultStroke;
        PlayerSound(s, kSoundCatapult);
      }
    }
    if ((surface == 9 || surface == 10) && (s->aircraftFlags & kAircraftHookDown)) {
      s->stateFlags |= kAircraftCaughtByWire;
    }
    if (!gearDown) {
      Bumps(s, 810, 810);
      if (s->speed > 2126) crash = true;
      if (s->speed > 101) PlayerSound(s, kSoundScrape);
    } else {
      if (s->speed >= 2684) crash = true;
      if (s->speed > 2582) gearBreak = true;
      if (firstTouch) {
        PlayerSound(s, kSoundTouch);
        PlayerSound(s, kSoundWheels);
      }
    }
  }
  // A store on station 4 turns any contact with the gear up into a crash, whatever the surface or
  // speed.
  if (!gearDown && RackStationCount(&s->rack, 4) > 0) crash = true;
  // Such depth in one step means flying into the ground rather than landing on it. Past 2400 the
  // velocity is also reversed at a quarter strength, throwing the aircraft back out.
  if (h < -720) crash = true;
  if (h < -2400) {
    s->fineVelocity = Vector3{-s->fineVelocity.x / 4, -s->fineVelocity.y / 4, -s->fineVelocity.z / 4};
  }
  if (firstTouch) {
    const int32_t roll = AngleDelta(s->angles.roll, 0);
    const int32_t sink = s->arrivalSink;
    // Touchdown limits: about 35 degrees of bank, 45 nose up, 8 nose down, and twice sinkLimit.
    // With a sinkLimit of 150, a sink of -200 breaks the gear and -301 is a crash.
    if (std::abs(roll) > 6370 || s->drawnPitch > 8192 || s->drawnPitch < -1456 ||
        sink < -2 * s->sinkLimit) {
      crash = true;
    } else if (sink <= -181 || s->drawnPitch < -911) {
      gearBreak = true;
    }
  }
  if (!Spared(s)) {
    if (gearBreak && (s->aircraftFlags & kAircraftGearDown)) {
      if (s->detailedModel) {
        HidePolygonGroup(s->detailedModel, kGroupNoseGear);
        HidePolygonGroup(s->detailedModel, kGroupLeftGear);
        HidePolygonGroup(s->detailedModel, kGroupRightGear);
        HidePolygonGroup(s->detailedModel, kGroupGearDoors);
      }
      // With the flag cleared, the next step measures its height from the belly, and this block
      // does not run again for the same gear.
      s->aircraftFlags &= uint16_t(~kAircraftGearDown);
      s->damage |= kDamageGearBreak;
      if (IsPlayer(s)) {
        if (gMissionSuccessPoints < 100) gMissionFailurePoints = 100;
        if (gSimRecord) gSimRecord->pilotState = 1;
      }
    }
    // The killed flag keeps a wreck still touching the ground from being killed again.
    if (crash && !(s->stateFlags & kAircraftKilled)) KillAircraft(s);
  }
  s->aircraftFlags &= uint16_t(~kAircraftAirborne);
  if (unit) unit->flags &= uint16_t(~kUnitAirborne);
  s->lift = 0;
  if (s->speed < 506) ReleaseClaim(s);
}

int32_t GetChaseHeadingByte(const Model* model) {
  // The cast below is valid only for an aircraft's state, so the model must be the very object of
  // its unit and the unit an aircraft; anything else gives 0, meaning no offset.
  if (model == nullptr || model->orientation == nullptr || model->unit == nullptr ||
      model->unit->object != model || model->unit->state == nullptr || !IsAircraftUnit(model->unit)) {
    return 0;
  }
  // The flight path's heading against the drawn nose's (which adds the angle of attack and the
  // sideslip), in 64ths of a binary angle.
  const auto* s = static_cast<const AircraftState*>(model->unit->state);
  // The 16-bit wrap keeps the short way round: a path heading of 100 against a nose at 65500 gives
  // 136, which becomes 2. The clamp is reached at about 45 degrees to either side.
  const int32_t off = int16_t(uint16_t(s->angles.heading - model->orientation->angles.heading));
  return std::clamp(off / 64, -128, 127);
}
