// The radar of an aircraft, as far as the aircraft's own modules need it: the record sits inside
// the AircraftState and is set up at creation; the sweep runs once per step. The radar module
// fills in the scan and the contacts; until then the record holds the power switch and the
// locked target, and the sweep finds nothing.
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
