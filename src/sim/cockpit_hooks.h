// What the unit kinds and the player's aircraft tell the cockpit and the views. Outside a flight
// with a cockpit these change nothing that is seen, and nothing of the simulation depends on them.
#pragma once

#include <cstdint>

struct Model;

// An object the view commands may cycle to (at most 64 are kept).
void AddViewableObject(Model* object);
// Pages and modes of the cockpit instruments the simulation chooses.
void SetWeaponsDisplayPage(int16_t page);
void SetSituationDisplayPage(int32_t page);
void SelectUpFrontPanelMode(int32_t mode);
// Applies view command 103..110 when the low byte of the current view is `expectedView`.
void RestoreView(int32_t command, int32_t expectedView);
// The player's target is gone.
void RefreshPadlock();

extern Model* gCockpitViewObject;       // the player's aircraft model
extern Model* gFriendlyAircraftObject;  // the wingman, or the aircraft left behind
extern Model* gPadlockTarget;           // the player's current target
extern Model* gFollowedObject;          // the last launched weapon
