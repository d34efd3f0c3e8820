/*
 * Carries an ejected pilot's seat from the aircraft to the ground or into water, one step per
 * call. InitEjectionSeat must come first: it gives the model its own vertices and lists those of
 * the parachute, which are later rescaled as it opens. StartEjection then places the seat and
 * fires the rocket, and UpdateEjectionSeat runs a state machine from there. In each step the
 * current state first changes speed, angles and visible polygon groups, then common code applies
 * drag and gravity, moves the models and tests for the ground.
 */
#include "sim/ejection_seat.h"

#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/scene_grid.h"
#include "graphics/terrain_query.h"
#include "sim/cockpit_calls.h"
#include "sim/effects.h"
#include "sim/flight_context.h"
#include "sim/flight_record.h"

namespace {

constexpr int32_t kRocketSteps = 20;
constexpr int32_t kUprightPitch = 15474;
constexpr int32_t kRocketThrust = 14784;
constexpr int32_t kChuteOpenSpeed = -101;    // vertical velocity that opens the parachute
constexpr int32_t kFatalLandingSpeed = -303;
constexpr int32_t kWindX = 101;
constexpr int32_t kWindZ = 81;

// Follows the chain of first submodels to its end. The limit of 16 stops the walk if the chain
// ever loops.
Model* LastLevel(Model* model) {
  Model* last = model;
  for (int32_t depth = 0; last && last->firstSubModel && depth < 16; ++depth) last = last->firstSubModel;
  return last;
}

// Switches the group on the top model and on its last level, so the seat looks right whichever is
// drawn. When both are the same model it is switched once.
void SetSeatGroup(EjectionSeat* seat, int32_t group, bool shown) {
  Model* models[2] = {seat->seat, seat->lastLevel != seat->seat ? seat->lastLevel : nullptr};
  for (Model* m : models) {
    if (!m) continue;
    if (shown) ShowPolygonGroup(m, group);
    else HidePolygonGroup(m, group);
  }
}

void ScaleSeatParachute(EjectionSeat* seat, int32_t scale) {
  VertexSet* set = seat->vertices;
  if (!set || !set->vertices || !set->fileVertices) return;
  ScaleParachute(set->vertices, set->fileVertices, scale, seat->parachute, seat->parachuteCount);
}

// An angle's share moved towards a wanted angle, both signed 16-bit.
uint16_t Towards(uint16_t angle, int32_t wanted, int32_t divisor) {
  // The 16-bit wrap makes the turn go the short way round: from 65000 to 500 delta is 1036, not
  // -64500, and a divisor of 32 adds 32. Once delta is smaller than the divisor the share is 0 and
  // the angle stays just short of the target.
  const int16_t delta = int16_t(uint16_t(uint32_t(wanted) - angle));
  return uint16_t(angle + delta / divisor);
}
// Moves the angle towards zero from either side: 65000 counts as -536, so a divisor of 16 gives
// 65033.
uint16_t Lose(uint16_t angle, int32_t divisor) { return uint16_t(angle - int16_t(angle) / divisor); }

void ShadowInactive(EjectionSeat* seat) {
  if (seat->shadow) seat->shadow->flags |= kModelInactive;
}

}  // namespace

// Widens or narrows the listed vertices in x and z and leaves their height alone; 256 is full
// size, so an x of 512 at scale 6 becomes 12. Working from the original shape keeps rounding
// errors from building up over repeated calls. Indices are not checked here, so the list must
// already fit both arrays.
void ScaleParachute(ModelVertex* vertices, const ModelVertex* original, int32_t scale,
                    const uint16_t* list, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const uint16_t v = list[i];
    vertices[v].x = int32_t(int64_t(original[v].x) * scale / 256);
    vertices[v].z = int32_t(int64_t(original[v].z) * scale / 256);
  }
}

int32_t InitEjectionSeat(EjectionSeat* seat, Model* seatModel, Model* shadowModel) {
  *seat = EjectionSeat{};
  seat->seat = seatModel;
  seat->shadow = shadowModel;
  if (!seatModel) return 0;
  ShadowInactive(seat);
  seat->lastLevel = LastLevel(seatModel);
  const int32_t given = GiveModelPrivateVertices(seat->lastLevel);
  // Read only after the private vertices were requested, so that later scaling writes to the set
  // the model uses now.
  seat->vertices = seat->lastLevel->vertexSet;
  int32_t count = ListGroupVertices(seat->parachute, kParachuteVertexMax, seat->lastLevel,
                                    kSeatGroupParachute);
  // The list may only name vertices the model really has.
  const int32_t have = seat->vertices ? seat->vertices->count : 0;
  int32_t kept = 0;
  for (int32_t i = 0; i < count && i < kParachuteVertexMax; ++i) {
    // Packs the valid entries to the front in place: with 120 vertices, 5, 130, 7 becomes 5, 7 and
    // a count of 2.
    if (seat->parachute[i] < have) seat->parachute[kept++] = seat->parachute[i];
  }
  seat->parachuteCount = int16_t(kept);
  return given;
}

void StartEjection(EjectionSeat* seat, const Vector3& point, const Angles3& angles,
                   const Vector3& velocity) {
  if (!seat->seat) return;
  seat->timer = 0;
  seat->inWater = false;
  seat->position = point;
  seat->angles = angles;
  seat->velocity = velocity;
  seat->seat->flags &= uint16_t(~kModelInactive);
  SetSeatGroup(seat, kSeatGroupParachute, false);
  SetSeatGroup(seat, kSeatGroupSeat, true);
  SetSeatGroup(seat, kSeatGroupRocket, true);
  ScaleSeatParachute(seat, 256);
  SetModelPosition(seat->seat, seat->position);
  SetModelOrientation(seat->seat, &seat->angles);
  RefileModelInScene(seat->seat);
  StartMissileTrail(seat->seat, seat->seat->radius, 2);
  seat->state = kSeatRocket;
  // The push follows the seat's own up axis at launch and stays fixed throughout the burn.
  InverseRotateVectorScaled(&seat->thrust, Vector3{0, kRocketThrust, 0}, angles);
}

void UpdateEjectionSeat(EjectionSeat* seat) {
  if (!seat->seat || seat->state == kSeatInAircraft) return;
  Vector3& v = seat->velocity;
  switch (seat->state) {
    case kSeatRocket:
      v.x += seat->thrust.x / 256;
      v.y += seat->thrust.y / 256;
      v.z += seat->thrust.z / 256;
      // The burn gives 20 pushes; an upright seat gains 14784 / 256 = 57 a step, 1140 in all
      // before drag and gravity.
      if (++seat->timer >= kRocketSteps) {
        // From here on thrust no longer accelerates the seat: x and y hold the roll and pitch that
        // the next state turns towards.
        seat->thrust.x = int16_t(-int16_t(seat->angles.roll));
        seat->thrust.y = kUprightPitch;
        seat->thrust.z = 0;
        SetSeatGroup(seat, kSeatGroupSeat, false);
        SetSeatGroup(seat, kSeatGroupRocket, false);
        AddModelToCollisionGrid(1, seat->seat);
        StartMissileTrail(seat->seat, 0, 0);
        seat->state = kSeatTurningUpright;
      }
      break;
    case kSeatTurningUpright:
      seat->angles.roll = Towards(seat->angles.roll, seat->thrust.x, 32);
      seat->angles.pitch = Towards(seat->angles.pitch, seat->thrust.y, 32);
      // The parachute waits until the seat is falling faster than this, so a seat still climbing
      // after the burn coasts over the top first.
      if (v.y < kChuteOpenSpeed) {
        if (seat->shadow && gSimSettings && gSimSettings->shadows) {
          seat->shadow->flags &= uint16_t(~kModelInactive);
          RefileModelInScene(seat->shadow);
        }
        SetSeatGroup(seat, kSeatGroupParachute, true);
        seat->state = kSeatParachuteOpening;
        seat->timer = 6;
        ScaleSeatParachute(seat, 6);
      }
      break;
    case kSeatParachuteOpening:
      seat->angles.roll = Lose(seat->angles.roll, 64);
      seat->angles.pitch = Lose(seat->angles.pitch, 64);
      v.x -= v.x / 4;
      v.y -= v.y / 4;
      v.z -= v.z / 4;
      ScaleSeatParachute(seat, seat->timer);
      // The scale runs 6, 16, 26 up to 246, so opening takes 25 steps before the exact full size
      // is set.
      seat->timer = int16_t(seat->timer + 10);
      if (seat->timer > 255) {
        ScaleSeatParachute(seat, 256);
        seat->state = kSeatDescending;
        seat->timer = 0;
      }
      break;
    case kSeatDescending:
      seat->angles.heading = uint16_t(seat->angles.heading + 9);
      seat->angles.roll = Lose(seat->angles.roll, 16);
      seat->angles.pitch = Lose(seat->angles.pitch, 16);
      v.x -= v.x / 8;
      v.y -= v.y / 8;
      v.z -= v.z / 8;
      // Stops at the 16-bit maximum instead of wrapping on a long descent.
      if (seat->timer < INT16_MAX) ++seat->timer;
      // Wind shifts the position directly; added to the velocity it would be eaten by the strong
      // parachute drag above.
      seat->position.x += kWindX;
      seat->position.z += kWindZ;
      break;
    // Lasts a single step: touchdown sets this state at the end of one call, and the next call
    // clears up and moves on.
    case kSeatLanding:
      if (seat->seat->flags & kModelInCollisionList) RemoveModelFromCollisionGrid(seat->seat);
      SetSeatGroup(seat, kSeatGroupSeat, false);
      SetSeatGroup(seat, kSeatGroupRocket, false);
      SetSeatGroup(seat, kSeatGroupParachute, false);
      ShadowInactive(seat);
      StartMissileTrail(seat->seat, 0, 0);
      seat->state = kSeatDown;
      break;
    default:  // down
      v.x -= v.x / 256;
      v.y -= v.y / 256;
      v.z -= v.z / 256;
      break;
  }

  // Drag and gravity, in every state.
  v.x -= v.x / 256;
  v.z -= v.z / 256;
  // From rest this takes 9 off the vertical speed each step, and the pull fades as the fall nears
  // -2464. Under the open parachute, whose drag removes an eighth first, a faster fall settles at
  // -79, far from the fatal -303.
  v.y = v.y - ((v.y + 2464) >> 8);
  seat->position.x += v.x;
  seat->position.y += v.y;
  seat->position.z += v.z;
  SetModelOrientation(seat->seat, &seat->angles);
  uint16_t surface = 0;
  int32_t groundHeight = kNoHeight;
  if (seat->shadow) {
    // Placing the shadow also yields the surface and, through its new height, the ground level, so
    // this is done even while the shadow is hidden.
    surface = SetModelPositionOnGround(seat->shadow, seat->seat, seat->position);
    groundHeight = seat->shadow->position.y;
  } else {
    ResetHeightQuery();
    surface = GetGroundHeightWithObjects(seat->position, seat->seat);
    groundHeight = gHeightQueryResult;
  }
  SetModelPosition(seat->seat, seat->position);
  // The ground is ignored while the rocket burns, so an ejection at ground level is not taken for
  // a landing. The comparisons here and below depend on the states being numbered in flight order.
  if (seat->state < kSeatTurningUpright || groundHeight == kNoHeight ||
      seat->position.y > groundHeight) {
    return;
  }
  // Water is told by the surface the ground query found, never by what the renderer drew. A
  // seat that went into the water stays there.
  if (surface == kSurfaceWater || seat->inWater) {
    ShadowInactive(seat);
    if (!seat->inWater) {
      seat->inWater = true;
      seat->seat->flags |= kModelInactive;
      StartMissileTrail(seat->seat, 0, 0);
    }
    return;
  }
  // Touchdown is judged once. A seat already down still sinks a little under gravity each step,
  // and the lines below put it back on the ground without testing its speed again.
  if (seat->state < kSeatLanding) {
    // A hard landing kills the pilot: the speed is the one the seat hit the ground with.
    if (seat->seat == gCockpitViewObject && v.y < kFatalLandingSpeed) {
      if (gSimRecord) gSimRecord->pilotState = 2;
      ViewFromObjectOrChase(seat->seat);
    }
    seat->state = kSeatLanding;
  }
  seat->position.y = groundHeight;
  seat->angles.roll = 16384;
  seat->angles.pitch = 0;
  seat->velocity = Vector3{0, 0, 0};
  seat->thrust = Vector3{0, 0, 0};
  SetModelOrientation(seat->seat, &seat->angles);
  SetModelPosition(seat->seat, seat->position);
}
