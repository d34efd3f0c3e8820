// The sample missions of the game's Missions folder, built with the editor's own operations: the
// editor's new mission, a mission without units, and one that uses every category up to its
// limit and every command type.
#pragma once

struct MissionDocument;

enum class SampleMission { NewMission, Empty, Full };

// Fills `doc` (which becomes the current document); false when a step fails.
bool BuildSampleMission(SampleMission which, MissionDocument* doc);
