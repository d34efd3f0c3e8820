// The AI pilot: run by every aircraft once per step inside its think. It decides what an AI
// aircraft flies at: it patrols along its command program, breaks off to attack ground targets or
// to fight aircraft its radar finds, evades guided missiles, ejects when an engine is lost, flies
// formation and makes the wingman's radio reports. It steers only through the autopilot's AI point
// and the throttle; the command program keeps running underneath, its waits held while an attack
// is in progress. The player's two wingmen also take the player's orders.
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct AircraftState;
struct Model;
struct RadarState;
struct UnitRecord;

// AI states.
constexpr int16_t kAiIdle = 0;
constexpr int16_t kAiPatrol = 1;
constexpr int16_t kAiGroundAttack = 2;
constexpr int16_t kAiFormation = 3;
constexpr int16_t kAiAirCombat = 4;

// The AI and radio flags of an aircraft (AircraftState::radioFlags).
constexpr uint16_t kAiReportingWingman = 0x1;
constexpr uint16_t kAiLockReported = 0x2;
constexpr uint16_t kAiPullUpReported = 0x4;
constexpr uint16_t kAiBingoReported = 0x8;
constexpr uint16_t kAiMissileReported = 0x10;
constexpr uint16_t kAiSpikeReported = 0x20;
constexpr uint16_t kAiGunEmptyReported = 0x100;
constexpr uint16_t kAiMissilesEmptyReported = 0x200;
constexpr uint16_t kAiBreakOff = 0x400;
constexpr uint16_t kAiLowFuelReported = 0x800;
constexpr uint16_t kAiEvading = 0x1000;
constexpr uint16_t kAiBreakOffRunning = 0x2000;

// Attack mode bits (command 0x46).
constexpr int16_t kAttackRadarSites = 0x1;
constexpr int16_t kAttackGroundTargets = 0x2;

// How far an AI looks for aircraft to fight: this much per skill level.
constexpr int32_t kAirThreatRangePerSkill = 5833072;

// Formation offsets from the leader (x right, y up, z ahead, world units; doubled for wingmen
// numbered above 1): the wide table and the close table, nine slots each.
constexpr int32_t kFormationSlots = 9;
extern const Vector3 gFormationOffsets[2][kFormationSlots];

// Once per step from the aircraft's think.
void AiPilot(AircraftState* state);
// Back to patrol along the program (a program position saved by a rejoin is restored).
void ResumeCommandList(AircraftState* state);
// Ground targets by the attack mode: a target whose store is on board, or null.
Model* FindEngageTarget(AircraftState* state);
Model* FindAttackTarget(AircraftState* state);
// The nearest active, airborne aircraft of the other side with engines running among the first 16
// contacts of the radar's last frame, within `range` (largest horizontal axis difference); a
// contact with the searcher's unit number counts `bias` nearer. Null when none.
Model* FindNearestAirThreat(const RadarState* radar, const UnitRecord* unit, int32_t range,
                            int32_t bias);
// Throttle for a wanted speed, following the slowest aircraft close ahead.
void KeepFormationSpeed(AircraftState* state, int32_t wanted);
// Throttle to hold `distance` from the AI's point or target.
void AiThrottleForDistance(AircraftState* state, int32_t distance);

// The player's orders to wingman n (1 or 2). Each answers on the radio; an order the wingman
// cannot take is refused (sound 144, or its "unable" call).
AircraftState* GetOrderableWingman(int32_t n);
void OrderWingmanEngageAttacker(int32_t n);
void OrderWingmanAttackMyTarget(int32_t n);
void OrderWingmanResume(int32_t n);
void OrderWingmanRejoin(int32_t n);
// Formation on `leader` at `slot`; the same order again swaps the wide and close tables.
void OrderWingmanAttack(Model* leader, int32_t n, int32_t slot);

// An aircraft fired at or aimed at learns who attacks it: one already fighting turns to the
// attacker when it is nearer than its present target, a patrolling one engages it.
void AlertAircraftOfAttack(Model* target, Model* attacker);
