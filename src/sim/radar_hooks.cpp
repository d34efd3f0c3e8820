// Stand-in for the radar module: the record keeps its switch and lock, the sweep finds nothing,
// the warning receiver names no threat.
#include "sim/radar_hooks.h"

int32_t InitRadar(RadarState* radar) {
  *radar = RadarState{};
  return 1;
}

void RadarSweep(RadarState*, Model*, const Vector3&, const Angles3&) {}

void SetRadarPower(RadarState* radar, int32_t on) { radar->powered = on != 0 ? 1 : 0; }

char GetThreatSymbol(const Model*) { return 'X'; }
