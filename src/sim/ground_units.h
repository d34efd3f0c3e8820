// The behaviour every unit on the ground or the sea surface shares (vehicles, gun vehicles, missile
// sites and ships): one VehicleBehaviour record per unit, the per-step movement over the terrain
// (VehicleTick), the run-time command opcodes as ground units execute them, destruction with its
// flying wreck parts, and the helpers the rotorcraft and the structures use too (a unit near, a
// model's point copied into a waypoint, the explosion command, the timed and "inside" waits).
//
// Records are allocated once, zeroed, by the kind's create handler and never move: the weapon
// rack points at the record's own velocity and aim, weapons point at the destination.
#pragma once

#include <cstdint>
#include <new>

#include "platform/fixed_math.h"
#include "platform/vector_math.h"
#include "sim/radar.h"
#include "sim/unit_commands.h"
#include "sim/weapons.h"

struct Model;
struct UnitRecord;

// VehicleBehaviour flags.
constexpr uint16_t kVehicleDestroyed = 0x0002;
constexpr uint16_t kVehicleDamaged = 0x0004;    // a ship that was hit (waited for by opcode 54)
constexpr uint16_t kVehicleReported = 0x0010;   // the destroying hit was reported
constexpr uint16_t kVehicleMoving = 0x0040;
constexpr uint16_t kVehicleScored = 0x0080;     // score value or script points counted
constexpr uint16_t kVehicleFragile = 0x0100;    // a zero-blast hit destroys it
constexpr uint16_t kVehicleFixedGun = 0x0200;   // the whole unit turns to aim
constexpr uint16_t kVehicleShellGun = 0x0400;   // opcode 41 fires a ballistic shell
constexpr uint16_t kVehicleWaterUnit = 0x0800;  // moves on water only

constexpr int32_t kVehicleWreckParts = 3;
// Blast of a landing shell, and the speed of a shell in flight (units per step).
constexpr int32_t kShellBlast = 24000;
constexpr int32_t kShellSpeed = 5063;

struct VehicleBehaviour {
  uint16_t flags;
  // The ground height found under the unit this step. Kept whole: nothing reads a truncated form.
  int32_t groundHeight;
  int16_t scoreValue;
  int16_t maxSpeed, acceleration, turnRate;
  RadarState radar;
  WeaponRack rack;             // side 2 friendly, 1 otherwise
  int32_t waitUntil;           // end step of a timed wait; 0 none
  uint16_t nearCursor;         // unit search of opcode 52
  int16_t targetSpeed, speed, skill;
  int32_t stopTimer;           // steps of forced braking left
  Vector3 destination;         // x and z steer; SS1C keeps its aim height in y
  Angles3 angles;              // slope roll, slope pitch, hull heading
  UnitRecord* unit;
  Model* watchObject;          // cached lookups of opcodes 52 and 55
  Model* watchArea;
  int32_t shellTimer;          // steps until a fired shell lands; 0 none
  Vector3 shellImpact;
  Model* wreckParts[kVehicleWreckParts];
  Vector3 wreckVelocity[kVehicleWreckParts];
  // Of this project. The unit's model (the registry links it to the record only after the
  // create handler returns); the surface type of the unit's own last ground query (a shared query
  // state would hand one unit another's answer); a height the hull keeps above the ground (the
  // tanker floats 360 higher); the velocity of the last step, which the rack gives its rounds.
  Model* model;
  uint16_t lastSurface;
  int32_t heightOffset;
  Vector3 velocity;
  // The wreck parts' offsets from the hull as the database holds them, and which parts have
  // come to rest or gone (bit per part): a part at rest is no longer moved.
  Vector3 wreckOffset[kVehicleWreckParts];
  uint8_t wreckSettled;
};

// The gun vehicles (AAAS, ZS23, BOAT, HOVR) append their target and aim.
struct GunVehicleState : VehicleBehaviour {
  Model* target;
  Angles3 aim;                 // 0, gun elevation, gun heading: the rack fires along it
  Vector3 lastTargetPosition;
  int32_t unitNumber;
  // The gun model ("KINDa"), which rides on the hull at its offset as the database holds it and
  // turns with the aim; null when none.
  Model* gunModel;
  Vector3 gunOffset;
};

// A zeroed record of type T (a VehicleBehaviour or one that extends it), or null.
template <typename T>
T* NewGroundState() {
  void* block = AllocZeroed(int32_t(sizeof(T)));
  return block ? new (block) T{} : nullptr;
}

// The start: turn rate, speed limits, the destination (waypoint 1), the radar, the start opcodes
// (target class, side, skill, start waypoint, heading, score, copied points), the move to
// waypoint 0 when the start left the model at x = z = 0, the orientation and the push clear of
// obstacles. 1, or 0 when the orientation cannot be set.
int32_t InitVehicleBehaviour(VehicleBehaviour* state, UnitRecord* unit, Model* model,
                             int32_t turnRate, int32_t maxSpeed, int32_t acceleration);
// One step of movement and at most one instruction of the command list.
void VehicleTick(VehicleBehaviour* state, UnitRecord* unit);
// Destroys the unit once: the model goes, the score counts, the wreck parts fly (blast 0 counts
// as 3600 and applies an impact of its own), the think becomes VehicleWreckThink.
void DestroyVehicle(VehicleBehaviour* state, int32_t blast);
void VehicleWreckThink(UnitRecord* unit);
// Fires a ballistic shell (range 0: at the destination; n: n x 12000 ahead, scattered sideways).
void FireShell(VehicleBehaviour* state, Model* model, int32_t range);
// Backs the model off along its heading while it stands in a small obstacle.
void PushVehicleClearOfObstacles(VehicleBehaviour* state, Model* model);
// The record of the unit owning `model` when its think handler is one of the ground families'
// (vehicle, ship, SAM site, gun vehicle, SS1C); else null.
VehicleBehaviour* GetGroundUnitState(const Model* model);
// The kind of a unit's behaviour as the radar's sea search tells ships from the rest:
// kVehicleBehaviourShip for a unit that thinks as a ship, 0 for any other.
constexpr int32_t kVehicleBehaviourShip = 2;
int32_t GetVehicleBehaviourKind(const UnitRecord* unit);
// The radar switched off, or on in the ground mode, as the command list and the sites' crews
// switch it.
void SwitchGroundUnitRadar(RadarState* radar, bool on);

// Moves a model to `position` and files it again in the collision grid (the global list for
// moving things, else the list of the cell it now stands in).
void PlaceModelInGrid(Model* model, const Vector3& position, int32_t global);
// Files a model that may already be filed elsewhere.
void RefileInCollisionGrid(Model* model, int32_t global);

// A site placed from a numbered map object ("AAAS00" with the unit's number): with an empty
// command list the object's position becomes waypoint 0 and a default list is written (skill,
// side and target class by the RED or BLUE territory it stands in, start there, radar on). False
// when the list is empty and there is no such object.
bool PlaceSiteFromMapObject(UnitRecord* unit, const char* name);

// The nearest unit of the other side within `range` (largest axis difference) whose model is
// active; airborne units only when `airborneOnly`. A unit of neither side has no enemies. Ties go
// to the first in table order.
Model* FindNearestEnemy(const UnitRecord* unit, const Vector3& position, int32_t range,
                        bool airborneOnly);

// Helpers of every family's command list.
//
// Whether the unit the nine operand bytes name (distance, kind, name characters) is near the
// caller's model; the cursor and the cached unit carry the search from step to step. A named
// unit that does not exist counts as near (the wait would never end).
bool IsUnitNear(UnitRecord* unit, Model* model, const uint8_t* operands, uint16_t* cursor,
                Model** cached);
// Waypoint `waypoint` := vertex `vertex` of polygon group `group` of the named model (or the
// model's position when the group has no such vertex). Nothing for an unknown model.
void CopyObjectPointToWaypoint(UnitRecord* unit, uint8_t waypoint, uint8_t vertex, uint8_t group,
                               const char* modelName);
// The explosion command n at the model: n of 4 or more damages everything within 420000 (the area
// blast), a smaller n applies an impact of blast n x 12000.
void ExplodeAsGroundUnit(UnitRecord* unit, Model* model, int32_t n);
// Timed waits 47..50: armed on the first step, over on the first step past the end.
bool TimedWaitOver(int32_t* waitUntil, const UnitInstruction& instruction);
// The "inside" wait 55: the unit named by the second operand inside the model named by the first;
// over as well when either is missing or the area has no polygons. The lookups are cached.
bool InsideWaitOver(Model** area, Model** object, const UnitInstruction& instruction);
// The start instructions every family without a flight model reads alike: the score value (23
// and 24) and a map object's point copied to a waypoint (63). False for any other.
bool ApplySharedStart(UnitRecord* unit, const StartInstruction& start, int16_t* scoreValue);
// The instructions every command list of a unit without a flight model reads alike: the
// explosion (42), the timed waits (47..50), the unit-near wait (52), the inside wait (55), a
// sound (57) and the jump (58). The fields are the caller's record's.
struct ListWaits {
  int32_t* waitUntil;
  uint16_t* nearCursor;
  Model** watchObject;
  Model** watchArea;
};
enum class ListStep {
  kNotShared,  // another opcode: the caller's own
  kWaiting,    // not over yet: the position stays
  kNext,       // over: the position moved past it
  kJumped,     // the position was set
};
ListStep RunSharedListInstruction(UnitRecord* unit, Model* model, const UnitInstruction& instruction,
                                  const ListWaits& waits);
// A score value to the mission: positive to the success points, negative (its magnitude) to the
// failure points.
void ScoreMissionPoints(int32_t value);
// Success (60) or failure (61) points n once: `scored` is the caller's flag bit in *flags.
template <typename F>
void AddScriptPointsOnce(F* flags, F scored, bool success, int32_t n) {
  if (*flags & scored) return;
  ScoreMissionPoints(success ? n : -n);
  *flags = F(*flags | scored);
}
