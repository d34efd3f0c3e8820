// The editor's units of a mission file made from a mission text. A mission file carries two
// views of one mission: the unit table the game flies, and the units the mission editor shows.
// This gives the editor's view of an assembled table: the editor's new mission (its airbases,
// carrier, target marker and bridges), each unit of the table as an editor unit of its kind and
// side at its start waypoint with the rest of its route, and its start as far as the editor's
// Initialize commands hold it (an air start's height and heading, the loadout of the editor's
// table nearest to the unit's stations, the appearance chance). The table itself is left as it
// is: the flight does not depend on these units.
#pragma once

#include <string>

#include "sim/unit_table.h"

struct MissionDocument;

// Fills `doc` (which becomes the current document) with the editor's new mission and the units
// of `table`; the three texts are left empty. Units the editor has no place for (buildings,
// which are the theatre's own objects, and kinds it does not know) are left out. False with
// `error` set when a unit starts off the editor's map or the editor refuses a unit or waypoint.
bool BuildEditorUnits(const UnitTable& table, MissionDocument* doc, std::string* error);
