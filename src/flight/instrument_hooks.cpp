// A stand-in for the radar's message to the pilot on the head-up display, which the radar does
// not keep yet. It touches nothing of the simulation's state.
#include "flight/hud.h"

const char* RadarMessageText(const RadarState&) { return nullptr; }
