#include "sim/sim_state_hash.h"

#include <initializer_list>

#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/fixed_math.h"
#include "sim/aircraft_state.h"
#include "sim/birds_lights.h"
#include "sim/ground_units.h"
#include "sim/kinds.h"
#include "sim/rotorcraft.h"
#include "sim/sam_sites.h"
#include "sim/ships.h"
#include "sim/structures.h"
#include "sim/unit_table.h"

namespace {

// The model flags the simulation decides; the ones drawing sets (drawn this frame, filed in the
// scene) or a view sets (stores hidden on the rack when the view leaves the cockpit) would make a
// rendered run differ from a headless one.
constexpr uint16_t kSimulatedModelFlags = kModelInactive | kModelInCollisionList;

uint64_t HashWord(uint64_t hash, uint32_t value) {
  uint8_t bytes[4];
  StoreBE32(bytes, value);
  return HashBytes(hash, bytes, sizeof bytes);
}

// Feeds values into the hash in a fixed, machine-independent form. Pointers are never hashed as
// addresses: a model a state refers to is hashed as the index of the unit owning it, a model a
// state owns (stores, rounds, seat, wreck pieces) by its own position and simulated flags.
struct StateHasher {
  uint64_t hash;

  void Word(int64_t value) { hash = HashWord(hash, uint32_t(value)); }
  void Words(std::initializer_list<int64_t> values) {
    for (int64_t v : values) Word(v);
  }
  void Vec(const Vector3& v) { Words({v.x, v.y, v.z}); }
  void Ang(const Angles3& a) { Words({a.roll, a.pitch, a.heading}); }
  // A control frame's controls; its repeat count belongs to the input log, not to the state.
  void Frame(const ControlFrame& f) { Words({f.command, f.stickX, f.stickY}); }
  void Point(const Vector3* p) {
    Word(p != nullptr);
    if (p != nullptr) Vec(*p);
  }

  // A model referred to: none, a unit's object (by the unit's index), or another model (only
  // that it is one: a reference may outlive what it names, so it is not followed).
  void Ref(const Model* model) {
    if (model == nullptr) {
      Word(0);
      return;
    }
    if (gUnitTable != nullptr) {
      for (int32_t i = 0; i < kUnitTableRecords; ++i) {
        if (gUnitTable->units[i].object == model) {
          Words({1, i});
          return;
        }
      }
    }
    Word(2);
  }

  // A unit's flags word referred to (a weapon's target), by the unit's index.
  void FlagsRef(const uint16_t* flags) {
    if (flags == nullptr) {
      Word(0);
      return;
    }
    if (gUnitTable != nullptr) {
      for (int32_t i = 0; i < kUnitTableRecords; ++i) {
        if (&gUnitTable->units[i].flags == flags) {
          Words({1, i});
          return;
        }
      }
    }
    Word(2);
  }

  // A model the state owns.
  void Owned(const Model* model) {
    if (model == nullptr) {
      Word(0);
      return;
    }
    Word(1);
    Vec(model->position);
    Words({model->radius, model->flags & kSimulatedModelFlags});
  }

  void Aircraft(const AircraftState& s) {
    // The player's frame is the step's input, the same in a flight and its replay by
    // construction; only which frame the aircraft reads is state. The own frame is what the AI
    // pilot (or the network) wrote.
    Word(s.frame == nullptr ? 0 : s.frame == &s.ownFrame ? 1 : 2);
    Frame(s.ownFrame);
    Words({s.stateFlags, s.taskTimer, s.damage, s.radarAlternatePage, s.warningCountdown,
           s.wheelHeight, s.bellyHeight, s.catapultHeading, s.scoreValue, s.savedCommandPosition,
           s.savedWaypoint, s.pitchTrim, s.radioFlags, s.skill, s.aiState, s.aiSearchState,
           s.aiTimer, s.attackMode, s.wantedSpeed, s.aiTargetDistance, s.closure, s.aiHeading,
           s.formationSlot, s.formationTable});
    Vec(s.aiPoint);
    Ref(s.aiTarget);
    Ref(s.followed);
    Words({s.followCountdown, s.unitCursor, s.claimedBase});
    Radar(s.radar);
    Nav(s.nav);
    Rack(s.rack);
    Seat(s.seat);
    Owned(s.seatModel);
    Owned(s.seatShadowModel);
    Words({s.stickRoll, s.stickPitch, s.smoothedRoll, s.smoothedPitch, s.rudder, s.flapRate,
           s.flapAngle, s.gearRate, s.gearAngle, s.hookRate, s.hookAngle, s.speedBrakeRate,
           s.speedBrakeAngle, s.chaffCount, s.chaffTimer, s.flareCount, s.flareTimer, s.throttle,
           s.leftEngineSpeed, s.rightEngineSpeed, s.afterburnerStage, s.leftAfterburner,
           s.rightAfterburner, s.fuel});
    Ref(s.gunTarget);
    Ref(s.lockedWeaponTarget);
    Owned(s.releasedStore);
    Ref(s.designatedTarget);
    Words({s.cursorAzimuth, s.cursorElevation, s.cursorRange});
    Vec(s.targetPoint);
    Words({s.targetWork[0], s.targetWork[1], s.targetWork[2], s.targetRange, s.inRange,
           s.radarCursorMotion, s.radarCursorCountdown, s.radarCursorStep, s.radarCursorX,
           s.radarCursorY, s.smoothedGroundHeight, s.angleOfAttack, s.sideslip, s.surfaceKind,
           s.aircraftFlags, s.thrust, s.rollRatePerformance, s.emptyWeight, s.fuelCapacity,
           s.maximumSpeed, s.stallSpeed, s.liftSpeed, s.controlSpeed, s.sinkLimit, s.loadLimit,
           s.thrustFactor, s.reserved, s.liftFactor});
    Vec(s.fineVelocity);
    Vec(s.velocity);
    Vec(s.bodyVelocity);
    Word(s.speed);
    Vec(s.position);
    Ang(s.angles);
    Words({s.pitchRate, s.yawRate, s.rollRate, s.heightAboveGround, s.lift, s.sideForce});
    Ref(s.waitObject);
    for (int32_t i = 0; i < 3; ++i) {
      Owned(s.wreckPieces[i]);
      for (int32_t v : s.wreckWork[i]) Word(v);
      Vec(s.wreckOffsets[i]);
    }
    Words({s.drawnPitch, s.pullUpCountdown, s.instructionStep, s.instructionPosition, s.routePoint,
           s.overGroundPlane, s.groundPlane[0], s.groundPlane[1], s.groundPlane[2], s.stoppedSteps,
           s.arrivalSink});
  }

  void Radar(const RadarState& r) {
    Words({r.masterMode, r.powered, r.contactCount});
    Ref(r.lockedTarget);
  }

  void Nav(const NavBlock& n) {
    Word(n.steerByWaypoint);
    Point(n.aiPoint);
    Words({n.aiModeValue, n.aiPointDistance, n.engagedMode, n.selectedMode, n.heldHeading,
           n.heldRoll, n.heldPitch, n.heldAltitude, n.smoothedHeadingError, n.rollCommand,
           n.pitchCommand, n.approachCoupling, n.coupledDistance, n.glideDeviation,
           n.localizerDeviation});
    Ref(n.coupledStation);
    Words({n.stationSearchIndex, n.selectedStation, n.stationBearing, n.stationDistance});
    hash = HashBytes(hash, n.identifier, sizeof n.identifier);
    Vec(n.stationPosition);
    Words({n.selectedWaypoint, n.waypointBearing, n.waypointDistance});
    Vec(n.waypointPosition);
  }

  // The store type as its index in the table (or -1 none, -2 not one of the table's rows).
  void StoreTypeRef(const StoreType* type) {
    if (type == nullptr) {
      Word(-1);
      return;
    }
    const bool inTable = type >= gStoreTypes && type < gStoreTypes + kStoreTypeCount;
    Word(inTable ? int64_t(type - gStoreTypes) : -2);
  }

  void Rack(const WeaponRack& r) {
    Words({r.built, r.rackFlags, r.side, r.unlimited});
    Vec(r.gunOffset);
    Words({r.gunSlot, r.roundsAlive, r.ammunition});
    Owned(r.gunModel);
    GunRounds(r);
    for (const ActiveWeapon& w : r.weapons) {
      Word(w.inFlight);
      if (!w.inFlight) continue;  // a free slot's leftovers decide nothing
      Words({w.flags, w.storeClass, w.burnCountdown, w.launchCountdown});
      Ang(w.angles);
      Vec(w.velocity);
      Owned(w.model);
      Words({w.thrust, w.turnFactor, w.blast, w.lastAzimuth, w.lastElevation, w.azimuthCommand,
             w.elevationCommand});
      FlagsRef(w.targetFlags);
      Point(w.targetPoint);
      Vec(w.fixedPoint);
    }
    // A store still on the rack is shown or hidden by the views (its model's flags and place are
    // theirs); one that has left is the simulation's.
    for (const RackStation& st : r.stations) {
      Words({st.storeIndex, st.storeFlags, st.count});
      for (int32_t i = 0; i < 2; ++i) {
        Vec(st.attach[i]);
        if (i < st.count) {
          Word(st.models[i] != nullptr);
        } else {
          Owned(st.models[i]);
        }
      }
    }
    Words({r.heatMissiles, r.radarMissiles, r.selectionFlags, r.weaponMode, r.airStoreIndex,
           r.groundStoreIndex, r.selectedStation, r.selectedCount});
    StoreTypeRef(r.selectedType);
    Words({r.dragTotal, r.storesWeight, r.externalFuel});
  }

  // The gun's rounds in flight: positions in the gun model's vertices 0..31, velocities in
  // 32..63, the live ones marked in the rack.
  void GunRounds(const WeaponRack& r) {
    const Model* gun = r.gunModel;
    if (gun == nullptr || gun->vertexSet == nullptr || gun->vertexSet->vertices == nullptr ||
        ModelVertexRoom(gun) < 2 * kGunRounds) {
      return;
    }
    const ModelVertex* v = gun->vertexSet->vertices;
    for (int32_t i = 0; i < kGunRounds; ++i) {
      if (!(r.roundsAlive & (1u << i))) continue;
      Words({v[i].x, v[i].y, v[i].z, v[kGunRounds + i].x, v[kGunRounds + i].y,
             v[kGunRounds + i].z});
    }
  }

  void Seat(const EjectionSeat& seat) {
    Words({seat.timer, seat.state, seat.parachuteCount, seat.inWater});
    Vec(seat.velocity);
    Vec(seat.thrust);
    Vec(seat.position);
    Ang(seat.angles);
    Owned(seat.seat);
    Owned(seat.shadow);
  }

  // The model is the unit's own object (the fire once a flow station burns), hashed with it; the
  // watched objects are cached lookups that the program finds again.
  void Structure(const StructureState& s) {
    Words({s.flags, s.scoreValue, s.nearCursor, s.waitUntil});
  }

  // The ground-unit record every vehicle, site and ship keeps; its watched objects are cached
  // lookups that the command list finds again.
  void Vehicle(const VehicleBehaviour& s) {
    Words({s.flags, s.groundHeight, s.scoreValue, s.maxSpeed, s.acceleration, s.turnRate,
           s.waitUntil, s.nearCursor, s.targetSpeed, s.speed, s.skill, s.stopTimer, s.shellTimer,
           s.lastSurface, s.heightOffset, s.wreckSettled});
    Radar(s.radar);
    Rack(s.rack);
    Vec(s.destination);
    Ang(s.angles);
    Vec(s.shellImpact);
    Vec(s.velocity);
    for (int32_t i = 0; i < kVehicleWreckParts; ++i) {
      Owned(s.wreckParts[i]);
      Vec(s.wreckVelocity[i]);
    }
  }

  void GunVehicle(const GunVehicleState& s) {
    Vehicle(s);
    Ref(s.target);
    Ang(s.aim);
    Vec(s.lastTargetPosition);
    Word(s.unitNumber);
    Owned(s.gunModel);
  }

  void SamSite(const SamSiteState& s) {
    Vehicle(s);
    Ref(s.target);
    Ang(s.aim);
    for (int32_t i = 0; i < kSamLaunchers; ++i) {
      Owned(s.launchers[i]);
      Word(s.reload[i]);
    }
    Words({s.radarTimer, s.unitNumber, s.range});
  }

  void GralSite(const GralSiteState& s) {
    Vehicle(s);
    Words({s.reload, s.unitNumber});
    Ref(s.target);
    Ang(s.aim);
  }

  // The wake hangs on the hull and the scene carries it along when it draws: only its flags are
  // the simulation's.
  void Ship(const ShipState& s) {
    Vehicle(s);
    Words({s.shipFlags, s.hits, s.phaseStart});
    Vec(s.towerOffset);
    for (int32_t i = 0; i < kShipParts; ++i) {
      const Model* part = s.parts[i];
      if (i == 1 && part != nullptr) {
        Word(part->flags & kSimulatedModelFlags);
      } else {
        Owned(part);
      }
    }
  }

  void Rotorcraft(const RotorcraftState& s) {
    Words({s.flags, s.scoreValue, s.waitUntil, s.damage, s.verticalSpeed, s.speed,
           s.heightAboveGround, s.landingSpot, s.avoidTimer, s.distanceToGo, s.wantedSpeed,
           s.wantedHeading, s.nearCursor});
    Vec(s.position);
    Ang(s.angles);
    Vec(s.destination);
    Owned(s.shadow);
  }

  // The kind state of a unit of the ground, sea and rotorcraft families and of the birds, by its
  // kind's row (a destroyed vehicle runs the wreck think but keeps its record).
  void KindState(const UnitRecord& unit) {
    if (!unit.created || unit.state == nullptr) return;
    const ObjectKind* row = FindObjectKind(unit.kind);
    if (row == nullptr) return;
    const void* state = unit.state;
    if (row->think == VehicleThink || row->think == Ss1cSiteThink) {
      Vehicle(*static_cast<const VehicleBehaviour*>(state));
      if (row->think == Ss1cSiteThink) Ang(static_cast<const Ss1cSiteState*>(state)->aim);
    } else if (row->think == GunVehicleThink) {
      GunVehicle(*static_cast<const GunVehicleState*>(state));
    } else if (row->think == SamSiteThink) {
      SamSite(*static_cast<const SamSiteState*>(state));
    } else if (row->think == GralSiteThink) {
      GralSite(*static_cast<const GralSiteState*>(state));
    } else if (row->think == ShipThink) {
      Ship(*static_cast<const ShipState*>(state));
    } else if (row->think == RotorcraftThink) {
      Rotorcraft(*static_cast<const RotorcraftState*>(state));
    } else if (row->think == BirdThink) {
      Word(BirdWantedHeading(&unit));
    }
  }

  // The index of the unit whose state this is (-1 none).
  void AircraftRef(const AircraftState* state) {
    int64_t index = -1;
    if (state != nullptr && gUnitTable != nullptr) {
      for (int32_t i = 0; i < kUnitTableRecords; ++i) {
        if (gUnitTable->units[i].state == state) index = i;
      }
    }
    Word(index);
  }
};

// The state block of a unit is an AircraftState when its kind's row is an aircraft's (a killed
// aircraft runs the wreck think but keeps the state).
bool HasAircraftState(const UnitRecord& unit) {
  if (!unit.created || unit.state == nullptr) return false;
  const ObjectKind* row = FindObjectKind(unit.kind);
  return row != nullptr && row->destroy == DestroyAircraft;
}

bool HasStructureState(const UnitRecord& unit) {
  if (!unit.created || unit.state == nullptr) return false;
  const ObjectKind* row = FindObjectKind(unit.kind);
  return row != nullptr && row->think == StructureThink;
}

}  // namespace

uint64_t HashBytes(uint64_t hash, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash ^= p[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}

uint64_t HashSimulationState() {
  StateHasher h{kStateHashStart};
  h.Words({gSimStep, gStepRandomState, gStepRandom1, gStepRandom2, gRandomSeed, gClockTicksOfDay,
           gClockElapsedTicks, gMissionSuccessPoints, gMissionFailurePoints, gUnitCount});
  if (gUnitTable == nullptr) return h.hash;
  uint8_t record[kUnitRecordBytes];
  for (const UnitRecord& unit : gUnitTable->units) {
    EncodeUnitRecord(unit, record, sizeof record);
    h.hash = HashBytes(h.hash, record, sizeof record);
    const Model* object = unit.object;
    if (object != nullptr) {
      h.Vec(object->position);
      h.Words({object->radius, object->flags & kSimulatedModelFlags});
    }
    if (HasAircraftState(unit)) h.Aircraft(*static_cast<const AircraftState*>(unit.state));
    if (HasStructureState(unit)) h.Structure(*static_cast<const StructureState*>(unit.state));
    h.KindState(unit);
  }
  h.AircraftRef(gPlayerAircraft);
  h.AircraftRef(gWingman1);
  h.AircraftRef(gWingman2);
  return h.hash;
}
