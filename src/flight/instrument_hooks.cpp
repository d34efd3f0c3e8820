// Stand-ins for the drawing of the instruments not built yet (the up-front panel, the engine
// display and the lamps) and for the radar's message to the pilot.
// None of them touches the simulation's state.
#include "flight/cockpit_display.h"
#include "flight/cockpit_instruments.h"
#include "flight/hud.h"
#include "flight/flight_record.h"
#include "flight/flight_start.h"
#include "graphics/overlay2d.h"
#include "graphics/vector_shapes.h"
#include "graphics/view3d.h"
#include "graphics/viewport.h"
#include "platform/fixed_math.h"

// The up-front panel, the engine display and the indicator lights.
void DrawUpFrontPanel() {}
void DrawIndicatorLights() {}
void DrawEngineDisplay() {}

// The radar keeps no message for the head-up display yet.
const char* RadarMessageText(const RadarState&) { return nullptr; }
