// The radar of an aircraft, as far as the aircraft's own modules and the cockpit need it: the
// record sits inside the AircraftState and is set up at creation; the sweep runs once per step.
// The radar module fills in the scan and the contacts; until then the record holds the power
// switch and the locked target, the sweep finds nothing and the lock has no range or closure.
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct Model;

struct RadarState {
  int32_t masterMode;   // 0 air, 1 ground, 2 navigation
  int32_t powered;      // 0 off, 1 on (command 0x27)
  int32_t contactCount;
  Model* lockedTarget;  // the last field of the record
};

// Creation: 1 on success.
int32_t InitRadar(RadarState* radar);
// Once per step unless the radar is damaged.
void RadarSweep(RadarState* radar, Model* ownObject, const Vector3& position, const Angles3& angles);
// Radar on or off.
void SetRadarPower(RadarState* radar, int32_t on);

// What the cockpit reads of the radar besides the locked target: the lock's closure and range
// (world units per step, world units; 0 without a lock), the message the head-up display shows
// (null: none), and the warning receiver's letter of an object ('X' for none).
int32_t RadarLockClosure(const RadarState& radar);
int32_t RadarLockRange(const RadarState& radar);
const char* RadarMessage(const RadarState& radar);
char GetThreatSymbol(const Model* object);
