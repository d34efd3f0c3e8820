// Stores, weapon racks, weapons in flight, gun rounds and impacts.
#include "sim/weapons.h"

#include <cstdlib>
#include <cstring>

#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/scene_grid.h"
#include "graphics/terrain_query.h"
#include "platform/fixed_math.h"
#include "platform/sound_bank.h"
#include "sim/aircraft_state.h"
#include "sim/cockpit_calls.h"
#include "sim/attached_effects.h"
#include "sim/effects.h"
#include "sim/unit_table.h"

// Carries weapons from loading to impact. BuildWeaponRack turns a letter string into stations with
// cloned models, the Select functions choose a station, and ReleaseStoreAt moves one model from it
// into a slot of ActiveWeapon. UpdateRack then drives each step: UpdateWeapon for every slot in
// flight, UpdateGunRounds while the gun fires or rounds are still alive. Hit tests leave their
// answer in the height query globals, so the impact code has to read them before the next query.
// Station storeIndex values are rows of the table below, and selectedType points into it.
const StoreType gStoreTypes[kStoreTypeCount] = {
    {0x00, 8, 0, 0, "--", 0, 0, 0, 0, 0, 0, 0, 0},
    {0x29, 2, 1, 0, "AIM9L", 0, 100, 24, 46816, 110880, 1800, 1, 190},
    {0x29, 2, 1, 0, "AIM9L", 0, 100, 24, 46816, 110880, 1800, 2, 190},
    {0x29, 3, 2, 0, "AIM120", 10, 400, 24, 24640, 73920, 3600, 1, 350},
    {0x28, 5, 5, 0, "AGM65", 0, 400, 24, 24640, 36960, 6000, 1, 645},
    {0x28, 4, 6, 0, "AGM88", 0, 400, 24, 36960, 36960, 12000, 1, 798},
    {0x0a, 8, 4, 0, "MK82LD", 0, 0, 24, 0, 0, 24000, 2, 520},
    {0x0a, 7, 4, 0, "MK82HD", 0, 0, 49, 0, 0, 24000, 2, 580},
    {0x1a, 6, 8, 0, "MK82LGB", 0, 0, 24, 0, 14784, 24000, 1, 600},
    {0x0a, 8, 4, 0, "MK83LD", 0, 0, 49, 0, 0, 36000, 2, 1065},
    {0x1a, 6, 8, 0, "MK83LGB", 0, 0, 49, 0, 14784, 36000, 1, 1100},
    {0x0a, 8, 4, 0, "MK84LD", 0, 0, 73, 0, 0, 48000, 1, 1980},
    {0x1a, 6, 8, 0, "MK84LGB", 0, 0, 73, 0, 14784, 48000, 1, 2100},
    {0x0e, 8, 4, 0, "CBU59", 0, 0, 49, 0, 0, 24000, 2, 490},
    {0x28, 10, 5, 0, "AGM62", 0, 0, 49, 0, 86240, 24000, 1, 1250},
    {0x8a, 8, 8, 0, "B57", 0, 0, 73, 0, 0, 180000, 1, 650},
    {0x00, 8, 0, 0, "FUEL", 0, 0, 98, 0, 0, 0, 1, 2500},
    {0x00, 8, 0, 0, "AGMLNK", 0, 0, 24, 0, 0, 0, 1, 300},
    {0x40, 8, 5, 0, "FLIR", 0, 0, 24, 0, 0, 0, 1, 350},
    {0x1a, 9, 8, 0, "BLU107", 100, 100, 24, 29568, 49280, 18000, 1, 493},
    {0x03, 8, 3, 0, "M61A", 0, 0, 0, 0, 0, 0, 578, 0},
    {0x1a, 5, 0, 0, "SCUD", 0, 6000, 0, 14784, 14784, 60000, 1, 0},
    {0x29, 3, 2, 0, "SA2", 0, 800, 0, 19712, 36960, 10800, 1, 350},
    {0x00, 8, 0, 0, "xxxx", 0, 0, 0, 0, 0, 0, 1, 0},
    {0x00, 8, 0, 0, "xxxx", 0, 0, 0, 0, 0, 0, 1, 0},
    {0x00, 8, 0, 0, "xxxx", 0, 0, 0, 0, 0, 0, 1, 0},
};

// Weapons launched at the player's main model. A null entry is a free slot and gaps can occur
// anywhere, so readers skip nulls instead of stopping at them.
Model* gTrackedWeapons[kTrackedWeaponSlots];

namespace {

// Instances of the gun model handed out so far in this flight.
int32_t gGunModelsUsed = 0;

// Stations in pairs that add up to 9, from the outermost inwards. SelectNext relies on this
// pairing when it swaps the two members of a pair.
constexpr int32_t kSearchOrder[kRackStations] = {9, 0, 8, 1, 7, 2, 6, 3, 5, 4};
// Added along the owner's forward axis to the owner's own velocity when a round is fired.
constexpr int32_t kMuzzleSpeed = 20488;
// Taken from the vertical velocity once per step, for stores and gun rounds alike.
constexpr int32_t kGravity = 9;
// Compared with the azimuth and the elevation error separately; exceeding it in either one loses
// the target.
constexpr int32_t kLoseTargetAngle = 9100;

// Accepts null, so callers can pass empty model slots of a station.
void Hide(Model* m) {
  if (m) m->flags |= kModelInactive;
}
void Show(Model* m) {
  if (m) m->flags &= uint16_t(~kModelInactive);
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Turns a vector from the owner's or weapon's axes into world axes. A zero vector is the same in
// both and skips the rotation.
Vector3 ToWorld(const Vector3& body, const Angles3& angles) {
  if (body.x == 0 && body.y == 0 && body.z == 0) return body;
  Vector3 out;
  InverseRotateVectorScaled(&out, body, angles);
  return out;
}

// Integer square root of the 64-bit sum of squares, found bit by bit and rounded down. For (3, 4,
// 0) the sum is 25 and bit starts at 16: n becomes 9 and r 16, then bit 4 only halves r to 8, then
// bit 1 fits and r ends as 5.
int32_t Magnitude(const Vector3& v) {
  const int64_t sq = int64_t(v.x) * v.x + int64_t(v.y) * v.y + int64_t(v.z) * v.z;
  int64_t r = 0;
  int64_t bit = int64_t(1) << 62;
  int64_t n = sq;
  while (bit > n) bit >>= 2;
  while (bit != 0) {
    if (n >= r + bit) {
      n -= r + bit;
      r = (r >> 1) + bit;
    } else {
      r >>= 1;
    }
    bit >>= 2;
  }
  return int32_t(r);
}

// The side (damage source class) of a unit's model: 3 the player, 2 friendly, 1 enemy.
int32_t SideOfModel(const Model* m) {
  // The player is tested before the friendly flag, so a player's unit that carries that flag still
  // yields 3. A null or unitless model counts as enemy.
  if (gPlayerAircraft && m && gPlayerAircraft->mainModel == m) return 3;
  if (m && m->unit && (m->unit->flags & kUnitFriendly)) return 2;
  return 1;
}

// Counts afresh from the stations, so it has to run after every change of a station count or of
// selectedType.
void RecomputeCounts(WeaponRack* r) {
  r->heatMissiles = 0;
  r->radarMissiles = 0;
  r->selectedCount = 0;
  const int32_t selected = SelectedStoreType(r);
  for (const RackStation& st : r->stations) {
    if (st.storeIndex == kStoreHeatMissile) r->heatMissiles = int16_t(r->heatMissiles + st.count);
    if (st.storeIndex == kStoreRadarMissile) r->radarMissiles = int16_t(r->radarMissiles + st.count);
    if (selected >= 0 && st.storeIndex == selected && st.storeIndex != kStoreGun) {
      r->selectedCount = int16_t(r->selectedCount + st.count);
    }
  }
  // The gun's figure is its ammunition, not its station count, capped at 32767 because the field
  // has 16 bits.
  if (selected == kStoreGun) r->selectedCount = int16_t(r->ammunition > 32767 ? 32767 : r->ammunition);
}

// Rebuilds the sums from nothing. The weight of a fuel tank goes to externalFuel and not to
// storesWeight, so the two can be added without counting a tank twice.
void RecomputeTotals(WeaponRack* r) {
  r->dragTotal = 0;
  r->storesWeight = 0;
  r->externalFuel = 0;
  for (const RackStation& st : r->stations) {
    if (st.storeIndex == kStoreGun || st.count <= 0) continue;
    const StoreType& t = gStoreTypes[st.storeIndex];
    r->dragTotal += t.drag * st.count;
    if (st.storeIndex == kStoreFuelTank) {
      r->externalFuel += t.weight * st.count;
    } else {
      r->storesWeight += t.weight * st.count;
    }
  }
}

// A station has two model slots, so a larger row count is cut to 2. Row 0 is the empty station;
// the gun counts as one item whatever its ammunition.
int32_t StationCapacity(int32_t index) {
  if (index == kStoreGun || index == 0) return index == kStoreGun ? 1 : 0;
  return gStoreTypes[index].count > 2 ? 2 : gStoreTypes[index].count;
}

// Refills counts from the table and hides the models of both slots, including those that were
// released. Totals and selected counts are stale afterwards until the caller recomputes them.
void FillStations(WeaponRack* r) {
  for (RackStation& st : r->stations) {
    st.count = int16_t(StationCapacity(st.storeIndex));
    for (Model* m : st.models) Hide(m);
  }
  r->ammunition = r->unlimited ? kUnlimitedAmmunition : gStoreTypes[kStoreGun].count;
}

// RecomputeCounts comes last because it reads the selectedType set here. Callers that want another
// weapon mode must set it after this call, which writes the mode of the row.
void SetSelection(WeaponRack* r, int32_t station, uint8_t extraFlags) {
  const RackStation& st = r->stations[station];
  const StoreType& t = gStoreTypes[st.storeIndex];
  r->selectedStation = int16_t(station);
  r->selectedType = &t;
  r->selectionFlags = uint8_t(t.flags | extraFlags);
  r->weaponMode = t.mode;
  RecomputeCounts(r);
}

// The station count of a gun does not fall as it fires, so ammunition decides for it.
bool StationUsable(const WeaponRack* r, int32_t station) {
  const RackStation& st = r->stations[station];
  if (st.storeIndex == kStoreGun) return r->ammunition > 0;
  return st.count > 0;
}

// Picks the lowest store index at or above the wanted one among usable stations matching the mask.
// If such a store is already selected, the search starts one higher; otherwise it returns to the
// remembered one. With 4 selected and matching stations holding 4, 6 and 12, wanted is 5 and 6 is
// chosen.
void SelectNext(WeaponRack* r, uint8_t mask) {
  int16_t* current = mask == kStoreAirToAir ? &r->airStoreIndex : &r->groundStoreIndex;
  const int32_t wanted = *current + ((r->selectionFlags & mask) ? 1 : 0);
  // With two or fewer left of the selected store, each of the first four pairs is tried in
  // reverse: k 0 looks at station 0 and k 1 at station 9. The last pair keeps its order.
  const bool outerFirst = r->selectedCount > 2;
  int32_t best = -1;
  for (int32_t k = 0; k < kRackStations; ++k) {
    int32_t s = kSearchOrder[k];
    // Which station of a pair is tried first.
    if (!outerFirst && k < 8) s = kSearchOrder[k ^ 1];
    const RackStation& st = r->stations[s];
    if (!(gStoreTypes[st.storeIndex].flags & mask) || !StationUsable(r, s)) continue;
    if (st.storeIndex < wanted) continue;
    // The strict comparison keeps the first station tried when several hold the same store, which
    // is what makes the search order count.
    if (best < 0 || st.storeIndex < r->stations[best].storeIndex) best = s;
  }
  // Past the last store the remembered index returns to 0, so the cycle passes through "nothing
  // selected" and the next call starts from the lowest store.
  if (best < 0) {
    *current = 0;
    DeselectWeapons(r);
    return;
  }
  *current = r->stations[best].storeIndex;
  SetSelection(r, best, mask == kStoreAirToGround ? kStoreAirToGround : 0);
}

// Far beyond the terrain's edge and the highest any aircraft flies, and small enough that a
// quarter step from inside cannot overflow.
constexpr int32_t kWeaponWorldLimit = 1 << 30;

// Applied to position and velocity alike. With both inside the limit, a quarter step reaches at
// most 1073741824 + 268435456 = 1342177280, which still fits in 32 bits.
bool OutsideTheWorld(const Vector3& v) {
  return v.x > kWeaponWorldLimit || v.x < -kWeaponWorldLimit || v.y > kWeaponWorldLimit ||
         v.y < -kWeaponWorldLimit || v.z > kWeaponWorldLimit || v.z < -kWeaponWorldLimit;
}

// The trail and the tracking list are cleared through w->model, so both calls precede the wipe.
// The wipe also clears inFlight, which frees the slot. The model still belongs to its station and
// ResetWeaponRack can use it again.
void FreeSlot(ActiveWeapon* w) {
  StartMissileTrail(w->model, 0, 0);
  TrackWeaponRemove(w->model);
  Hide(w->model);
  *w = ActiveWeapon{};
}

// The end of a weapon: the hit (or the end of its flight where it is).
void FinishWeapon(WeaponRack* r, ActiveWeapon* w, Model* hit, const Vector3& point) {
  StartMissileTrail(w->model, 0, 0);
  // The view is released before FreeSlot forgets the model. Only a weapon that was being followed
  // passes the padlock on to what it hit.
  if (w->model && gFollowedObject == w->model) {
    gFollowedObject = nullptr;
    if (hit && hit->modelClass == 7) gPadlockTarget = hit;
  }
  // Jettisoned stores have no flags and stores released with kNoTarget lose this one, so both end
  // without explosion or damage.
  if (w->flags & kStoreExplodes) {
    if (w->flags & kStoreNuclear) {
      LargeExplosion(r->owner, hit, point, w->blast);
    } else {
      // The bomblet dispenser cuts craters as large as its blast.
      const int32_t blast = w->storeClass == 9 ? -w->blast : w->blast;
      ApplyWeaponImpact(hit, point, blast, r->side);
    }
  }
  // Has to stay last: the flags, class and blast read above are wiped here.
  FreeSlot(w);
}

// Tells whether the seeker has its target in this step. A false answer only skips Steer: the
// target is kept and the last steering commands go on acting. Targets without unit flags, such as
// a fixed point, are always seen.
bool TargetSeen(const ActiveWeapon* w) {
  if (!w->targetFlags) return true;
  const uint16_t f = *w->targetFlags;
  // Alternates in blocks of eight steps: false in steps 0 to 7, true in 8 to 15. Flares and chaff
  // therefore hide a target only half of the time.
  const bool blindStep = (gSimStep & 8) != 0;
  switch (w->storeClass) {
    // Needs a running engine or afterburner at all times, besides being blinded by flares.
    case 2:
      return (f & (kUnitEnginesRunning | kUnitAfterburner)) && !(blindStep && (f & kUnitFlareReleased));
    case 3:
      return !(blindStep && (f & kUnitChaffReleased));
    // Follows only a radar that is emitting; once it is switched off, the weapon flies on with its
    // last commands.
    case 4:
      return (f & kUnitRadarEmitting) != 0;
    default:
      return true;
  }
}

// The weapon flies on unguided with neutral commands. An air-to-air weapon past its launch delay
// is reported finished instead, and UpdateWeapon then ends it where it is.
void LoseTarget(ActiveWeapon* w, bool* finished) {
  w->targetPoint = nullptr;
  w->targetFlags = nullptr;
  TrackWeaponRemove(w->model);
  w->azimuthCommand = 0;
  w->elevationCommand = 0;
  if ((w->flags & kStoreAirToAir) && w->launchCountdown == 0) *finished = true;
}

// Sets the commands from two parts: how far the target lies off the weapon's attitude, and how far
// the line of sight has turned since the last step. The caller must make sure that targetPoint is
// not null.
void Steer(ActiveWeapon* w, bool* finished) {
  const Vector3& pos = w->model->position;
  const Vector3& t = *w->targetPoint;
  // Only the direction matters here, so the differences are reduced to units of 1024: 5000 becomes
  // 4. Closer than that, an axis gives 0 or -1.
  const int32_t dx = (t.x - pos.x) >> 10, dy = (t.y - pos.y) >> 10, dz = (t.z - pos.z) >> 10;
  const int32_t a = FixedAtan2(dx, dz);
  const int32_t horizontal = Magnitude(Vector3{dx, 0, dz});
  const int32_t e = FixedAtan2(dy, horizontal);
  const bool missile = (w->flags & kStoreMissile) != 0;
  const int32_t offA = AngleDelta(a, w->angles.heading);
  const int32_t offE = AngleDelta(e, w->angles.pitch);
  const int32_t changeA = AngleDelta(a, w->lastAzimuth);
  const int32_t changeE = AngleDelta(e, w->lastElevation);
  // Stored before the loss test and read in the next step. ReleaseStoreAt fills both in at launch,
  // so that the first change is not measured from zero.
  w->lastAzimuth = a;
  w->lastElevation = e;
  if (std::abs(offA) > kLoseTargetAngle || std::abs(offE) > kLoseTargetAngle) {
    LoseTarget(w, finished);
    return;
  }
  // 9 is full deflection. A missile that is off by 455 while the sight line moved by 2 gets 455 /
  // 91 + 2 = 7; other weapons divide by 18 and react more strongly to the same error.
  w->azimuthCommand = Clamp(offA / (missile ? 91 : 18) + changeA, -9, 9);
  int32_t el;
  if (w->flags & kStoreAirToAir) {
    el = offE / 18 + changeE;
  } else if (missile) {
    // Surface missiles use a constant 9 in place of the sight line's change, so even dead on
    // target they pull up with half of the full 18.
    el = offE / 18 + 9;
  } else {
    el = offE / 91 + changeE;
  }
  w->elevationCommand = Clamp(el, -18, 18);
}

void UpdateWeapon(WeaponRack* r, ActiveWeapon* w) {
  bool finished = false;
  // A slot without a model cannot fly; wiping it also clears inFlight, so UpdateRack stops
  // visiting it.
  if (!w->model) {
    *w = ActiveWeapon{};
    return;
  }
  // 1-2. Seeker and steering.
  if (w->targetPoint) {
    const bool seen = TargetSeen(w);
    // Must come before Steer, which may lose the target and set targetFlags to null. The unit is
    // marked even in steps where the seeker is blind.
    if (w->targetFlags) *w->targetFlags |= kUnitTrackedByWeapon;
    if (seen) Steer(w, &finished);
  }
  // Ends with no hit model, but a store that explodes still does so at its present position.
  if (finished) {
    FinishWeapon(r, w, nullptr, w->model->position);
    return;
  }
  // 3. Gravity, motor.
  w->velocity.y -= kGravity;
  // The burn time starts to run only when the launch delay is over; reaching zero stops the trail
  // and, below, the thrust.
  if (w->launchCountdown == 0) {
    if (w->burnCountdown > 0 && --w->burnCountdown == 0) StartMissileTrail(w->model, 0, 0);
  } else {
    // While the delay runs, this class loses 1/32 of its speed per axis and step: 3200 becomes
    // 3100.
    if (w->storeClass == 9) {
      w->velocity.x -= w->velocity.x / 32;
      w->velocity.y -= w->velocity.y / 32;
      w->velocity.z -= w->velocity.z / 32;
    }
    // The step in which the motor lights. Stores without thrust pass it with no trail and no
    // sound.
    if (--w->launchCountdown == 0 && w->thrust > 0) {
      Show(w->model);
      StartMissileTrail(w->model, 0, 1);
      if (r->side == 3) PlaySoundEffect(24);
    }
  }
  // 4. Steering and motor forces.
  const int32_t speed = Magnitude(w->velocity) / 256;
  int64_t k;
  // Steering force grows with speed and vanishes when the weapon is too slow. The turn factor
  // applies in full at speed 19 for fixed-point stores, 31 for class 10 and 118 for the rest.
  if (w->flags & kStoreFixedPoint) {
    k = speed < 3 ? 0 : int64_t(w->turnFactor) * speed / 19;
  } else if (w->storeClass == 10) {
    k = int64_t(w->turnFactor) * speed / 31;
  } else {
    k = speed < 19 ? 0 : int64_t(w->turnFactor) * speed / 118;
  }
  // Commands are fractions of full deflection, so 9 sideways or 18 vertically yields the whole of
  // k.
  const int64_t side = w->azimuthCommand * k / 9;
  const int64_t vertical = w->elevationCommand * k / 18;
  const bool burning = w->launchCountdown == 0 && w->burnCountdown > 0;
  // Turning costs thrust, half of the sum of both steering forces. Thrust 24000 with side 2000 and
  // vertical -1000 leaves 24000 - 1500 = 22500 forward.
  const int64_t forward = burning ? w->thrust - (std::llabs(side) + std::llabs(vertical)) / 2 : 0;
  if (side != 0 || vertical != 0 || forward != 0) {
    // Body axes: x to the right of the flight path, y up, z forward (1/256 units).
    const Vector3 body{int32_t(Clamp(int32_t(side), -0x3fffffff, 0x3fffffff)),
                       int32_t(Clamp(int32_t(vertical), -0x3fffffff, 0x3fffffff)),
                       int32_t(Clamp(int32_t(forward), -0x3fffffff, 0x3fffffff))};
    // The spin of the store (its roll) is for show: forces act in the flight path's axes.
    const Vector3 world = ToWorld(body, Angles3{0, w->angles.pitch, w->angles.heading});
    // Forces are in 1/256 units: 22500 straight along an axis adds 87 to the velocity.
    w->velocity.x += world.x / 256;
    w->velocity.y += world.y / 256;
    w->velocity.z += world.z / 256;
  }
  // 5. Drag.
  if (w->turnFactor != 0) {
    // Drag works on each world axis by itself, not along the flight path. Stores with a zero turn
    // factor skip it.
    int32_t* axes[3] = {&w->velocity.x, &w->velocity.y, &w->velocity.z};
    for (int32_t* v : axes) {
      // Beyond 5063 an extra 1/256 of the excess over 1012 is taken. From 6132 this removes 5120
      // >> 8 = 20, and the general 1/2048 then takes 2 more, leaving 6110.
      if (*v > 5063) *v -= (*v - 1012) >> 8;
      if (*v < -5063) *v += (-*v - 1012) >> 8;
      *v -= *v / 2048;
    }
  }
  // Additional braking of 1/256 per axis, outside the block above so that it also works with a
  // zero turn factor.
  if (w->storeClass == 7) {
    w->velocity.x -= w->velocity.x / 256;
    w->velocity.y -= w->velocity.y / 256;
    w->velocity.z -= w->velocity.z / 256;
  }
  // 6. Attitude follows the flight path.
  w->angles.roll = AngleAdd(w->angles.roll, 182);
  Angles3 path{};
  AnglesFromVector(&path, w->velocity);
  // Closes a sixteenth of the gap per step, so a gap of 160 turns by 10 and one below 16 stays.
  // Steer measures its errors against this lagging attitude, not against the velocity.
  w->angles.heading = AngleAdd(w->angles.heading, AngleDelta(path.heading, w->angles.heading) / 16);
  w->angles.pitch = AngleAdd(w->angles.pitch, AngleDelta(path.pitch, w->angles.pitch) / 16);
  // 7. Four quarter steps, each tested against objects and the terrain. A store that has left
  // the world (a missile climbing away with nothing left to steer for) ends where it is, before
  // its position can run past what a coordinate holds.
  Vector3 p = w->model->position;
  // Testing only the end of a full step would let a fast weapon jump over thin objects or ridges.
  for (int32_t q = 0; q < 4; ++q) {
    if (OutsideTheWorld(p) || OutsideTheWorld(w->velocity)) {
      // Leaves through FreeSlot and not FinishWeapon, so there is no explosion. The view is
      // released first because the slot then forgets the model.
      if (gFollowedObject == w->model) gFollowedObject = nullptr;
      FreeSlot(w);
      return;
    }
    // Each quarter is truncated: a velocity of 7 moves 1 per quarter and 4 in the whole step.
    p.x += w->velocity.x / 4;
    p.y += w->velocity.y / 4;
    p.z += w->velocity.z / 4;
    if (DoesPointHitObjectsOrTerrain(p, r->owner)) {
      SetModelPosition(w->model, p);
      // The model hit comes from the test just made, so no other height query may slip in between.
      FinishWeapon(r, w, gHeightQueryModel, p);
      return;
    }
  }
  SetModelPosition(w->model, p);
  SetModelOrientation(w->model, &w->angles);
  // Filing follows the move, so that the grid holds the model at its new place.
  RefileModelInScene(w->model);
}

// Null unless the gun model has room for positions and velocities of all rounds. UpdateGunRounds
// does nothing in that case.
ModelVertex* GunVertices(WeaponRack* r) {
  if (!r->gunModel || !r->gunModel->vertexSet || !r->gunModel->vertexSet->vertices) return nullptr;
  if (ModelVertexRoom(r->gunModel) < 2 * kGunRounds) return nullptr;
  return r->gunModel->vertexSet->vertices;
}

// Round positions (world units) are kept in the gun model's vertices 0..31, their velocities in
// 32..63; the live ones are marked in the rack's flags word of the gun.
void UpdateGunRounds(WeaponRack* r) {
  ModelVertex* v = GunVertices(r);
  if (!v) return;
  bool alive = false;
  for (int32_t i = 0; i < kGunRounds; ++i) {
    if (!(r->roundsAlive & (1u << i))) continue;
    ModelVertex& pos = v[i];
    ModelVertex& vel = v[kGunRounds + i];
    pos.x += vel.x;
    pos.y += vel.y;
    pos.z += vel.z;
    vel.y -= kGravity;
    // Staggers the test points by slot so that they fall at different depths behind the rounds.
    // Slot 6 gives back = 2, and with vel.x 800 the point lies 200 behind the round.
    const int32_t back = i & 3;
    const Vector3 test{pos.x - vel.x * back / 8, pos.y - vel.y * back / 8, pos.z - vel.z * back / 8};
    if (DoesPointHitObjectsOrTerrain(test, r->owner)) {
      r->roundsAlive &= ~(1u << i);
      pos.y = 0;  // no round: the tracers skip it
      // GunRoundImpact reads the height query results of the test above, so it must directly
      // follow it.
      GunRoundImpact(r, test);
    } else {
      alive = true;
    }
  }
  // The ring advances one slot per call, firing or not. A round that hits nothing is therefore
  // replaced or dropped 32 calls after it was fired.
  const int32_t slot = r->gunSlot;
  r->gunSlot = (r->gunSlot + 1) % kGunRounds;
  const Angles3 angles = r->ownerAngles ? *r->ownerAngles : Angles3{};
  const Vector3 ownerVelocity = r->ownerVelocity ? *r->ownerVelocity : Vector3{};
  Vector3 offset = r->gunOffset;
  // Odd slots mirror the muzzle, so shots alternate between the two sides: an offset of 40 fires
  // from 40, then from -40.
  if (slot & 1) offset.x = -offset.x;
  const Vector3 muzzle = ToWorld(offset, angles);
  const Vector3 origin = r->owner ? r->owner->position : Vector3{};
  const Vector3 at{origin.x + muzzle.x, origin.y + muzzle.y, origin.z + muzzle.z};
  SetModelPosition(r->gunModel, at);
  v[slot] = ModelVertex{at.x, at.y, at.z};
  if ((r->rackFlags & kRackGunFiring) && r->ammunition > 0) {
    const Vector3 shot = ToWorld(Vector3{0, 0, kMuzzleSpeed}, angles);
    // The step's random numbers scatter each axis by 0 to 63, and the owner's motion is added so
    // that rounds leave relative to the aircraft.
    v[kGunRounds + slot] = ModelVertex{shot.x + (gStepRandom2 & 63) + ownerVelocity.x,
                                       shot.y + (gStepRandom1 & 63) + ownerVelocity.y,
                                       shot.z + ((gStepRandom1 | gStepRandom2) & 63) + ownerVelocity.z};
    r->roundsAlive |= 1u << slot;
    alive = true;
    // Each step of fire costs three, and a remainder of one or two becomes 0 instead of going
    // negative.
    if (!r->unlimited) r->ammunition = r->ammunition > 3 ? r->ammunition - 3 : 0;
  } else {
    // Without a shot the slot still loses its previous round, since its position has already been
    // overwritten with the muzzle.
    r->roundsAlive &= ~(1u << slot);
    v[slot].y = 0;
  }
  // This flag keeps UpdateRack calling here after the trigger is released, until the last round is
  // gone. Only then is the gun model hidden.
  if (alive) {
    r->rackFlags |= kRackRoundsAlive;
  } else {
    r->rackFlags &= uint8_t(~kRackRoundsAlive);
    if (!(r->rackFlags & kRackGunFiring)) Hide(r->gunModel);
  }
}

// Besides the answer, it leaves the ground height and surface in the query globals; LargeExplosion
// goes on to use both.
bool OnWater(const Vector3& point) {
  ResetHeightQuery();
  GetGroundHeightWithObjects(point, nullptr);
  return gHeightQuerySurface == 2;
}

}  // namespace

// Belongs before any BuildWeaponRack of a flight: it loads the store models and starts handing out
// gun models from the first again.
int32_t LoadStoresObjects() {
  ClearTrackedWeapons();
  gGunModelsUsed = 0;
  return LoadObjectDatabase("STORES") ? 1 : 0;
}

// Each letter fills one station, 'A' being row 0 and empty, 'U' row 20, the gun. On a missing
// model it returns 0 and built stays 0, so UpdateRack ignores the rack. The velocity and angles
// are kept as pointers and must outlive the rack, while the gun offset is copied.
int32_t BuildWeaponRack(WeaponRack* rack, const char* letters, Model* owner, const Vector3& gunOffset,
                        const Vector3& ownerVelocity, const Angles3& ownerAngles) {
  *rack = WeaponRack{};
  rack->owner = owner;
  rack->ownerVelocity = &ownerVelocity;
  rack->ownerAngles = &ownerAngles;
  rack->gunOffset = gunOffset;
  rack->selectedStation = kNoStation;
  bool ended = letters == nullptr;
  for (int32_t i = 0; i < kRackStations; ++i) {
    RackStation& st = rack->stations[i];
    // After the end of a short string the remaining stations are empty; reading stops at the
    // terminator.
    const char c = ended ? 'A' : letters[i];
    if (c == 0) ended = true;
    int32_t index = c >= 'A' && c <= 'Z' ? c - 'A' : 0;
    // Both heat seeker letters share one store type, so counting and selection treat them alike.
    // The letter itself still gives two missiles below.
    if (index == kStorePairedHeat) index = kStoreHeatMissile;
    st.storeIndex = uint8_t(index);
    st.storeFlags = gStoreTypes[index].flags;
    st.count = int16_t(c == 'C' ? 2 : StationCapacity(index));
    if (index == kStoreGun) {
      // Every gun takes an instance of its own, because its rounds are stored in that model and
      // cannot be shared.
      Model* gun = FindNthModel("M61A", gGunModelsUsed);
      if (!gun) return 0;
      ++gGunModelsUsed;
      // The 32 rounds and their velocities live in the gun model's vertices.
      if (!GiveModelPrivateVertices(gun) || ModelVertexRoom(gun) < 2 * kGunRounds) return 0;
      Hide(gun);
      SetTracerEffect(gun, 1);
      rack->gunModel = gun;
      rack->ammunition = gStoreTypes[kStoreGun].count;
      continue;
    }
    if (st.count == 0) continue;
    Model* source = FindModel(gStoreTypes[index].name);
    if (!source) return 0;
    for (int32_t k = 0; k < st.count; ++k) {
      // Each carried store is a separate clone, since it has to fly on its own after release.
      Model* copy = CloneModel(source);
      if (!copy) return 0;
      Hide(copy);
      SetModelOrientation(copy, &ownerAngles);
      st.models[k] = copy;
    }
  }
  // Attach points: the owner's polygon group 90 has one vertex per station, station 5 excepted.
  if (owner && owner->vertexSet && owner->vertexSet->fileVertices) {
    uint16_t indices[kRackStations];
    const int32_t n = ListGroupVertices(indices, kRackStations, owner, 90);
    for (int32_t j = 0; j < n && j < kRackStations - 1; ++j) {
      // Steps over the excepted station: vertex 4 belongs to station 4, vertex 5 to station 6 and
      // vertex 8 to station 9.
      const int32_t s = j < kNoStation ? j : j + 1;
      if (indices[j] >= owner->vertexSet->fileCount) continue;
      const ModelVertex& mv = owner->vertexSet->fileVertices[indices[j]];
      RackStation& st = rack->stations[s];
      Vector3 a{mv.x, mv.y, mv.z};
      if (s >= 1 && s <= 8) a.y -= 60;
      st.attach[0] = a;
      st.attach[1] = a;
      // The second store of a pair sits 120 to the side, towards negative x on stations up to 4
      // and positive x on the others.
      if (st.count == 2) st.attach[1].x += s <= 4 ? -120 : 120;
    }
  }
  RecomputeTotals(rack);
  RecomputeCounts(rack);
  // Set last, so that a rack which failed halfway is never updated.
  rack->built = 1;
  return 1;
}

// Restores the load as built without cloning again: weapons in flight are freed, stations refilled
// and models hidden. The chosen station and type are left as they are.
void ResetWeaponRack(WeaponRack* rack) {
  for (ActiveWeapon& w : rack->weapons) {
    if (w.inFlight) FreeSlot(&w);
  }
  rack->rackFlags &= uint8_t(~kRackWeaponsInFlight);
  for (RackStation& st : rack->stations) {
    for (Model* m : st.models) {
      StartMissileTrail(m, 0, 0);
      TrackWeaponRemove(m);
    }
  }
  FillStations(rack);
  // A 'C' station holds two heat seekers although its row says one.
  for (RackStation& st : rack->stations) {
    // The second clone is the only remaining sign of the letter, as both heat seeker letters were
    // stored under the same index.
    if (st.storeIndex == kStoreHeatMissile && st.models[1]) st.count = 2;
  }
  RecomputeTotals(rack);
  RecomputeCounts(rack);
}

void SelectNextAirStore(WeaponRack* rack) { SelectNext(rack, kStoreAirToAir); }

void SelectNextGroundStore(WeaponRack* rack) {
  // Leaving the sensor pod goes back to the store chosen before it.
  if (rack->selectedType == &gStoreTypes[kStoreSensorPodIndex] && rack->groundStoreIndex != kStoreSensorPodIndex) {
    // If the earlier store has been used up, the selection falls through to the ordinary cycle.
    const int32_t before = rack->groundStoreIndex;
    if (SelectStoreType(rack, before)) return;
  }
  SelectNext(rack, kStoreAirToGround);
}

// Selects the first usable station with the store, from the outside in. An invalid index, row 0 or
// a store that is used up returns false and changes nothing.
bool SelectStoreType(WeaponRack* rack, int32_t storeIndex) {
  if (storeIndex < 0 || storeIndex >= kStoreTypeCount) return false;
  for (int32_t s : kSearchOrder) {
    const RackStation& st = rack->stations[s];
    if (st.storeIndex != storeIndex || storeIndex == 0 || !StationUsable(rack, s)) continue;
    const uint8_t flags = gStoreTypes[storeIndex].flags;
    if (flags & kStoreAirToAir) rack->airStoreIndex = int16_t(storeIndex);
    // The gun is not remembered as a ground store, so choosing it does not disturb the ground
    // cycle.
    if ((flags & kStoreAirToGround) && storeIndex != kStoreGun) rack->groundStoreIndex = int16_t(storeIndex);
    SetSelection(rack, s, (flags & kStoreAirToGround) && !(flags & kStoreAirToAir) ? kStoreAirToGround : 0);
    return true;
  }
  return false;
}

// Goes from TV missile to glide bomb to sensor pod and round again. The current store is the last
// one tried; if none of the three is available, the selection stays.
void CycleTvStore(WeaponRack* rack) {
  const int32_t current = SelectedStoreType(rack);
  static constexpr int32_t kAfterTv[3] = {kStoreTvGlideBomb, kStoreSensorPodIndex, kStoreTvMissile};
  static constexpr int32_t kAfterPod[3] = {kStoreTvMissile, kStoreTvGlideBomb, kStoreSensorPodIndex};
  static constexpr int32_t kOther[3] = {kStoreSensorPodIndex, kStoreTvMissile, kStoreTvGlideBomb};
  const int32_t* order = current == kStoreTvMissile ? kAfterTv
                         : current == kStoreSensorPodIndex ? kAfterPod
                                                            : kOther;
  for (int32_t k = 0; k < 3; ++k) {
    if (SelectStoreType(rack, order[k])) return;
  }
}

void SelectNextStation(WeaponRack* rack) {
  // Each string lists the stations to try, with the current one last, so a lone store is selected
  // again. From station 1 with only 7 and 1 loaded, 4 and 2 are passed over and 7 is taken.
  const char* order = rack->selectedStation == 1   ? "42781"
                      : rack->selectedStation == 2 ? "18472"
                      : rack->selectedStation == 4 ? "27184"
                      : rack->selectedStation == 7 ? "18427"
                                                   : "42718";
  for (const char* c = order; *c; ++c) {
    const int32_t s = *c - '0';
    if (rack->stations[s].count > 0 && rack->stations[s].storeIndex != kStoreGun) {
      SetSelection(rack, s, 0);
      // Has to follow SetSelection, which writes the store's own mode. ReleaseStoreAt then drops
      // the store inert.
      rack->weaponMode = kWeaponModeJettison;
      return;
    }
  }
  DeselectWeapons(rack);
}

void ToggleLaserMode(WeaponRack* rack) {
  if (rack->weaponMode == kWeaponModeBombs) {
    rack->weaponMode = kWeaponModeLaserGuided;
  } else if (rack->weaponMode == kWeaponModeLaserGuided) {
    rack->weaponMode = kWeaponModeBombs;
  }
}

// The remembered air and ground store indices survive, so a later SelectNext can return to them.
void DeselectWeapons(WeaponRack* rack) {
  rack->selectionFlags = 0;
  rack->weaponMode = kWeaponModeNone;
  rack->selectedStation = kNoStation;
  rack->selectedType = nullptr;
  rack->selectedCount = 0;
}

Model* ReleaseStore(WeaponRack* rack, Model* target, const Vector3& point) {
  return ReleaseStoreAt(rack, target, &point);
}

// Moves one store from the selected station into a free weapon slot. It returns null and changes
// nothing when no station is chosen, the station holds the gun or is empty, or all slots are in
// use.
Model* ReleaseStoreAt(WeaponRack* rack, Model* target, const Vector3* point) {
  const int32_t s = rack->selectedStation;
  if (s < 0 || s >= kRackStations || s == kNoStation) return nullptr;
  RackStation& st = rack->stations[s];
  if (st.count < 1 || st.count > 2 || st.storeIndex == kStoreGun) return nullptr;
  // The last model goes first: with two aboard models[1] leaves, then models[0].
  const int32_t which = st.count - 1;
  Model* model = st.models[which];
  if (!model) return nullptr;
  ActiveWeapon* w = nullptr;
  for (ActiveWeapon& slot : rack->weapons) {
    if (!slot.inFlight) {
      w = &slot;
      break;
    }
  }
  if (!w) return nullptr;
  const Angles3 angles = rack->ownerAngles ? *rack->ownerAngles : Angles3{};
  const Vector3 attach = ToWorld(st.attach[which], angles);
  const Vector3 origin = rack->owner ? rack->owner->position : Vector3{};
  const Vector3 at{origin.x + attach.x, origin.y + attach.y, origin.z + attach.z};

  const StoreType& t = gStoreTypes[st.storeIndex];
  *w = ActiveWeapon{};
  w->inFlight = true;
  w->model = model;
  // A jettisoned store gets no flags, thrust or turn factor, so it only falls.
  if (rack->weaponMode == kWeaponModeJettison) {
    w->flags = 0;
    w->storeClass = 8;
  } else {
    w->flags = t.flags;
    w->storeClass = t.storeClass;
    w->launchCountdown = t.launchDelay;
    w->burnCountdown = t.burnTime;
    w->thrust = t.thrust;
    w->turnFactor = t.turnFactor;
    w->blast = t.blast;
  }
  // kNoTarget is a marker, not a model, so it is turned into null before anything reads through
  // the pointer.
  if (target == kNoTarget) {
    w->flags &= uint8_t(~kStoreExplodes);
    w->launchCountdown = 0;
    target = nullptr;
  } else if (w->flags & kStoreFixedPoint) {
    if (point) {
      // The target pointer refers into this very slot, so a slot must not be copied or moved while
      // in flight.
      w->fixedPoint = *point;
      w->targetPoint = &w->fixedPoint;
    }
  } else if (w->flags & kStoreMissile) {
    // A moving target is followed by its position; a bare point is kept in the slot, so the
    // weapon never refers to its caller's storage.
    if (target) {
      // Points at the live position, so the model has to remain valid until the weapon ends or
      // loses it.
      w->targetPoint = &target->position;
      if (target->unit) w->targetFlags = &target->unit->flags;
    } else if (point) {
      w->fixedPoint = *point;
      w->targetPoint = &w->fixedPoint;
    }
  }
  w->angles = angles;
  w->velocity = rack->ownerVelocity ? *rack->ownerVelocity : Vector3{};
  if (w->targetPoint) {
    Angles3 aim{};
    AnglesFromVector(&aim, Vector3{(w->targetPoint->x - at.x) >> 10, (w->targetPoint->y - at.y) >> 10,
                                   (w->targetPoint->z - at.z) >> 10});
    w->lastAzimuth = aim.heading;
    w->lastElevation = aim.pitch;
  }
  Show(model);
  // The weapon views ride on the player's last launched weapon until it hits or is lost.
  if (rack->side == 3) gFollowedObject = model;
  if (target && gPlayerAircraft && target == gPlayerAircraft->mainModel && w->targetPoint) TrackWeaponAdd(model);
  SetModelPosition(model, at);
  SetModelOrientation(model, &w->angles);
  RefileModelInScene(model);
  // The trail starts where the store is released, not where the last drawn frame left the store
  // model on its station: drawing never changes what the simulation does.
  if (w->launchCountdown == 0 && w->thrust > 0) StartMissileTrail(model, 0, 1);

  // Takes off exactly what RecomputeTotals would no longer count for this one store.
  if (st.storeIndex == kStoreFuelTank) {
    rack->externalFuel -= t.weight;
  } else {
    rack->storesWeight -= t.weight;
  }
  rack->dragTotal -= t.drag;
  st.count = int16_t(st.count - 1);
  rack->rackFlags |= kRackWeaponsInFlight;
  // With the flags cleared, the next SelectNext does not step on, so it finds the same store type
  // again while any is left.
  rack->selectionFlags = 0;
  RecomputeCounts(rack);
  return model;
}

void UpdateRack(WeaponRack* rack) {
  if (!rack->built) return;
  if (rack->rackFlags & kRackWeaponsInFlight) {
    bool any = false;
    for (ActiveWeapon& w : rack->weapons) {
      if (!w.inFlight) continue;
      UpdateWeapon(rack, &w);
      // UpdateWeapon may have freed the slot, so the flag is read a second time.
      if (w.inFlight) any = true;
    }
    if (!any) rack->rackFlags &= uint8_t(~kRackWeaponsInFlight);
  }
  // Rounds still in the air are moved even when the trigger is up.
  if (rack->rackFlags & (kRackGunFiring | kRackRoundsAlive)) {
    if (rack->rackFlags & kRackGunFiring) Show(rack->gunModel);
    UpdateGunRounds(rack);
  } else {
    Hide(rack->gunModel);
  }
}

// Valid only straight after a positive hit test, whose height, surface and model it takes from the
// query globals.
void GunRoundImpact(WeaponRack* rack, const Vector3& point) {
  Model* hit = gHeightQueryModel;
  Vector3 at = point;
  // Without a model, or with one of a class below 7, the splash is set on the ground height; on
  // other models it stays at the point of impact.
  if ((!hit || hit->modelClass < 7) && gHeightQueryResult != kNoHeight) at.y = gHeightQueryResult;
  StartImpactSplash(at, gHeightQuerySurface);
  if (hit) DamageModel(hit, at, 0, rack->side);
}

void ApplyWeaponImpact(Model* hitModel, const Vector3& point, int32_t blast, int32_t sourceClass) {
  // A negative blast asks for a full-size crater and has no other meaning; damage and explosion
  // use the absolute value.
  const int32_t size = std::abs(blast);
  if (hitModel && hitModel->modelClass < 7) {
    StartGroundExplosion(point, size);
    // A blast of 100 digs a crater of 25, one of -100 a crater of 100.
    PlaceCrater(point, blast < 0 ? size : blast / 4);
  } else if (hitModel) {
    StartGroundExplosion(point, 2 * size);
  } else if (OnWater(point)) {
    StartSplash(point, size);
  } else {
    StartGroundExplosion(point, size);
    PlaceCrater(point, size / 4);
  }
  PlaySoundEffect(25);
  Model* near[51];
  CollectModelsNearPoint(near, 51, point, size);
  // The list ends at a null, and at most 50 models are damaged.
  for (int32_t i = 0; i < 50 && near[i]; ++i) DamageModel(near[i], point, size, sourceClass);
}

void LargeExplosion(Model* owner, Model*, const Vector3& point, int32_t radius) {
  // The side comes from the owner's model here, while ApplyWeaponImpact receives it from the rack.
  const int32_t source = SideOfModel(owner);
  Model* near[151];
  CollectModelsNearPoint(near, 151, point, radius);
  for (int32_t i = 0; i < 150 && near[i]; ++i) DamageModel(near[i], point, radius, source);
  Vector3 ground = point;
  // Runs after the damage loop, and nothing may query heights between it and the lines below,
  // which use its ground height and surface.
  const bool water = OnWater(point);
  if (gHeightQueryResult != kNoHeight) ground.y = gHeightQueryResult;
  StartNuclearExplosion(water ? kSurfaceWater : gHeightQuerySurface, ground);
  if (!water) PlaceCrater(ground, radius / 4);
  PlaySoundEffect(26);
}

// Looks for the weapon in all slots before taking a free one, so an earlier gap cannot cause a
// duplicate. When the list is full the weapon is not tracked.
void TrackWeaponAdd(Model* weapon) {
  if (!weapon) return;
  for (Model*& slot : gTrackedWeapons) {
    if (slot == weapon) return;
  }
  for (Model*& slot : gTrackedWeapons) {
    if (!slot) {
      slot = weapon;
      return;
    }
  }
}

void TrackWeaponRemove(Model* weapon) {
  if (!weapon) return;
  for (Model*& slot : gTrackedWeapons) {
    if (slot == weapon) slot = nullptr;
  }
}

// Distance is the largest difference on any one axis. Equal distances keep the earlier slot, and
// an empty list gives null.
Model* FindNearestTrackedWeapon(const Vector3& point) {
  Model* best = nullptr;
  int32_t bestDistance = 0;
  for (Model* m : gTrackedWeapons) {
    if (!m) continue;
    const int32_t d = ChebyshevDistance(m->position, point);
    if (!best || d < bestDistance) {
      best = m;
      bestDistance = d;
    }
  }
  return best;
}

void ClearTrackedWeapons() {
  for (Model*& slot : gTrackedWeapons) slot = nullptr;
}

void HideCarriedStores(WeaponRack* rack) {
  for (RackStation& st : rack->stations) {
    // Models from count upwards have been released and may be in flight, so they are left visible.
    for (int32_t k = 0; k < st.count && k < 2; ++k) Hide(st.models[k]);
  }
}

int32_t RackStationCount(const WeaponRack* rack, int32_t station) {
  if (station < 0 || station >= kRackStations) return 0;
  const RackStation& st = rack->stations[station];
  // The gun reports 1 or 0 for loaded or empty, not its rounds.
  if (st.storeIndex == kStoreGun) return rack->ammunition > 0 ? 1 : 0;
  return st.count;
}

int32_t SelectedStoreType(const WeaponRack* rack) {
  // The gun sits on station 5, the "none" of the station number: the type says what is chosen.
  return rack->selectedType ? int32_t(rack->selectedType - gStoreTypes) : -1;
}

int32_t SelectedStoreClass(const WeaponRack* rack) {
  return rack->selectedType ? rack->selectedType->storeClass : 0;
}

int32_t SelectedStoreFlags(const WeaponRack* rack) {
  return rack->selectedType ? rack->selectedType->flags : 0;
}

int32_t SelectedAttachHeight(const WeaponRack* rack) {
  const int32_t s = rack->selectedStation;
  // Also gives 0 for a gun on the station that doubles as "none".
  if (s < 0 || s >= kRackStations || s == kNoStation || !rack->selectedType) return 0;
  return rack->stations[s].attach[0].y;
}

int32_t SelectedStoreRangeFigure(const WeaponRack* rack) {
  return rack->selectedType ? rack->selectedType->burnTime : 0;
}
