#include "sim/sim_state_hash.h"

#include <xxhash.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "graphics/model_utils.h"
#include "graphics/object_database.h"
#include "platform/clock.h"
#include "platform/fixed_math.h"
#include "sim/aircraft_state.h"
#include "sim/birds_lights.h"
#include "sim/effects.h"
#include "sim/ground_units.h"
#include "sim/kinds.h"
#include "sim/radio.h"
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

// The units' objects and states by address, for the references of a state: a small open table
// filled once per hash (a walk of the table for every reference would make the hash grow with
// the square of the units).
class UnitIndex {
 public:
  // The first unit whose object is the model, the last whose state block is the state.
  void Build(const UnitTable& table) {
    for (Slot& s : objects_) s = Slot{};
    for (Slot& s : states_) s = Slot{};
    for (int32_t i = 0; i < kUnitTableRecords; ++i) {
      const UnitRecord& u = table.units[i];
      if (u.object != nullptr) {
        Slot& s = objects_[Find(objects_, u.object)];
        if (s.key == nullptr) s = Slot{u.object, i};
      }
      if (u.state != nullptr) states_[Find(states_, u.state)] = Slot{u.state, i};
    }
  }
  int32_t ObjectIndex(const void* model) const { return objects_[Find(objects_, model)].index; }
  int32_t StateIndex(const void* state) const { return states_[Find(states_, state)].index; }

 private:
  struct Slot {
    const void* key = nullptr;
    int32_t index = -1;
  };
  static constexpr size_t kSlots = 256;  // a power of two, over twice the table's records
  // The key's slot, or the free slot where it would go.
  static size_t Find(const Slot* slots, const void* key) {
    size_t at = size_t((uint64_t(reinterpret_cast<uintptr_t>(key)) >> 4) * 0x9E3779B97F4A7C15ull >> 56);
    while (slots[at].key != nullptr && slots[at].key != key) at = (at + 1) & (kSlots - 1);
    return at;
  }
  Slot objects_[kSlots];
  Slot states_[kSlots];
};

// Feeds values into the hash in a fixed, machine-independent form. Pointers are never hashed as
// addresses: a model a state refers to is hashed as the index of the unit owning it, a model a
// state owns (stores, rounds, seat, wreck pieces) by its own position and simulated flags.
struct StateHasher {
  std::vector<uint8_t>& bytes;  // what is hashed, in order, up to `at`
  const UnitIndex* units;       // null without a table
  uint8_t* at = bytes.data();
  uint8_t* end = bytes.data() + bytes.size();

  uint8_t* Take(size_t n) {
    if (size_t(end - at) < n) {
      const size_t used = size_t(at - bytes.data());
      bytes.resize(std::max(2 * bytes.size(), used + n + 65536));
      at = bytes.data() + used;
      end = bytes.data() + bytes.size();
    }
    uint8_t* taken = at;
    at += n;
    return taken;
  }
  static void Store(uint8_t* to, int64_t value) {
    const uint32_t v = uint32_t(value);
    to[0] = uint8_t(v);
    to[1] = uint8_t(v >> 8);
    to[2] = uint8_t(v >> 16);
    to[3] = uint8_t(v >> 24);
  }
  void Word(int64_t value) { Store(Take(4), value); }
  void Words(std::initializer_list<int64_t> values) {
    uint8_t* to = Take(4 * values.size());
    for (int64_t v : values) {
      Store(to, v);
      to += 4;
    }
  }
  void Bytes(const void* data, size_t size) {
    if (size != 0) std::memcpy(Take(size), data, size);
  }
  // Words in memory: copied as they stand where memory holds them in the hash's byte order.
  void WordArray(const int32_t* values, size_t count) {
    if constexpr (std::endian::native == std::endian::little) {
      Bytes(values, count * sizeof(int32_t));
    } else {
      for (size_t i = 0; i < count; ++i) Word(values[i]);
    }
  }
  // A unit record's stored fields (its run-time words stand for themselves elsewhere).
  void Record(const UnitRecord& unit) {
    Words({unit.kind, unit.number, unit.flags, unit.commandPosition});
    Bytes(unit.commands, sizeof unit.commands);
    static_assert(sizeof(Vector3) == 3 * sizeof(int32_t));
    WordArray(&unit.waypoints[0].x, 3 * size_t(kUnitWaypoints));
    Word(unit.appearance);
  }
  uint64_t Digest() const { return XXH3_64bits(bytes.data(), size_t(at - bytes.data())); }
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
    const int32_t i = units != nullptr ? units->ObjectIndex(model) : -1;
    if (i >= 0) {
      Words({1, i});
      return;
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
      // An address inside the table is a unit's flags word only at that field's place.
      const uintptr_t first = reinterpret_cast<uintptr_t>(&gUnitTable->units[0].flags);
      const uintptr_t at = reinterpret_cast<uintptr_t>(flags);
      const uintptr_t i = (at - first) / sizeof(UnitRecord);
      if (at >= first && i < uintptr_t(kUnitTableRecords) && &gUnitTable->units[i].flags == flags) {
        Words({1, int64_t(i)});
        return;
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
    AiMemory(s);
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
    for (const Model* m : s.targetList) Ref(m);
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

  // The radar: its modes and scan, the lock, and the contacts of its four frames. The labels
  // follow from the indices.
  void Radar(const RadarState& r) {
    Words({r.masterMode, r.velocityScale, r.acquisition, r.standby, r.stabilised, r.frameWidth,
           r.frameCountdown, r.range, r.halfWidth, r.halfHeight, r.frameIndex, r.frameContacts,
           r.scaleValue, r.unitCursor, r.closure, r.targetRange});
    for (int32_t m = 0; m < 3; ++m) {
      Words({r.submode[m], r.rangeIndex[m], r.azimuthIndex[m], r.barIndex[m]});
    }
    Ref(r.lockedTarget);
    Ref(r.nextLock);
    for (const RadarContact* frame : r.frames) {
      for (int32_t i = 0; i < kRadarFrameContacts; ++i) {
        const RadarContact& c = frame[i];
        if (c.object == nullptr) break;  // empty entries decide nothing, and the rest are empty
        Word(i);
        UnitObjectRef(c.object);
        Words({c.distance, c.bearing, c.flags});
      }
    }
  }

  // A model that the walks of the unit table found: hashed by its unit's index without a search.
  void UnitObjectRef(const Model* model) {
    const UnitRecord* unit = model->unit;
    if (gUnitTable != nullptr && unit >= gUnitTable->units &&
        unit < gUnitTable->units + kUnitTableRecords && unit->object == model) {
      Words({1, unit - gUnitTable->units});
      return;
    }
    Ref(model);
  }

  // What the AI keeps beyond the fields hashed with the aircraft's other state.
  void AiMemory(const AircraftState& s) { Word(s.guidedWeaponTimer); }

  // The radio's request, its counters and the queued call.
  void Radio() {
    Words({gRadioRequest, gRadioStep, gRadioAnswered, gRadioCounter, gRadioSubCounter,
           gRadioCallTime, gRadioCallSound, gRadioClaimTimer, gRadioResult});
    Ref(gRadioBase);
    Word(gRadioBaseArea != nullptr);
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
    Bytes(n.identifier, sizeof n.identifier);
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
  void KindState(const UnitRecord& unit, const ObjectKind* row) {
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
    Word(state != nullptr && units != nullptr ? units->StateIndex(state) : -1);
  }
};

// The kind's row of a unit that holds a state block (null for one that does not).
const ObjectKind* StateKindRow(const UnitRecord& unit) {
  if (!unit.created || unit.state == nullptr) return nullptr;
  return FindObjectKind(unit.kind);
}

}  // namespace

uint64_t HashSimulationState() {
  static std::vector<uint8_t> bytes;
  static UnitIndex units;
  if (gUnitTable != nullptr) units.Build(*gUnitTable);
  StateHasher h{bytes, gUnitTable != nullptr ? &units : nullptr};
  h.Words({gSimStep, gStepRandomState, gStepRandom1, gStepRandom2, gRandomSeed, gClockTicksOfDay,
           gClockElapsedTicks, gMissionSuccessPoints, gMissionFailurePoints, gUnitCount});
  if (gUnitTable == nullptr) return h.Digest();
  for (int32_t i = 0; i < kUnitTableRecords; ++i) {
    const UnitRecord& unit = gUnitTable->units[i];
    // Past the used records, one that was never created and names no kind cannot act: what it
    // holds stays as loaded.
    if (i >= gUnitCount) {
      if (!unit.created && unit.kind == 0 && unit.think == nullptr) continue;
      h.Word(i);
    }
    h.Record(unit);
    const Model* object = unit.object;
    if (object != nullptr) {
      h.Vec(object->position);
      h.Words({object->radius, object->flags & kSimulatedModelFlags});
    }
    // The state block is an AircraftState when its kind's row is an aircraft's (a killed
    // aircraft runs the wreck think but keeps the state).
    const ObjectKind* row = StateKindRow(unit);
    if (row != nullptr && row->destroy == DestroyAircraft) {
      h.Aircraft(*static_cast<const AircraftState*>(unit.state));
    }
    if (row != nullptr && row->think == StructureThink) {
      h.Structure(*static_cast<const StructureState*>(unit.state));
    }
    h.KindState(unit, row);
  }
  h.AircraftRef(gPlayerAircraft);
  h.AircraftRef(gWingman1);
  h.AircraftRef(gWingman2);
  FeedEffectState([](void* hasher, int64_t value) { static_cast<StateHasher*>(hasher)->Word(value); },
                  &h);
  h.Radio();
  return h.Digest();
}
