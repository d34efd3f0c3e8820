// The sample missions of the game's Missions folder, built with the editor's own operations: the
// editor's new mission, a mission without units, and one that uses every category up to its
// limit and every command type.
#pragma once

#include <string>

#include "mission_flight_table.h"

struct MissionDocument;

enum class SampleMission { NewMission, Empty, Full };

// Fills `doc` (which becomes the current document) with the editor's units and the unit table
// the flight needs (mission_flight_table.h, over the theatre's `ground` when given; none for the
// mission without units); false, with `error` set when given, when a step fails.
bool BuildSampleMission(SampleMission which, MissionDocument* doc, std::string* error = nullptr,
                        const GroundHeightFeet& ground = {});
