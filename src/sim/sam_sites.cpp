/*
 * Builds the anti-aircraft and ballistic missile sites and runs them step by step: find a target,
 * aim, release a missile, reload. Creation loads the model, allocates the state, starts the shared
 * vehicle record and then the weapon rack; a failure at either of the last two discards both model
 * and state. The air-defence thinks run VehicleTick first, then search at staggered steps and call
 * Launch once height and reload allow. Target, aim, rack and reload counters live in the site's
 * state and carry the work between steps. SS1C has no search here: its think only keeps aim and
 * destination current around the tick.
 */
#include "sim/sam_sites.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "graphics/placement.h"
#include "graphics/scene_grid.h"
#include "graphics/terrain_query.h"
#include "platform/sound_bank.h"
#include "sim/aircraft_state.h"
#include "sim/cockpit_calls.h"
#include "sim/flight_context.h"
#include "sim/kinds.h"
#include "sim/unit_table.h"
#include "sim/vehicle_kinds.h"

namespace {

// In these units 729134 is one nautical mile (see kSamMinimumRange), so a SAMS site reaches 4
// miles per skill level and GRAL 2. Skill 3 gives SAMS 8749608, or 12 miles; skill 0 gives no
// range at all.
constexpr int32_t kSamsRangePerSkill = 2916536;
constexpr int32_t kGralRangePerSkill = 1458268;
constexpr int32_t kSamRangePerNumber = 2534400;
constexpr int32_t kLaunchElevation = 5460;
// Six sectors make 65520, which is 16 short of the full 65536 circle. SamLauncherSector has to
// allow for that remainder.
constexpr int32_t kSector = 10920;
constexpr int32_t kLaunchSound = 24;
constexpr int32_t kRadarSequenceSteps = 80;
constexpr Vector3 kAtOrigin = {0, 0, 0};

// Wide enough for a skill plus any offset a replay file holds.
int32_t Clamp(int64_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : int32_t(v); }

bool IsPlayerModel(const Model* model) {
  return model && gPlayerAircraft && gPlayerAircraft->mainModel == model;
}

int16_t RackSide(const UnitRecord* unit) { return int16_t(unit->flags & kUnitFriendly ? 2 : 1); }

// Missiles still on the rack's stations.
int32_t MissilesOnRack(const WeaponRack* rack) {
  int32_t n = 0;
  for (int32_t s = 0; s < kRackStations; ++s) {
    if (rack->stations[s].storeIndex != kStoreGun) n += RackStationCount(rack, s);
  }
  return n;
}

bool MissileInFlight(const WeaponRack* rack) { return (rack->rackFlags & kRackWeaponsInFlight) != 0; }

// Releases the selected missile from `launcher` (the site itself when null) at the target.
Model* Launch(VehicleBehaviour* s, Model* launcher, Model* target) {
  Model* owner = s->rack.owner;
  if (launcher) s->rack.owner = launcher;
  Model* missile = ReleaseStore(&s->rack, target, target->position);
  s->rack.owner = owner;
  return missile;
}

// What a launch shows when the viewable-object view looks at the site.
void ShowLaunch(Model* site, Model* missile) {
  if (gViewedObject == site) {
    PlaySoundEffect(kLaunchSound);
    gFollowedObject = missile;
  }
}

// A radar that loses its lock lets go of the missile it guides.
void ForgetGuidedMissiles(WeaponRack* rack) {
  // Slots not in flight are skipped. For the others both target pointers go together, so no weapon
  // keeps the flags of a target whose position it has lost.
  for (ActiveWeapon& w : rack->weapons) {
    if (!w.inFlight) continue;
    w.targetPoint = nullptr;
    w.targetFlags = nullptr;
  }
}

// Moves a part of the site (radar, launcher) from where its database holds it by the site's
// displacement, onto the terrain.
void PlacePart(Model* part, const Vector3& displacement) {
  // The sideways move comes first because the ground height is looked up at the new place. The
  // part's own height from the database is overwritten, not added to.
  part->position.x += displacement.x;
  part->position.z += displacement.z;
  part->position.y = GetTerrainHeightUnderPoint(part->position);
  RefileModelInScene(part);
  RefileInCollisionGrid(part, 0);
}

SamSiteState* BuildSamSite(UnitRecord* unit, Model** object, const char* name, int32_t range) {
  Model* m = LoadKindModel(name, name);
  if (!m) return nullptr;
  auto* s = NewGroundState<SamSiteState>();
  if (!s) {
    DiscardKindModel(m);
    return nullptr;
  }
  s->unitNumber = unit->number;
  // Taken before the vehicle record starts and the site settles, since both may move the model.
  // The difference at the end is what the radar and the launchers have to follow.
  const Vector3 atLoad = m->position;
  if (!InitVehicleBehaviour(s, unit, m, 0, 0, 0) ||
      !BuildWeaponRack(&s->rack, "WAAAAAAAAA", m, kAtOrigin, s->velocity, s->aim)) {
    DiscardKindModel(m);
    FreeBlock(s);
    return nullptr;
  }
  s->rack.side = RackSide(unit);
  SettleSamSite(m);
  SelectStoreType(&s->rack, kSamStore);
  if ((unit->flags & kUnitEnemy) && gSimRecord) {
    // The sum is made in 64 bits and then held to 0..5: skill 3 with an offset of 4 becomes 5,
    // with -6 it becomes 0. This has to precede the range below, which a SAMS site derives from
    // the adjusted skill.
    s->skill = int16_t(Clamp(int64_t(s->skill) + gSimRecord->samSkillOffset, 0, 5));
  }
  s->range = range != 0 ? range : s->skill * kSamsRangePerSkill;
  AddViewableObject(m);
  RefileModelInScene(m);
  RefileInCollisionGrid(m, 0);
  // Height is left out on purpose: each part finds its own ground height, so a site on a slope
  // does not leave its parts floating or buried.
  const Vector3 moved{m->position.x - atLoad.x, 0, m->position.z - atLoad.z};
  char part[kModelNameLength + 1];
  std::snprintf(part, sizeof part, "%s%s", name, gRenderMode == 0 ? "P" : "P3");
  if (Model* radar = FindModel(part)) {
    s->radarPart = radar;
    // Settling adds the ground's height to the part's own, so the part starts from nought.
    radar->position.x += moved.x;
    radar->position.z += moved.z;
    radar->position.y = 0;
    SettleModelOnGround(radar);
    RefileModelInScene(radar);
    RefileInCollisionGrid(radar, 0);
  }
  const uint8_t targetClass = m->root ? m->root->group : 0;
  for (int32_t i = 0; i < kSamLaunchers; ++i) {
    // Launchers are named from 1, so site SAM3 looks for SAM31 to SAM36. The first missing name
    // ends the search, and later numbers are not tried even if they exist.
    std::snprintf(part, sizeof part, "%s%d", name, i + 1);
    Model* launcher = FindModel(part);
    if (!launcher) break;
    s->launchers[i] = launcher;
    PlacePart(launcher, moved);
    if (targetClass != 0 && launcher->root) launcher->root->group = targetClass;
  }
  if (object) *object = m;
  return s;
}

}  // namespace

int32_t SamSiteRange(uint32_t kind) {
  // The codes SAM1..SAM5 differ in their last character only.
  const uint32_t first = MakeKindCode("SAM1");
  // The last character sits in the lowest byte, so SAM1 to SAM5 are consecutive numbers. SAM3 is
  // first + 2 and gives 3 * 2534400 = 7603200; SAMS lies beyond first + 4 and gives 0.
  if (kind < first || kind > first + 4) return 0;
  return int32_t(kind - first + 1) * kSamRangePerNumber;
}

int32_t SamLauncherSector(int32_t bearing) {
  // Adding half a sector centres sector 0 on north, and the 16-bit cast wraps negative bearings.
  // Bearing 5459 gives 10919 / 10920 = 0, and 5460 gives 1. Bearing -1000 gives 4460, again sector
  // 0. Sums from 65520 to 65535 divide to 6, which the remainder turns into 0; without it the
  // launcher array would be read past its end.
  return int32_t(uint16_t(uint32_t(bearing) + kLaunchElevation) / kSector) % kSamLaunchers;
}

// Tries the site's own place, then 13 directions on each of three widening rings, 40 probes at
// most, and stops at the first acceptable one. If none will do, the model is put at the last spot
// tried.
void SettleSamSite(Model* model) {
  static constexpr int32_t kRadii[4] = {0, 2097152, 4194304, 6291456};
  Vector3 spot = model->position;
  for (int32_t r = 0; r < 4; ++r) {
    const int32_t directions = kRadii[r] == 0 ? 1 : 13;
    for (int32_t d = 0; d < directions; ++d) {
      const int32_t angle = d * 5460;
      // The ring lies at half the listed radius, so the first is 1048576 out. Sine and cosine are
      // scaled by 16384, hence the shift by 14, and the product needs 64 bits. Direction 12 is
      // angle 65520, almost the same as direction 0.
      const int32_t half = kRadii[r] / 2;
      const Vector3 probe{model->position.x + int32_t((int64_t(FixedSin(angle)) * half) >> 14),
                          model->position.y,
                          model->position.z + int32_t((int64_t(FixedCos(angle)) * half) >> 14)};
      Vector3 centre, a, b;
      GetTerrainTriangleCorners(probe, &centre, &a, &b);
      // Three world coordinates can overflow 32 bits when added, so the mean is taken in 64.
      spot = Vector3{int32_t((int64_t(centre.x) + a.x + b.x) / 3),
                     int32_t((int64_t(centre.y) + a.y + b.y) / 3),
                     int32_t((int64_t(centre.z) + a.z + b.z) / 3)};
      // Below the sea the site stands at the water line.
      if (spot.y < 0) spot.y = 0;
      const bool hit = DoesPointHitObjectsOrTerrain(spot, model) != 0;
      // A hit does not rule a spot out by itself: it is still taken when no model is recorded for
      // the hit or the model's class is below kLargeModelClass.
      if (!hit || !gHeightQueryModel || gHeightQueryModel->modelClass < kLargeModelClass) {
        SetModelPosition(model, spot);
        return;
      }
    }
  }
  SetModelPosition(model, spot);
}

void* CreateSamSite(UnitRecord* unit, Model** object) {
  const bool sams = unit->kind == MakeKindCode("SAMS");
  // A SAMS site of the theatre map has no list of its own: its map object places it, as the
  // gun and short-range sites are placed (else it would stand at the world's origin).
  if (sams && !PlaceSiteFromMapObject(unit, "SAMS00")) {
    unit->commands[0] = 0;
    return nullptr;
  }
  // Each site loads the database of its model; SAMS uses the SAM5 site.
  const uint32_t model = sams ? MakeKindCode("SAM5") : unit->kind;
  char name[5];
  // The kind code holds its first character in the top byte, so shifts of 24, 16, 8 and 0 give the
  // four letters in reading order.
  for (int32_t i = 0; i < 4; ++i) name[i] = char(model >> (24 - 8 * i));
  name[4] = '\0';
  SamSiteState* s = BuildSamSite(unit, object, name, sams ? 0 : SamSiteRange(unit->kind));
  if (!s) {
    unit->commands[0] = 0;
    return nullptr;
  }
  s->flags |= kVehicleFragile;
  return s;
}

void SamSiteThink(UnitRecord* unit) {
  auto* s = static_cast<SamSiteState*>(unit->state);
  if (!s) return;
  VehicleTick(s, unit);
  // A destroyed vehicle is handed to another think during its life, so after the tick the site
  // goes on only if it still owns this one.
  if (unit->think != SamSiteThink || (s->flags & kVehicleDestroyed)) return;
  Model* m = s->model;
  // 1. The target search.
  if (MissilesOnRack(&s->rack) > 0 && int32_t(gSimStep % 128) == s->unitNumber % 32) {
    s->target = FindNearestEnemy(unit, m->position, s->range, true);
  }
  // 2. Reloads: the missile is back on its rail 100 steps before the launcher is ready.
  for (int32_t i = 0; i < kSamLaunchers; ++i) {
    if (s->reload[i] == 0) continue;
    if (--s->reload[i] == 100 && s->launchers[i]) ShowPolygonGroup(s->launchers[i], 100);
  }
  // 3. Experienced crews switch the radar off while a missile tracks the site.
  if (s->skill == 5) {
    if (s->radarTimer > 0) {
      if (--s->radarTimer == 0) {
        SwitchGroundUnitRadar(&s->radar, false);
        unit->flags &= uint16_t(~kUnitRadarEmitting);
        // Clearing the target also ends this step at the null test below, so a target found
        // earlier in the same step is neither tracked nor fired at.
        s->target = nullptr;
        ForgetGuidedMissiles(&s->rack);
      }
    } else if (s->radarTimer < 0) {
      if (++s->radarTimer == 0) {
        SwitchGroundUnitRadar(&s->radar, true);
        unit->flags |= kUnitRadarEmitting;
      }
    }
    if (s->radarTimer == 0 && s->radar.masterMode == kRadarOff) {
      s->radarTimer = (unit->flags & kUnitTrackedByWeapon) ? kRadarSequenceSteps : -kRadarSequenceSteps;
    }
  }
  // The mark has been read by the radar logic above and lasts one pass only. Whatever still tracks
  // the site must set it again before the next think.
  unit->flags &= uint16_t(~kUnitTrackedByWeapon);
  Model* t = s->target;
  if (!t) return;
  // 4. Tracking.
  if (IsPlayerModel(t)) {
    unit->flags |= kUnitTracksPlayer;
    if (MissilesOnRack(&s->rack) == 0) unit->flags |= kUnitMissileAtPlayer;
  }
  if (t->unit) t->unit->flags |= kUnitTrackedByRadar;
  if (MissilesOnRack(&s->rack) == 0) {
    // An empty rack is refilled only after its missiles have finished their flight. The store is
    // then selected again, as after building, and the launch waits for a later step.
    if (!MissileInFlight(&s->rack)) {
      ResetWeaponRack(&s->rack);
      SelectStoreType(&s->rack, kSamStore);
    }
    return;
  }
  // 5. The launch, from the launcher facing the target.
  if (t->flags & kModelInactive) return;
  const double dx = double(t->position.x) - m->position.x;
  const double dz = double(t->position.z) - m->position.z;
  const int64_t d = int64_t(std::sqrt(dx * dx + dz * dz));
  // The target must stand at least 1/128 of its horizontal distance above height zero, whatever
  // the site's own height: at 2560000 it must be at 20000 or more. Distances are worked in double
  // because their squares do not fit 32 bits.
  if (d / 128 > t->position.y || d <= kSamMinimumRange) return;
  const int32_t bearing = FixedAtan2(int32_t(dx) >> 8, int32_t(dz) >> 8);
  const int32_t sector = SamLauncherSector(bearing);
  Model* launcher = s->launchers[sector];
  // Only the launcher of the target's sector is considered; if it is reloading or inactive, no
  // neighbour takes over. A null launcher does not stop the launch: the site's model fires, and
  // the sector's reload counter still applies.
  if (s->reload[sector] != 0 || (launcher && (launcher->flags & kModelInactive))) return;
  // The heading is the sector's centre, not the true bearing: sector 2 always aims at 21840.
  s->aim = Angles3{0, uint16_t(kLaunchElevation), uint16_t(sector * kSector)};
  Model* missile = Launch(s, launcher, t);
  if (!missile) return;
  MoveModel(missile, Vector3{0, missile->radius, 0});
  // Skill 5 waits (35 - 5) * 20 = 600 steps and skill 0 waits 700. Both lie above 100, so the
  // countdown passes the step where the hidden missile is shown again.
  s->reload[sector] = int16_t((35 - s->skill) * 20);
  if (launcher) HidePolygonGroup(launcher, 100);
  ShowLaunch(m, missile);
}

int32_t SamSiteHit(UnitRecord* unit, int32_t sourceClass, int32_t blast) {
  // Launches leave the rack at once, so a destroyed site has no launch left pending.
  return GroundObjectHit(unit, sourceClass, blast);
}

void* CreateGralSite(UnitRecord* unit, Model** object) {
  if (!PlaceSiteFromMapObject(unit, "GRAL00")) return nullptr;
  Model* m = LoadKindModel("GRAL", "GRAL");
  if (!m) return nullptr;
  auto* s = NewGroundState<GralSiteState>();
  if (!s) {
    DiscardKindModel(m);
    return nullptr;
  }
  s->unitNumber = unit->number;
  s->aim.pitch = uint16_t(kLaunchElevation);
  if (!InitVehicleBehaviour(s, unit, m, 0, 0, 0) ||
      !BuildWeaponRack(&s->rack, "BAAAAAAAAA", m, kAtOrigin, s->velocity, s->aim)) {
    DiscardKindModel(m);
    FreeBlock(s);
    return nullptr;
  }
  s->rack.side = RackSide(unit);
  s->flags |= kVehicleFragile;
  SelectStoreType(&s->rack, kGralStore);
  RefileModelInScene(m);
  RefileInCollisionGrid(m, 0);
  if (object) *object = m;
  return s;
}

// After a launch the target is dropped, so the next missile needs a fresh search, which comes
// every 32 steps. The reload counter runs only on steps that hold a target.
void GralSiteThink(UnitRecord* unit) {
  auto* s = static_cast<GralSiteState*>(unit->state);
  if (!s) return;
  VehicleTick(s, unit);
  if (unit->think != GralSiteThink || (s->flags & kVehicleDestroyed)) return;
  Model* m = s->model;
  if (int32_t(gSimStep % 32) == s->unitNumber % 32) {
    s->target = FindNearestEnemy(unit, m->position, s->skill * kGralRangePerSkill, true);
  }
  Model* t = s->target;
  if (!t) return;
  if (s->reload > 0) {
    --s->reload;
    return;
  }
  const int32_t d = ChebyshevDistance(t->position, m->position);
  // Two height limits apply. At distance 1280000 a target below 5000 is ignored before the rack is
  // looked at; from 5000 to 40000 an empty rack can be refilled but nothing is fired; above 40000
  // a missile may go.
  if (t->position.y < d / 256) return;
  if (MissilesOnRack(&s->rack) == 0) {
    if (!MissileInFlight(&s->rack)) {
      ResetWeaponRack(&s->rack);
      SelectStoreType(&s->rack, kGralStore);
      s->target = nullptr;
      // Skill 3 waits (8 - 3) * 20 = 100 steps after a refill.
      s->reload = (8 - s->skill) * 20;
    }
    return;
  }
  if (t->position.y <= d / 32) return;
  const int32_t bearing = FixedAtan2((t->position.x - m->position.x) >> 8, (t->position.z - m->position.z) >> 8);
  s->aim.heading = uint16_t(SamLauncherSector(bearing) * kSector);
  Model* missile = Launch(s, nullptr, t);
  if (!missile) return;
  s->target = nullptr;
  ShowLaunch(m, missile);
}

void* CreateSs1cSite(UnitRecord* unit, Model** object) {
  Model* m = LoadKindModel("SS1C", "SS1C");
  if (!m) return nullptr;
  auto* s = NewGroundState<Ss1cSiteState>();
  if (!s) {
    DiscardKindModel(m);
    return nullptr;
  }
  if (!InitVehicleBehaviour(s, unit, m, 45, 455, 4) ||
      !BuildWeaponRack(&s->rack, "VAAAAAAAAA", m, kAtOrigin, s->velocity, s->aim)) {
    DiscardKindModel(m);
    FreeBlock(s);
    return nullptr;
  }
  s->flags |= kVehicleFragile;
  unit->flags |= kUnitSurface;
  s->aim = Angles3{0, uint16_t(kLaunchElevation), s->angles.heading};
  s->rack.side = RackSide(unit);
  SelectStoreType(&s->rack, kSs1cStore);
  RefileModelInScene(m);
  // Unlike the fixed sites, this launcher drives, so it is filed with 1, the value ships.cpp uses
  // for the global list of moving things.
  RefileInCollisionGrid(m, 1);
  if (object) *object = m;
  return s;
}

void Ss1cSiteThink(UnitRecord* unit) {
  auto* s = static_cast<Ss1cSiteState*>(unit->state);
  if (!s || !s->model) return;
  // Heading and destination height are renewed before the tick so that commands run in it see the
  // hull's present direction and a point 120000 above the launcher.
  s->aim.heading = s->angles.heading;
  s->destination.y = s->model->position.y + 120000;
  VehicleTick(s, unit);
  // The position is checked first because it may have run past the last command byte.
  if (unit->commandPosition < kUnitCommandBytes && unit->commands[unit->commandPosition] == 41) {
    HidePolygonGroup(s->model, 100);
  }
}
