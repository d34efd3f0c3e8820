#include "sim/sim_state_hash.h"

#include <xxhash.h>
#if defined(__x86_64__) || defined(_M_X64)
// XXH3 on the widest vector unit the processor has, chosen when first called (the value is the
// same on every unit).
#include <xxh_x86dispatch.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/model_utils.h"
#include "graphics/object_database.h"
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

  void Grow(size_t n) {
    const size_t used = size_t(at - bytes.data());
    bytes.resize(std::max(2 * bytes.size(), used + n + 65536));
    at = bytes.data() + used;
    end = bytes.data() + bytes.size();
  }
  // A value as a 32-bit little-endian word (its low 32 bits).
  static void Store(uint8_t* to, int64_t value) {
    const uint32_t v = uint32_t(value);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(to, &v, sizeof v);
    } else {
      to[0] = uint8_t(v);
      to[1] = uint8_t(v >> 8);
      to[2] = uint8_t(v >> 16);
      to[3] = uint8_t(v >> 24);
    }
  }
  // Room for n more bytes, written through the cursor returned and then handed to Commit: the
  // writers below keep the cursor in a register instead of reloading the buffer's end at every
  // field.
  uint8_t* Reserve(size_t n) {
    if (size_t(end - at) < n) [[unlikely]] Grow(n);
    return at;
  }
  void Commit(uint8_t* w) { at = w; }
  // The values as words, in order.
  template <typename... Values>
  static uint8_t* Put(uint8_t* w, Values... values) {
    ((Store(w, int64_t(values)), w += 4), ...);
    return w;
  }
  static uint8_t* PutBytes(uint8_t* w, const void* data, size_t size) {
    if (size != 0) std::memcpy(w, data, size);
    return w + size;
  }
  // Words in memory: copied as they stand where memory holds them in the hash's byte order.
  static uint8_t* PutWordArray(uint8_t* w, const int32_t* values, size_t count) {
    if constexpr (std::endian::native == std::endian::little) {
      return PutBytes(w, values, count * sizeof(int32_t));
    } else {
      for (size_t i = 0; i < count; ++i) w = Put(w, values[i]);
      return w;
    }
  }
  // A unit record's stored fields (its run-time words stand for themselves elsewhere).
  uint8_t* Record(uint8_t* w, const UnitRecord& unit) {
    w = Put(w, unit.kind, unit.number, unit.flags, unit.commandPosition);
    w = PutBytes(w, unit.commands, sizeof unit.commands);
    static_assert(sizeof(Vector3) == 3 * sizeof(int32_t));
    w = PutWordArray(w, &unit.waypoints[0].x, 3 * size_t(kUnitWaypoints));
    return Put(w, unit.appearance);
  }
  uint64_t Digest() const { return XXH3_64bits(bytes.data(), size_t(at - bytes.data())); }
  uint8_t* Vec(uint8_t* w, const Vector3& v) { return Put(w, v.x, v.y, v.z); }
  uint8_t* Ang(uint8_t* w, const Angles3& a) { return Put(w, a.roll, a.pitch, a.heading); }
  // A control frame's controls; its repeat count belongs to the input log, not to the state.
  uint8_t* Frame(uint8_t* w, const ControlFrame& f) { return Put(w, f.command, f.stickX, f.stickY); }
  uint8_t* Point(uint8_t* w, const Vector3* p) {
    w = Put(w, p != nullptr);
    return p != nullptr ? Vec(w, *p) : w;
  }

  // A model referred to: none, a unit's object (by the unit's index), or another model (only
  // that it is one: a reference may outlive what it names, so it is not followed).
  uint8_t* Ref(uint8_t* w, const Model* model) {
    if (model == nullptr) {
      return Put(w, 0);
    }
    const int32_t i = units != nullptr ? units->ObjectIndex(model) : -1;
    if (i >= 0) {
      return Put(w, 1, i);
    }
    return Put(w, 2);
  }

  // A unit's flags word referred to (a weapon's target), by the unit's index.
  uint8_t* FlagsRef(uint8_t* w, const uint16_t* flags) {
    if (flags == nullptr) {
      return Put(w, 0);
    }
    if (gUnitTable != nullptr) {
      // An address inside the table is a unit's flags word only at that field's place.
      const uintptr_t first = reinterpret_cast<uintptr_t>(&gUnitTable->units[0].flags);
      const uintptr_t at = reinterpret_cast<uintptr_t>(flags);
      const uintptr_t i = (at - first) / sizeof(UnitRecord);
      if (at >= first && i < uintptr_t(kUnitTableRecords) && &gUnitTable->units[i].flags == flags) {
        return Put(w, 1, int64_t(i));
      }
    }
    return Put(w, 2);
  }

  // A model the state owns.
  uint8_t* Owned(uint8_t* w, const Model* model) {
    if (model == nullptr) {
      return Put(w, 0);
    }
    w = Put(w, 1);
    w = Vec(w, model->position);
    return Put(w, model->radius, model->flags & kSimulatedModelFlags);
  }

  uint8_t* Aircraft(uint8_t* w, const AircraftState& s) {
    // The player's frame is the step's input, the same in a flight and its replay by
    // construction; only which frame the aircraft reads is state. The own frame is what the AI
    // pilot (or the network) wrote.
    w = Put(w, s.frame == nullptr ? 0 : s.frame == &s.ownFrame ? 1 : 2);
    w = Frame(w, s.ownFrame);
    w = Put(w, s.stateFlags, s.taskTimer, s.damage, s.radarAlternatePage, s.warningCountdown,
           s.wheelHeight, s.bellyHeight, s.catapultHeading, s.scoreValue, s.savedCommandPosition,
           s.savedWaypoint, s.pitchTrim, s.radioFlags, s.skill, s.aiState, s.aiSearchState,
           s.aiTimer, s.attackMode, s.wantedSpeed, s.aiTargetDistance, s.closure, s.aiHeading,
           s.formationSlot, s.formationTable);
    w = Vec(w, s.aiPoint);
    w = Ref(w, s.aiTarget);
    w = Ref(w, s.followed);
    w = Put(w, s.followCountdown, s.unitCursor, s.claimedBase);
    w = Radar(w, s.radar);
    w = AiMemory(w, s);
    w = Nav(w, s.nav);
    w = Rack(w, s.rack);
    w = Seat(w, s.seat);
    w = Owned(w, s.seatModel);
    w = Owned(w, s.seatShadowModel);
    w = Put(w, s.stickRoll, s.stickPitch, s.smoothedRoll, s.smoothedPitch, s.rudder, s.flapRate,
           s.flapAngle, s.gearRate, s.gearAngle, s.hookRate, s.hookAngle, s.speedBrakeRate,
           s.speedBrakeAngle, s.chaffCount, s.chaffTimer, s.flareCount, s.flareTimer, s.throttle,
           s.leftEngineSpeed, s.rightEngineSpeed, s.afterburnerStage, s.leftAfterburner,
           s.rightAfterburner, s.fuel);
    w = Ref(w, s.gunTarget);
    w = Ref(w, s.lockedWeaponTarget);
    w = Owned(w, s.releasedStore);
    w = Ref(w, s.designatedTarget);
    for (const Model* m : s.targetList) w = Ref(w, m);
    w = Put(w, s.cursorAzimuth, s.cursorElevation, s.cursorRange);
    w = Vec(w, s.targetPoint);
    w = Put(w, s.targetWork[0], s.targetWork[1], s.targetWork[2], s.targetRange, s.inRange,
           s.radarCursorMotion, s.radarCursorCountdown, s.radarCursorStep, s.radarCursorX,
           s.radarCursorY, s.smoothedGroundHeight, s.angleOfAttack, s.sideslip, s.surfaceKind,
           s.aircraftFlags, s.thrust, s.rollRatePerformance, s.emptyWeight, s.fuelCapacity,
           s.maximumSpeed, s.stallSpeed, s.liftSpeed, s.controlSpeed, s.sinkLimit, s.loadLimit,
           s.thrustFactor, s.reserved, s.liftFactor);
    w = Vec(w, s.fineVelocity);
    w = Vec(w, s.velocity);
    w = Vec(w, s.bodyVelocity);
    w = Put(w, s.speed);
    w = Vec(w, s.position);
    w = Ang(w, s.angles);
    w = Put(w, s.pitchRate, s.yawRate, s.rollRate, s.heightAboveGround, s.lift, s.sideForce);
    w = Ref(w, s.waitObject);
    for (int32_t i = 0; i < 3; ++i) {
      w = Owned(w, s.wreckPieces[i]);
      for (int32_t v : s.wreckWork[i]) w = Put(w, v);
      w = Vec(w, s.wreckOffsets[i]);
    }
    return Put(w, s.drawnPitch, s.pullUpCountdown, s.instructionStep, s.instructionPosition, s.routePoint,
           s.overGroundPlane, s.groundPlane[0], s.groundPlane[1], s.groundPlane[2], s.stoppedSteps,
           s.arrivalSink);
  }

  // The radar: its modes and scan, the lock, and the contacts of its four frames. The labels
  // follow from the indices.
  uint8_t* Radar(uint8_t* w, const RadarState& r) {
    w = Put(w, r.masterMode, r.velocityScale, r.acquisition, r.standby, r.stabilised, r.frameWidth,
           r.frameCountdown, r.range, r.halfWidth, r.halfHeight, r.frameIndex, r.frameContacts,
           r.scaleValue, r.unitCursor, r.closure, r.targetRange);
    for (int32_t m = 0; m < 3; ++m) {
      w = Put(w, r.submode[m], r.rangeIndex[m], r.azimuthIndex[m], r.barIndex[m]);
    }
    w = Ref(w, r.lockedTarget);
    w = Ref(w, r.nextLock);
    for (const RadarContact* frame : r.frames) {
      for (int32_t i = 0; i < kRadarFrameContacts; ++i) {
        const RadarContact& c = frame[i];
        if (c.object == nullptr) break;  // empty entries decide nothing, and the rest are empty
        w = Put(w, i);
        w = UnitObjectRef(w, c.object);
        w = Put(w, c.distance, c.bearing, c.flags);
      }
    }
    return w;
  }

  // A model that the walks of the unit table found: hashed by its unit's index without a search.
  uint8_t* UnitObjectRef(uint8_t* w, const Model* model) {
    const UnitRecord* unit = model->unit;
    if (gUnitTable != nullptr && unit >= gUnitTable->units &&
        unit < gUnitTable->units + kUnitTableRecords && unit->object == model) {
      return Put(w, 1, unit - gUnitTable->units);
    }
    return Ref(w, model);
  }

  // What the AI keeps beyond the fields hashed with the aircraft's other state.
  uint8_t* AiMemory(uint8_t* w, const AircraftState& s) { return Put(w, s.guidedWeaponTimer); }

  // The radio's request, its counters and the queued call.
  uint8_t* Radio(uint8_t* w) {
    w = Put(w, gRadioRequest, gRadioStep, gRadioAnswered, gRadioCounter, gRadioSubCounter,
           gRadioCallTime, gRadioCallSound, gRadioClaimTimer, gRadioResult);
    w = Ref(w, gRadioBase);
    return Put(w, gRadioBaseArea != nullptr);
  }

  uint8_t* Nav(uint8_t* w, const NavBlock& n) {
    w = Put(w, n.steerByWaypoint);
    w = Point(w, n.aiPoint);
    w = Put(w, n.aiModeValue, n.aiPointDistance, n.engagedMode, n.selectedMode, n.heldHeading,
           n.heldRoll, n.heldPitch, n.heldAltitude, n.smoothedHeadingError, n.rollCommand,
           n.pitchCommand, n.approachCoupling, n.coupledDistance, n.glideDeviation,
           n.localizerDeviation);
    w = Ref(w, n.coupledStation);
    w = Put(w, n.stationSearchIndex, n.selectedStation, n.stationBearing, n.stationDistance);
    w = PutBytes(w, n.identifier, sizeof n.identifier);
    w = Vec(w, n.stationPosition);
    w = Put(w, n.selectedWaypoint, n.waypointBearing, n.waypointDistance);
    return Vec(w, n.waypointPosition);
  }

  // The store type as its index in the table (or -1 none, -2 not one of the table's rows).
  uint8_t* StoreTypeRef(uint8_t* w, const StoreType* type) {
    if (type == nullptr) {
      return Put(w, -1);
    }
    const bool inTable = type >= gStoreTypes && type < gStoreTypes + kStoreTypeCount;
    return Put(w, inTable ? int64_t(type - gStoreTypes) : -2);
  }

  uint8_t* Rack(uint8_t* w, const WeaponRack& r) {
    w = Put(w, r.built, r.rackFlags, r.side, r.unlimited);
    w = Vec(w, r.gunOffset);
    w = Put(w, r.gunSlot, r.roundsAlive, r.ammunition);
    w = Owned(w, r.gunModel);
    w = GunRounds(w, r);
    for (const ActiveWeapon& weapon : r.weapons) {
      w = Put(w, weapon.inFlight);
      if (!weapon.inFlight) continue;  // a free slot's leftovers decide nothing
      w = Put(w, weapon.flags, weapon.storeClass, weapon.burnCountdown, weapon.launchCountdown);
      w = Ang(w, weapon.angles);
      w = Vec(w, weapon.velocity);
      w = Owned(w, weapon.model);
      w = Put(w, weapon.thrust, weapon.turnFactor, weapon.blast, weapon.lastAzimuth, weapon.lastElevation, weapon.azimuthCommand,
             weapon.elevationCommand);
      w = FlagsRef(w, weapon.targetFlags);
      w = Point(w, weapon.targetPoint);
      w = Vec(w, weapon.fixedPoint);
    }
    // A store still on the rack is shown or hidden by the views (its model's flags and place are
    // theirs); one that has left is the simulation's.
    for (const RackStation& st : r.stations) {
      w = Put(w, st.storeIndex, st.storeFlags, st.count);
      for (int32_t i = 0; i < 2; ++i) {
        w = Vec(w, st.attach[i]);
        if (i < st.count) {
          w = Put(w, st.models[i] != nullptr);
        } else {
          w = Owned(w, st.models[i]);
        }
      }
    }
    w = Put(w, r.heatMissiles, r.radarMissiles, r.selectionFlags, r.weaponMode, r.airStoreIndex,
           r.groundStoreIndex, r.selectedStation, r.selectedCount);
    w = StoreTypeRef(w, r.selectedType);
    return Put(w, r.dragTotal, r.storesWeight, r.externalFuel);
  }

  // The gun's rounds in flight: positions in the gun model's vertices 0..31, velocities in
  // 32..63, the live ones marked in the rack.
  uint8_t* GunRounds(uint8_t* w, const WeaponRack& r) {
    const Model* gun = r.gunModel;
    if (gun == nullptr || gun->vertexSet == nullptr || gun->vertexSet->vertices == nullptr ||
        ModelVertexRoom(gun) < 2 * kGunRounds) {
      return w;
    }
    const ModelVertex* v = gun->vertexSet->vertices;
    // The live rounds in slot order (a bit of the word for each slot).
    static_assert(kGunRounds == 32);
    for (uint32_t live = r.roundsAlive; live != 0; live &= live - 1) {
      const int32_t i = std::countr_zero(live);
      w = Put(w, v[i].x, v[i].y, v[i].z, v[kGunRounds + i].x, v[kGunRounds + i].y,
             v[kGunRounds + i].z);
    }
    return w;
  }

  uint8_t* Seat(uint8_t* w, const EjectionSeat& seat) {
    w = Put(w, seat.timer, seat.state, seat.parachuteCount, seat.inWater);
    w = Vec(w, seat.velocity);
    w = Vec(w, seat.thrust);
    w = Vec(w, seat.position);
    w = Ang(w, seat.angles);
    w = Owned(w, seat.seat);
    return Owned(w, seat.shadow);
  }

  // The model is the unit's own object (the fire once a flow station burns), hashed with it; the
  // watched objects are cached lookups that the program finds again.
  uint8_t* Structure(uint8_t* w, const StructureState& s) {
    return Put(w, s.flags, s.scoreValue, s.nearCursor, s.waitUntil);
  }

  // The ground-unit record every vehicle, site and ship keeps; its watched objects are cached
  // lookups that the command list finds again.
  uint8_t* Vehicle(uint8_t* w, const VehicleBehaviour& s) {
    w = Put(w, s.flags, s.groundHeight, s.scoreValue, s.maxSpeed, s.acceleration, s.turnRate,
           s.waitUntil, s.nearCursor, s.targetSpeed, s.speed, s.skill, s.stopTimer, s.shellTimer,
           s.lastSurface, s.heightOffset, s.wreckSettled);
    w = Radar(w, s.radar);
    w = Rack(w, s.rack);
    w = Vec(w, s.destination);
    w = Ang(w, s.angles);
    w = Vec(w, s.shellImpact);
    w = Vec(w, s.velocity);
    for (int32_t i = 0; i < kVehicleWreckParts; ++i) {
      w = Owned(w, s.wreckParts[i]);
      w = Vec(w, s.wreckVelocity[i]);
    }
    return w;
  }

  uint8_t* GunVehicle(uint8_t* w, const GunVehicleState& s) {
    w = Vehicle(w, s);
    w = Ref(w, s.target);
    w = Ang(w, s.aim);
    w = Vec(w, s.lastTargetPosition);
    w = Put(w, s.unitNumber);
    return Owned(w, s.gunModel);
  }

  uint8_t* SamSite(uint8_t* w, const SamSiteState& s) {
    w = Vehicle(w, s);
    w = Ref(w, s.target);
    w = Ang(w, s.aim);
    for (int32_t i = 0; i < kSamLaunchers; ++i) {
      w = Owned(w, s.launchers[i]);
      w = Put(w, s.reload[i]);
    }
    return Put(w, s.radarTimer, s.unitNumber, s.range);
  }

  uint8_t* GralSite(uint8_t* w, const GralSiteState& s) {
    w = Vehicle(w, s);
    w = Put(w, s.reload, s.unitNumber);
    w = Ref(w, s.target);
    return Ang(w, s.aim);
  }

  // The wake hangs on the hull and the scene carries it along when it draws: only its flags are
  // the simulation's.
  uint8_t* Ship(uint8_t* w, const ShipState& s) {
    w = Vehicle(w, s);
    w = Put(w, s.shipFlags, s.hits, s.phaseStart);
    w = Vec(w, s.towerOffset);
    for (int32_t i = 0; i < kShipParts; ++i) {
      const Model* part = s.parts[i];
      if (i == 1 && part != nullptr) {
        w = Put(w, part->flags & kSimulatedModelFlags);
      } else {
        w = Owned(w, part);
      }
    }
    return w;
  }

  uint8_t* Rotorcraft(uint8_t* w, const RotorcraftState& s) {
    w = Put(w, s.flags, s.scoreValue, s.waitUntil, s.damage, s.verticalSpeed, s.speed,
           s.heightAboveGround, s.landingSpot, s.avoidTimer, s.distanceToGo, s.wantedSpeed,
           s.wantedHeading, s.nearCursor);
    w = Vec(w, s.position);
    w = Ang(w, s.angles);
    w = Vec(w, s.destination);
    return Owned(w, s.shadow);
  }

  // The kind state of a unit of the ground, sea and rotorcraft families and of the birds, by its
  // kind's row (a destroyed vehicle runs the wreck think but keeps its record).
  uint8_t* KindState(uint8_t* w, const UnitRecord& unit, const ObjectKind* row) {
    if (row == nullptr) return w;
    const void* state = unit.state;
    if (row->think == VehicleThink || row->think == Ss1cSiteThink) {
      w = Vehicle(w, *static_cast<const VehicleBehaviour*>(state));
      if (row->think == Ss1cSiteThink) w = Ang(w, static_cast<const Ss1cSiteState*>(state)->aim);
    } else if (row->think == GunVehicleThink) {
      w = GunVehicle(w, *static_cast<const GunVehicleState*>(state));
    } else if (row->think == SamSiteThink) {
      w = SamSite(w, *static_cast<const SamSiteState*>(state));
    } else if (row->think == GralSiteThink) {
      w = GralSite(w, *static_cast<const GralSiteState*>(state));
    } else if (row->think == ShipThink) {
      w = Ship(w, *static_cast<const ShipState*>(state));
    } else if (row->think == RotorcraftThink) {
      w = Rotorcraft(w, *static_cast<const RotorcraftState*>(state));
    } else if (row->think == BirdThink) {
      w = Put(w, BirdWantedHeading(&unit));
    }
    return w;
  }

  // The index of the unit whose state this is (-1 none).
  uint8_t* AircraftRef(uint8_t* w, const AircraftState* state) {
    return Put(w, state != nullptr && units != nullptr ? units->StateIndex(state) : -1);
  }
};

// The kind's row of a unit that holds a state block (null for one that does not). The kinds'
// table is constant: each record keeps the row of the kind it last named.
const ObjectKind* StateKindRow(int32_t index, const UnitRecord& unit) {
  if (!unit.created || unit.state == nullptr) return nullptr;
  struct Known {
    uint32_t kind = 0;
    const ObjectKind* row = nullptr;
    bool found = false;
  };
  static Known known[kUnitTableRecords];
  Known& k = known[index];
  if (!k.found || k.kind != unit.kind) k = Known{unit.kind, FindObjectKind(unit.kind), true};
  return k.row;
}

// Room that one unit's part of the hash never exceeds: every field hashed takes at most four
// bytes for each byte it occupies (a byte or a half word becomes a word, a reference a few
// words), and the only words taken from outside the unit's record and state are the gun's
// rounds (32 of 24 bytes), well inside the spare.
constexpr size_t kLargestKindState =
    std::max({sizeof(VehicleBehaviour), sizeof(Ss1cSiteState), sizeof(GunVehicleState),
              sizeof(SamSiteState), sizeof(GralSiteState), sizeof(ShipState),
              sizeof(RotorcraftState)});
constexpr size_t kUnitBytesBound =
    4 * (sizeof(UnitRecord) + sizeof(AircraftState) + sizeof(StructureState) + kLargestKindState) +
    4096;
// The globals before the units and the references and the radio after them.
constexpr size_t kGlobalBytesBound = 4096;

}  // namespace

uint64_t HashSimulationState() {
  static std::vector<uint8_t> bytes;
  static UnitIndex units;
  if (gUnitTable != nullptr) units.Build(*gUnitTable);
  StateHasher h{bytes, gUnitTable != nullptr ? &units : nullptr};
  // The mission clock is the views' (see the header): no simulation code reads it.
  h.Commit(StateHasher::Put(h.Reserve(kGlobalBytesBound), gSimStep, gStepRandomState,
                            gStepRandom1, gStepRandom2, gRandomSeed, gMissionSuccessPoints,
                            gMissionFailurePoints, gUnitCount));
  if (gUnitTable == nullptr) return h.Digest();
  for (int32_t i = 0; i < kUnitTableRecords; ++i) {
    const UnitRecord& unit = gUnitTable->units[i];
    // Past the used records, one that was never created and names no kind cannot act: what it
    // holds stays as loaded.
    if (i >= gUnitCount && !unit.created && unit.kind == 0 && unit.think == nullptr) continue;
    uint8_t* const start = h.Reserve(kUnitBytesBound);
    uint8_t* w = start;
    if (i >= gUnitCount) w = StateHasher::Put(w, i);
    w = h.Record(w, unit);
    const Model* object = unit.object;
    if (object != nullptr) {
      w = h.Vec(w, object->position);
      w = StateHasher::Put(w, object->radius, object->flags & kSimulatedModelFlags);
    }
    // The state block is an AircraftState when its kind's row is an aircraft's (a killed
    // aircraft runs the wreck think but keeps the state).
    const ObjectKind* row = StateKindRow(i, unit);
    if (row != nullptr && row->destroy == DestroyAircraft) {
      w = h.Aircraft(w, *static_cast<const AircraftState*>(unit.state));
    }
    if (row != nullptr && row->think == StructureThink) {
      w = h.Structure(w, *static_cast<const StructureState*>(unit.state));
    }
    w = h.KindState(w, unit, row);
    if (size_t(w - start) > kUnitBytesBound) {
      std::fprintf(stderr, "state hash: unit %d wrote past the room its record and state allow\n", i);
      std::abort();
    }
    h.Commit(w);
  }
  uint8_t* w = h.Reserve(kGlobalBytesBound);
  w = h.AircraftRef(w, gPlayerAircraft);
  w = h.AircraftRef(w, gWingman1);
  h.Commit(h.AircraftRef(w, gWingman2));
  FeedEffectState(
      [](void* hasher, const int64_t* values, int32_t count) {
        StateHasher* to = static_cast<StateHasher*>(hasher);
        uint8_t* w = to->Reserve(4 * size_t(count));
        for (int32_t i = 0; i < count; ++i) w = StateHasher::Put(w, values[i]);
        to->Commit(w);
      },
      &h);
  h.Commit(h.Radio(h.Reserve(kGlobalBytesBound)));
  return h.Digest();
}
