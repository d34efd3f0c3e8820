// Stand-ins for the radar, wingman, radio and ejection parts of the pilot commands.
#include "sim/pilot_command_hooks.h"

// Ignores the state and answers null, just as when there is no contact to lock.
Model* RadarLockNextContact(AircraftState*) { return nullptr; }
Model* RadarContactUnderCursor(AircraftState*) { return nullptr; }
// Leaves the point unwritten, so a caller may read it only after a true result.
bool RadarGroundPointUnderCursor(AircraftState*, Vector3*) { return false; }
void RadarToggleStandby(AircraftState*) {}
void RadarNextAcquisitionPattern(AircraftState*) {}
void RadarPreviousSubmode(AircraftState*) {}
void RadarRangeStep(AircraftState*, int32_t) {}
void RadarScanStep(AircraftState*, int32_t, int32_t) {}
void OrderWingman(int32_t, int32_t) {}
void OrderWingmanFormation(int32_t, int32_t) {}
void AlertAircraftOfAttack(Model*, Model*) {}
void PlayerRadioCall(int32_t) {}
