// The radar of an aircraft, as far as the aircraft's own modules and the cockpit need it: the
// record sits inside the AircraftState and is set up at creation; the sweep runs once per step.
// The radar module fills in the scan and the contacts; until then the record holds the power
// switch and the locked target, the sweep finds and measures nothing, and the warning receiver
// identifies no threat.
#pragma once

#include <cstdint>

#include "platform/vector_math.h"

struct Model;

struct RadarState {
  int32_t masterMode;   // 0 air, 1 ground, 2 navigation
  int32_t powered;      // 0 off, 1 on (command 0x27)
  int32_t contactCount;
  Model* lockedTarget;
  int32_t closure;      // of the lock, world units per step (0 until the sweep measures it)
  int32_t targetRange;  // of the lock, world units (0 until measured)
};

// Creation: 1 on success.
int32_t InitRadar(RadarState* radar);
// Once per step unless the radar is damaged.
void RadarSweep(RadarState* radar, Model* ownObject, const Vector3& position, const Angles3& angles);
// Radar on or off.
void SetRadarPower(RadarState* radar, int32_t on);
// The warning-receiver character of an object ('X' for none).
char GetThreatSymbol(const Model* object);
