// The mission editor's way in, called by the main menu before it opens the editor's frame
// screen (slot 21). The editor is not built yet: the hook answers false (the editor can't open).
#pragma once

class ScreenBase;

// Opens the editor with the mission file at `path` (null: a new mission) for its frame screen;
// false when the editor is open already or can't be set up.
bool OpenMissionEditor(ScreenBase* frame, const char* path);
