// A fingerprint of the simulation's state after a step: two runs from the same record, seed and
// data must give the same value after every step (a replay is checked against its live flight
// this way). Drawing, sound and views are not part of it.
#pragma once

#include <cstdint>

// The step counter and both step generator states, the simulation's generator, the mission
// points, the stored fields of every record of the unit table (past the used
// ones only those that name a kind, were created or think) and, for each unit with a 3D object,
// the object's position, radius and the flags the simulation sets (inactive, in the collision
// grid). For every aircraft unit (also once it is a wreck) its state: flight model, controls,
// AI, radar, navigation, the weapon rack (stations, selection, gun ammunition, live rounds,
// weapons in flight), the ejection seat and the wreck pieces; which units are the player and the
// wingmen; the radio; and the effects' state (FeedEffectState). Models are hashed by what they are, never by address: a referred unit's object by
// the unit's index, an owned model (store, gun, seat, wreck piece) by its position, radius and
// simulated flags. The mission clock (the time of day and the time flown) is left out: only the
// views read it (the sky, the lights, the cockpit's clocks), and a replay's viewer moves it with
// the time-of-day keys. Without a table it covers the globals alone. The fields are fed as 32-bit
// little-endian words (a record's program as its bytes) and hashed with XXH3 (64 bits) once, at
// the end: the hash costs little beside a step.
uint64_t HashSimulationState();
