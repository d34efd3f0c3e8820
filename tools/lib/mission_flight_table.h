// The unit table a mission file flies, made from the units the editor shows. A mission file
// carries two views of one mission: the editor's units with their routes and commands, and the
// reduced unit table the game flies. For the sample missions the editor's view is the author's,
// and this writes the flight's view from it, as a mission text (mission_text.h) that is then
// assembled, so that what the editor shows is what flies:
//
// - Every airplane, helicopter, ship, SAM and AAA site becomes one unit of its kind and number;
//   a vehicle column one unit per vehicle of its eight slots, driving in file behind the first;
//   the carrier the carrier unit at its place on the map. Airbases and bridges (the theatre's
//   own buildings) become units only when they are objectives; a target in a target area is left
//   out, as its buildings are not part of the theatre the mission files fly over.
// - A unit's start: its side, its target class (what a kill of it counts as), its skill (an
//   aircraft's pilots by their aggressiveness, a SAM site's crews by their experience), its
//   loadout, its appearance chance, and for aircraft their start: on the runway or the apron of
//   its base (those with a take-off on the runway, in file; the rest parked), on the carrier's
//   catapults or deck, or in the air within its ranges of height and heading. The player's own
//   S/V-41 is SV41-00, with its route as its navigation waypoints and nothing else to do.
// - Its route: the unit flies or drives to each waypoint in turn and carries out the commands
//   of a waypoint when it reaches it, in their order (a bombing is set up on the way in, a
//   shelling as the leg begins); a landing waypoint ends the route with the approach at that
//   base; an aircraft's route without a landing starts again from its first leg.
// - Objectives: with n items of an objective class required, each item of that class is worth
//   100 / n success points shared among the classes required, so that destroying what the
//   mission requires wins it; Mission Successful and Mission Failed decide it at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sim/unit_table.h"

struct MissionDocument;

// The theatre's ground height in feet at a world point (x, z), negative over the sea. Heights
// the editor gives above the ground (its "RALT" steps) are flown above the highest ground of
// each leg, and the bases' approaches above their fields; without it the ground is taken at sea
// level.
using GroundHeightFeet = std::function<double(int32_t x, int32_t z)>;

// The mission text of the document's units (start time and weather in its head). False with
// `error` set when a unit cannot be written (more units than the table holds, a unit without
// its Initialize command).
bool WriteMissionFlightText(const MissionDocument& doc, const GroundHeightFeet& ground,
                            std::string* text, std::string* error);

// The same, assembled into `table`. A document without units gives an empty table (and true):
// it has nothing to fly.
bool BuildMissionFlightTable(const MissionDocument& doc, const GroundHeightFeet& ground,
                             UnitTable* table, std::string* error);
