// The state of one fixed-wing aircraft: the record that the flight model, the think handler, the
// autopilot, the AI, the weapons, the radar and the cockpit instruments all work on, the
// performance table of the aircraft types, and the animated parts of an aircraft model.
//
// The state is a native record, allocated zeroed at creation (AllocZeroed) and never stored in a
// file. Angles are 16-bit binary angles; every difference of two angles is taken as int16_t
// (AngleDelta), so headings and rolls wrap the same way on every machine.
#pragma once

#include <cstdint>

#include "graphics/model_utils.h"
#include "platform/control_frame.h"
#include "platform/vector_math.h"
#include "sim/nav_aids.h"
#include "sim/radar.h"
#include "sim/ejection_seat.h"
#include "sim/unit_table.h"
#include "sim/weapons.h"

struct Model;
struct ModelPolygon;

// The signed difference a - b of two binary angles, wrapped into -32768..32767.
constexpr int16_t AngleDelta(int32_t a, int32_t b) { return int16_t(uint16_t(uint32_t(a) - uint32_t(b))); }
// An angle moved by a signed amount, wrapped.
constexpr uint16_t AngleAdd(int32_t a, int32_t d) { return uint16_t(uint32_t(a) + uint32_t(d)); }

// One row of the performance table: the type's name and 19 values.
struct AircraftPerformance {
  char type[5];
  int32_t value[19];  // value[k - 1] is value k of the table
};
constexpr int32_t kAircraftTypeCount = 19;
extern const AircraftPerformance gAircraftTypes[kAircraftTypeCount];
// The row of an exact type name, or null (MG33 has none).
const AircraftPerformance* FindAircraftPerformance(const char* type);

// State flags.
constexpr uint32_t kAircraftBingoGiven = 0x1;
constexpr uint32_t kAircraftLeftEngineRunning = 0x2;
constexpr uint32_t kAircraftRightEngineRunning = 0x4;
constexpr uint32_t kAircraftSmokeTrail = 0x8;
constexpr uint32_t kAircraftSpray = 0x10;
constexpr uint32_t kAircraftKilled = 0x20;
constexpr uint32_t kAircraftEjected = 0x40;
constexpr uint32_t kAircraftTriggerHeld = 0x80;
constexpr uint32_t kAircraftHasBeenHit = 0x100;
constexpr uint32_t kAircraftCursorRangeShrinking = 0x200;
constexpr uint32_t kAircraftCursorRangeGrowing = 0x400;
constexpr uint32_t kAircraftRudderLeft = 0x800;
constexpr uint32_t kAircraftRudderRight = 0x1000;
constexpr uint32_t kAircraftExcludedFromDownCheck = 0x2000;
constexpr uint32_t kAircraftTargetPointTracked = 0x4000;
constexpr uint32_t kAircraftLowFuelGiven = 0x8000;
constexpr uint32_t kAircraftTargetDesignated = 0x20000;
constexpr uint32_t kAircraftThrottleRising = 0x40000;
constexpr uint32_t kAircraftThrottleFalling = 0x80000;
constexpr uint32_t kAircraftWheelBrakesHeld = 0x100000;
constexpr uint32_t kAircraftCaughtByWire = 0x200000;
constexpr uint32_t kAircraftHeldOnCatapult = 0x400000;
constexpr uint32_t kAircraftWheelBrakesOn = 0x800000;
constexpr uint32_t kAircraftCatapultStroke = 0x1000000;
constexpr uint32_t kAircraftOnTheGround = 0x2000000;
constexpr uint32_t kAircraftScoreCounted = 0x8000000;
// Designation cursor motion, as the think moves the cursor by them.
constexpr uint32_t kAircraftCursorUp = 0x10000000;
constexpr uint32_t kAircraftCursorDown = 0x20000000;
constexpr uint32_t kAircraftCursorRight = 0x40000000;
constexpr uint32_t kAircraftCursorLeft = 0x80000000;

// The targets the weapons can be designated on in turn.
constexpr int32_t kTargetListSize = 9;

// Damage bits (all ones: destroyed).
constexpr uint32_t kDamageRoll = 0x1;
constexpr uint32_t kDamagePitch = 0x2;
constexpr uint32_t kDamageRudder = 0x4;
constexpr uint32_t kDamageGear = 0x8;
constexpr uint32_t kDamageFlaps = 0x10;
constexpr uint32_t kDamageHook = 0x20;
constexpr uint32_t kDamageBrakes = 0x40;
constexpr uint32_t kDamageRightEngine = 0x80;
constexpr uint32_t kDamageLeftEngine = 0x100;
constexpr uint32_t kDamageFuelLeak = 0x200;
constexpr uint32_t kDamageRadar = 0x800;
constexpr uint32_t kDamageRelease = 0x1000;
constexpr uint32_t kDamageGun = 0x2000;
constexpr uint32_t kDamageLights = 0x4000;
constexpr uint32_t kDamageAutopilot = 0x8000;
constexpr uint32_t kDamageGearBreak = 0x11a8;

// Aircraft flags.
constexpr uint16_t kAircraftHasAfterburner = 0x1;
constexpr uint16_t kAircraftAirborne = 0x2;
constexpr uint16_t kAircraftHasFlown = 0x4;
constexpr uint16_t kAircraftGearDown = 0x8;
constexpr uint16_t kAircraftFlapsDown = 0x10;
constexpr uint16_t kAircraftHookDown = 0x20;
constexpr uint16_t kAircraftBrakes = 0x40;
constexpr uint16_t kAircraftStallWarning = 0x100;

// Polygon groups of aircraft models.
constexpr int32_t kGroupAttachPoints = 90;
constexpr int32_t kGroupNoseGear = 100;
constexpr int32_t kGroupLeftGear = 101;
constexpr int32_t kGroupRightGear = 102;
constexpr int32_t kGroupHook = 103;
constexpr int32_t kGroupExhaustLeft = 104;
constexpr int32_t kGroupExhaustRight = 105;
constexpr int32_t kGroupFlameLeft = 106;
constexpr int32_t kGroupFlameRight = 107;
constexpr int32_t kGroupLightRed = 108;
constexpr int32_t kGroupLightGreen = 109;
constexpr int32_t kGroupSpeedBrakeA = 110;
constexpr int32_t kGroupSpeedBrakeB = 111;
constexpr int32_t kGroupLeftStabilator = 112;
constexpr int32_t kGroupRightStabilator = 113;
constexpr int32_t kGroupGearDoors = 114;
constexpr int32_t kGroupLeftFlap = 123;
constexpr int32_t kGroupRightFlap = 124;

// Exhaust colours of polygon groups 104 and 105, an engine cold and at full speed (red in the
// lowest byte).
constexpr uint32_t kExhaustColdColour = 0xFF303030;
constexpr uint32_t kExhaustHotColour = 0xFF2080FF;

// One animated part of an aircraft model: its vertices are turned about the pivot, and the
// plane normals of its polygons with them, so that the renderer's facing and plane-order tests
// keep agreeing with where the part's faces now lie.
constexpr int32_t kMovingPartVertices = 99;
constexpr int32_t kMovingPartPolygons = 24;
struct MovingPart {
  Vector3 pivot;                 // model space
  uint16_t polygonCount;         // at most kMovingPartPolygons
  ModelPolygon* polygons[kMovingPartPolygons];  // the part's polygons on the detailed model
  int16_t storedNormals[kMovingPartPolygons][3];  // their normals as loaded
  uint16_t vertexCount;          // at most 99
  uint16_t vertices[kMovingPartVertices];  // indices into the model's vertex array
  // The turn last applied and the vertex array it went into: the same turn again changes
  // nothing, so it is skipped (a stabilator holds its angle for most steps) unless the part
  // shares vertices with another part, whose turn may have moved them since.
  const ModelVertex* turnedArray;
  int32_t turnedAngle1, turnedAngle2;
  bool sharesVertices;
  // A turn asked for that waits until the aircraft is drawn (TurnAircraftPartsForDrawing).
  bool turnWanted;
  int32_t wantedAngle;
};

// The engine display values of the player: 13 per engine, left then right.
constexpr int32_t kEngineGaugeValues = 13;
extern int32_t gEngineGauges[2][kEngineGaugeValues];

struct AircraftState {
  ControlFrame* frame;          // gCurrentControlFrame for the player, else &ownFrame
  ControlFrame ownFrame;        // written by the AI pilot or the network
  uint32_t stateFlags;          // kAircraft* state flags
  int32_t taskTimer;            // wait and fire counters of the command code (step numbers)
  uint32_t damage;              // kDamage* bits
  int32_t radarAlternatePage;
  int16_t warningCountdown;
  int16_t wheelHeight;          // gear down: performance value 4 + 120
  int16_t bellyHeight;          // gear up: performance value 5 + 120
  int16_t catapultHeading;
  int16_t scoreValue;
  int16_t savedCommandPosition;
  int16_t savedWaypoint;
  int16_t pitchTrim;            // of the flight model
  uint16_t radioFlags;
  int16_t skill;                // 0..5
  int16_t aiState;              // 0 idle, 1 patrol, 2 ground attack, 3 formation, 4 air combat
  int16_t aiSearchState;
  int16_t aiTimer;              // also the landing-pattern state
  int16_t attackMode;
  int32_t wantedSpeed;
  int32_t aiTargetDistance;     // or the pattern's base
  int32_t closure;
  int32_t aiHeading;
  int32_t formationSlot;
  int32_t formationTable;
  Vector3 aiPoint;
  Model* aiTarget;              // also the base of a pattern or taxi route
  Model* followed;              // the aircraft followed by KeepFormationSpeed
  int16_t followCountdown;
  int16_t unitCursor;
  int32_t claimedBase;          // base number + 1, 0 none
  RadarState radar;
  NavBlock nav;
  WeaponRack rack;
  EjectionSeat seat;
  Model* seatModel;
  Model* seatShadowModel;
  int16_t stickRoll, stickPitch;
  int16_t smoothedRoll, smoothedPitch;
  MovingPart rightStabilator, leftStabilator;
  int32_t rudder;               // -5824..5824
  int16_t flapRate, flapAngle;  // -182/0/182, 0..7280
  MovingPart leftFlap, rightFlap;
  int16_t gearRate, gearAngle;  // -546/0/546, 0 down .. 16384 up
  MovingPart noseGear, leftGear, rightGear;
  int16_t hookRate, hookAngle;  // 364 or -1456, 8192 up
  MovingPart hook;
  int16_t speedBrakeRate, speedBrakeAngle;
  MovingPart speedBrake;
  ModelPolygon* speedBrakeGroups[2];  // groups 110 and 111 of the detailed model
  ModelPolygon* groups118And119[2];
  int16_t chaffCount, chaffTimer, flareCount, flareTimer;
  int16_t throttle;             // 0 engines off, 60 idle .. 100 full
  int16_t leftEngineSpeed, rightEngineSpeed;
  int16_t afterburnerStage;     // stage x 10 (0..60)
  int16_t leftAfterburner, rightAfterburner;
  int32_t fuel;                 // pounds
  Model* gunTarget;
  Model* lockedWeaponTarget;
  Model* releasedStore;
  Model* designatedTarget;
  // Emitters ahead (anti-radiation mode) or objects round the designated point (TV mode), at
  // most nine; the first null ends it.
  Model* targetList[kTargetListSize];
  int16_t cursorAzimuth, cursorElevation, cursorRange;
  Vector3 targetPoint;
  int32_t targetWork[3];
  int32_t targetRange, inRange;
  uint8_t radarCursorMotion;
  int8_t radarCursorCountdown;
  int16_t radarCursorStep;
  int16_t radarCursorX, radarCursorY;
  int32_t smoothedGroundHeight;
  int32_t angleOfAttack, sideslip;
  int16_t surfaceKind;
  uint16_t aircraftFlags;       // kAircraft* aircraft flags
  // Performance values 6..15 as stored, the thrust factor, values 17 and 18.
  int32_t thrust, rollRatePerformance, emptyWeight, fuelCapacity, maximumSpeed, stallSpeed,
      liftSpeed, controlSpeed, sinkLimit, loadLimit, thrustFactor, reserved, liftFactor;
  Vector3 fineVelocity;         // 1/256 world units per step
  Vector3 velocity;             // world units per step
  Vector3 bodyVelocity;         // 1/256 units per step, body axes
  int32_t speed;                // body forward velocity / 256
  Vector3 position;
  Angles3 angles;               // of the flight path; the model is drawn at the drawn attitude
  int32_t pitchRate, yawRate, rollRate;
  int32_t heightAboveGround;    // wheel or belly height taken off
  int32_t lift, sideForce;
  Model* mainModel;
  Model* detailedModel;
  Model* shadowModel;
  UnitRecord* unit;
  Model* waitObject;
  // Only drawing sees the detailed model's vertices (it is a level of detail of its own, apart
  // from the model the collision lists hold) and the stabilators share none with the other
  // parts: they turn when the aircraft is drawn.
  bool partsDrawnOnly;
  ModelPolygon* exhaustGroups[4];    // 104..107 of the detailed model
  GroupPolygonCache exhaustPolygons[2];  // 104 and 105 of the detailed model, recoloured by the engines
  ModelPolygon* lightGroups[4];      // 108, 109 of the detail chain and of the detailed model
  Model* wreckPieces[3];
  int32_t wreckWork[3][6];
  Vector3 wreckOffsets[3];
  // Working values of this implementation (not of the instruments): the drawn pitch of the last
  // step, which decides ground contact, the task-14 countdown, the multi-step instruction in
  // progress and the ground plane under the aircraft.
  int16_t drawnPitch;
  int16_t pullUpCountdown;
  int16_t instructionStep;       // 0: the instruction at the position has not run yet
  int16_t instructionPosition;   // the position instructionStep belongs to
  int16_t routePoint;
  int16_t overGroundPlane;
  int16_t groundPlane[3];
  ModelPolygon* groundPolygon;
  int32_t stoppedSteps;
  int32_t arrivalSink;           // the vertical velocity per step that the step began with
  // The AI's memory of a guided weapon on it: steps since a missile last saw it, counted down
  // from 16 (a flare or chaff blinds a seeker for a few steps at a time).
  int16_t guidedWeaponTimer;
};

// Whether this is a network flight (the flight record's mission type 1).
bool IsNetworkFlight();

// The registry's wrappers and the creation they share (kinds.h) live with the kind registry.
// The AircraftState of a 3D object whose unit runs the aircraft think; else null.
AircraftState* GetAircraftOfObject(const Model* object);
// Starts the aircraft airborne at height h (start opcodes 0x13 and 0x14).
void SetAirborne(AircraftState* state, int32_t height);
// A part's vertices set to the model's own stored vertices turned about the pivot: about the
// x axis, or about x and then the vertical (never below the pivot's height).
void RotatePartX(MovingPart* part, Model* model, int32_t angle);
void RotatePartXY(MovingPart* part, Model* model, int32_t angle1, int32_t angle2);
// Scales the polygon's vertices about their centroid.
void StretchPolygon(Model* model, ModelPolygon* polygon, double sx, double sy, double sz);
// Finds a part by its polygon group on the model and its pivot by the axis order ("ZXY" ...):
// the group's vertex nearest the model's centre on the first axis (in steps of 24), ties on the
// next. False (part cleared) when the model has no such group.
bool BuildMovingPart(MovingPart* part, Model* model, int32_t group, const char* axisOrder);
// Marks the parts that share a vertex with another of the list.
void MarkSharedPartVertices(MovingPart* const* parts, int32_t count);
// True when a part of the first list shares a vertex with one of the second.
bool PartsShareVertices(const MovingPart* const* a, int32_t countA, const MovingPart* const* b,
                        int32_t countB);
// Turns the part about x now, or (an aircraft whose parts only drawing sees) when the aircraft
// is next drawn.
void RotatePartXWhenSeen(AircraftState* state, MovingPart* part, int32_t angle);
// The turns that wait for drawing, made: called before every aircraft of the table is drawn.
void TurnAircraftPartsForDrawing();
// The store groups of the stations (140 + 2i the first store, 141 + 2i the second; station 6
// has none) are hidden once the station holds fewer stores: at creation and after a release.
void HideEmptyStoreGroups(AircraftState* state);

// The command bytes that replace SV41-00's program when the player flies another unit.
extern const uint8_t gPlayerCommandTemplate[35];
