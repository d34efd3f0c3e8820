// The flight's unit table: every simulated thing of a flight is one UnitRecord in it. This module
// loads a mission's units, runs the fixed simulation step over them, is the one damage entry for
// any 3D object, and tears the units down at the end of the flight.
//
// In memory the records are native structs with native pointers. The stored form (archive members
// "PDBnnn", the second half of replay files) is 8 bytes of head and 100 records of 514 bytes, all
// multi-byte fields big-endian; it is read and written only through the codecs below. The handler,
// object and state words of a stored record are written as 0 and never trusted when read: the
// last word carries the appearance percentage in a file and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vector_math.h"

struct Model;
struct UnitRecord;

constexpr int32_t kUnitTableRecords = 100;
constexpr int32_t kUnitCommandBytes = 201;
constexpr int32_t kUnitWaypoints = 24;
constexpr size_t kUnitRecordBytes = 514;
constexpr size_t kUnitTableHeadBytes = 8;
constexpr size_t kUnitTableBytes = kUnitTableHeadBytes + kUnitTableRecords * kUnitRecordBytes;  // 51,408

// Stored offsets inside one record (the command bytes are addressed by them: the opcode of the
// current instruction is record byte 9 + position).
constexpr size_t kUnitRecordCommandOffset = 9;
constexpr size_t kUnitRecordWaypointOffset = 210;
constexpr size_t kUnitRecordLastWordOffset = 510;

// Unit flags.
constexpr uint16_t kUnitFriendly = 0x0001;
constexpr uint16_t kUnitEnemy = 0x0002;
constexpr uint16_t kUnitEnginesRunning = 0x0004;
constexpr uint16_t kUnitAfterburner = 0x0008;
constexpr uint16_t kUnitFlareReleased = 0x0010;
constexpr uint16_t kUnitSeenBeyondRange = 0x0020;
constexpr uint16_t kUnitRadarEmitting = 0x0040;
constexpr uint16_t kUnitChaffReleased = 0x0080;
constexpr uint16_t kUnitLightsOn = 0x0100;
constexpr uint16_t kUnitMissileAtPlayer = 0x0200;
constexpr uint16_t kUnitTracksPlayer = 0x0400;
constexpr uint16_t kUnitTrackedByRadar = 0x0800;
constexpr uint16_t kUnitTrackedByWeapon = 0x1000;
constexpr uint16_t kUnitGroundMoving = 0x2000;
constexpr uint16_t kUnitAirborne = 0x4000;
constexpr uint16_t kUnitSurface = 0x8000;

// The four handlers of a kind. create returns the unit's state block (null when the unit can't be
// created), runs the unit's start opcodes and may store the unit's model through `object`. think is
// one simulation step. hit returns non-zero when this hit destroyed the unit; source class 0..3
// says who dealt it (3 the player), blast is the weapon's blast in world units. destroy frees what
// create built.
using UnitCreateHandler = void* (*)(UnitRecord* unit, Model** object);
using UnitThinkHandler = void (*)(UnitRecord* unit);
using UnitHitHandler = int32_t (*)(UnitRecord* unit, int32_t sourceClass, int32_t blast);
using UnitDestroyHandler = void (*)(UnitRecord* unit);

// Four ASCII characters, the first in the most significant byte: MakeKindCode("SV41").
constexpr uint32_t MakeKindCode(const char (&code)[5]) {
  return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
         uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3]));
}

struct UnitRecord {
  uint32_t kind;                         // 0 ends the used part of the table
  int16_t number;                        // 0..99; with the kind it names the unit ("SV41-00")
  uint16_t flags;                        // kUnit* bits
  uint8_t commandPosition;               // the next opcode is commands[commandPosition]
  uint8_t commands[kUnitCommandBytes];   // the unit's command program
  Vector3 waypoints[kUnitWaypoints];     // world units, y the height
  UnitThinkHandler think;                // run time
  UnitHitHandler hit;                    // run time
  Model* object;                         // run time: the unit's 3D object
  void* state;                           // run time: the state block its create handler returned
  uint32_t appearance;                   // from the file: percentage 0..100, 0 meaning 100
  bool created;                          // run time: create succeeded, destroy is owed
};

struct UnitTable {
  uint16_t hour;        // mission start 0..23
  uint16_t minute;      // 0..59
  uint16_t skyFlag;     // non-zero: overcast sky
  uint16_t visibility;  // 1 haze, 2 fog, anything else clear
  UnitRecord units[kUnitTableRecords];
};

// One row of the kind registry.
struct ObjectKind {
  uint32_t code;
  UnitCreateHandler create;
  UnitThinkHandler think;
  UnitHitHandler hit;
  UnitDestroyHandler destroy;
};

// Codecs of the stored form. Decoding takes the fields as stored and leaves every run-time field
// (handlers, object, state, created) cleared; it fails (false, *out cleared) when fewer bytes
// than the stored size are given. Encoding writes the run-time words as 0 and the appearance
// percentage as the last word; it fails when the buffer is smaller than the stored size.
bool DecodeUnitRecord(const uint8_t* data, size_t size, UnitRecord* out);
bool EncodeUnitRecord(const UnitRecord& unit, uint8_t* out, size_t size);
bool DecodeUnitTable(const uint8_t* data, size_t size, UnitTable* out);
bool EncodeUnitTable(const UnitTable& table, uint8_t* out, size_t size);

// The unit's name: four kind characters, '-', the number as two decimal digits, NUL (8 bytes).
// A number outside 0..99 is written modulo 100 so the name always has its fixed shape.
void FormatUnitName(uint32_t kind, int16_t number, char out[8]);

// Globals of the running flight.
extern UnitTable* gUnitTable;        // null outside a flight
extern int32_t gUnitCount;           // units created by the load
extern uint32_t gSimStep;            // simulation steps since the load
extern uint32_t gStepRandomState;    // the step generator (x * 1103515245 + 12345)
extern int32_t gStepRandom1;         // its two outputs of the current step, shifted right 8
extern int32_t gStepRandom2;
extern const int16_t gKillTallyIndex[32];  // result counter of a kill, per root group id 48..79
extern const uint8_t gRandomBitPatterns[4][32];
extern const uint32_t gModelUnitKinds[11];

// The player's aircraft (set when its unit is created) and the two wingmen (set by
// FindPlayerStartUnits); null outside a flight.
struct AircraftState;
extern AircraftState* gPlayerAircraft;
extern AircraftState* gWingman1;
extern AircraftState* gWingman2;

// What the flight start hands the simulation from its flight settings and flight record, and
// what the load hands back for the record. The flight start fills the link before
// LoadMissionUnits and copies the failing-unit name into the record's Name 1 field after a
// failed load.
struct SimFlightLink {
  UnitTable* preloadedTable;  // a replay's own table (never changed by the load), or null
  int32_t cloudsAndStars;     // flight settings options, as the settings record holds them
  int32_t objectDetail;
  int32_t atmospherics;
  int32_t detail;
  int32_t groundClutter;
  int32_t* resultCounters;    // the flight record's ten result counters; null: kills not tallied
};
constexpr int32_t kFlightResultCounters = 10;
extern SimFlightLink gSimFlightLink;
extern char gFailingUnitName[32];  // the first unit whose creation failed, "" when none
// Mission points gathered during the flight; the outcome is decided at 100 (aircraft damage).
extern int32_t gMissionSuccessPoints;
extern int32_t gMissionFailurePoints;

// Loads the mission's units (table "PDB" theatre x 100 + mission, databases "TDB" theatre x 100
// and "MDB" theatre x 100 + mission), rolls their appearance, creates them through the kind
// registry and finds the player's wingmen. 0 on failure (theatre outside 0..9 or mission outside
// 0..99, missing member or database, a unit that can't be created, no player aircraft), non-zero
// on success. Needs the archive open and the
// trigonometric tables loaded (they seed the appearance roll's generator).
int16_t LoadMissionUnits(int32_t mission, int32_t theatre, uint32_t seed);
// One simulation step: both step generator outputs, gSimStep + 1, the mission clock + 3 ticks,
// the units' flags 0x200 and 0x400 cleared (the thinks set them for the step), then every unit's
// think handler in table order, then the effects' step (AdvanceEffects).
void StepSimulation();
// Destroys every created unit and frees the table (a preloaded table stays with its owner).
void DestroyAllUnits();

// Creates one record through the registry: 1 on success, 0 when no row has its kind or its
// create fails.
int16_t CreateUnitObject(UnitRecord* unit);
// The registry row of a kind code, or null.
const ObjectKind* FindObjectKind(uint32_t kind);

// The 3D object of the first unit named `name` ("KIND-NN"); null when none (or the name is not
// of that shape).
Model* FindUnitObjectByName(const char* name);
// Walks the units from the top: cursor 100 to start. Returns the object of the next record below
// the cursor that has every bit of mask and an object; null at the end with the cursor at -1. A
// negative cursor is reset to 100 (null returned); a cursor above 100 is taken as 100.
Model* FindNextUnitWithFlags(int16_t* cursor, uint16_t mask);
// Sets gWingman1 and gWingman2 from the units SV41-01..SV41-09.
void FindPlayerStartUnits();

// The damage entry for any 3D object; source class 3 is the player.
void DamageModel(Model* model, const Vector3& point, int32_t blast, int32_t sourceClass);
// True for a model whose destruction DamageModel reports to network play (RecordNetworkKill): the
// kinds of ground object, by the group of its root polygon, that report their own kills.
bool ReportsOwnDestruction(const Model* model);
// A fuel depot model "FTNKxxxx" whose tank is gone no longer reacts as a target.
void DefuseFuelModel(Model* model);
// A damage mask with about `level` bits set per byte (level 0..8, clamped).
uint32_t RandomBitPattern(int32_t level);
