// Stand-in for the radar module: the record keeps its switch and lock, the sweep finds nothing,
// the lock is measured by nothing, and the warning receiver names no threat.
#include "sim/radar_hooks.h"

int32_t InitRadar(RadarState* radar) {
  *radar = RadarState{};
  return 1;
}

void RadarSweep(RadarState*, Model*, const Vector3&, const Angles3&) {}

void SetRadarPower(RadarState* radar, int32_t on) { radar->powered = on != 0 ? 1 : 0; }

int32_t RadarLockClosure(const RadarState&) { return 0; }
int32_t RadarLockRange(const RadarState&) { return 0; }
const char* RadarMessage(const RadarState&) { return nullptr; }
char GetThreatSymbol(const Model*) { return 'X'; }
