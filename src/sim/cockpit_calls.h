// The seam from the simulation into the cockpit (flight library, above it): what the unit kinds
// and the player's aircraft tell the views and the instruments. The cockpit model
// (flight/cockpit_model.cpp) installs gCockpitViewCalls when it loads the cockpit and empties it
// when it frees it; the cockpit display (flight/cockpit_display.cpp) installs
// gCockpitDisplayCalls while it is set up. Nothing of the simulation depends on what the views do
// with a call, and while none is installed a call changes only the objects named here.
#pragma once

#include <cstdint>

struct Model;

constexpr int32_t kViewableObjectMax = 64;

// The objects the next-viewable view cycles through, filled while the units are created. The
// flight start empties it.
extern Model* gViewableObjects[kViewableObjectMax];
extern int32_t gViewableObjectCount;
// Appends while fewer than 64 are held.
void AddViewableObject(Model* object);
void ClearViewableObjects();

// Pages and modes of the cockpit instruments the simulation chooses; they reach the cockpit
// through gCockpitDisplayCalls while it is set up, and nothing happens without it.
void SetWeaponsDisplayPage(int16_t page);
void SetSituationDisplayPage(int32_t page);
void SelectUpFrontPanelMode(int32_t mode);
// The up-front panel shows everything again (the radio changed what it shows).
void ResetUpFrontPanel();

struct CockpitDisplayCalls {
  void (*setWeaponsDisplayPage)(int16_t page) = nullptr;
  void (*setSituationDisplayPage)(int32_t page) = nullptr;
  void (*selectUpFrontPanelMode)(int32_t mode) = nullptr;
  void (*resetUpFrontPanel)() = nullptr;
};
extern CockpitDisplayCalls gCockpitDisplayCalls;
// Applies view command 103..110 when the low byte of the current view is `expectedView`.
void RestoreView(int32_t command, int32_t expectedView);
// The player's target is gone.
void RefreshPadlock();
// An object shown as the player's target was replaced (an aircraft by its wreck).
void RetargetAircraftView(Model* oldObject, Model* newObject);
// After ejection the pilot's eye rides `object` (the seat); `aircraft` is the aircraft left.
void ViewFromObject(Model* object, Model* aircraft);
// The own aircraft is destroyed: only external views of `object` remain.
void ViewFromObjectOrChase(Model* object);

struct CockpitViewCalls {
  void (*restoreView)(int32_t command, int32_t expectedView) = nullptr;
  void (*refreshPadlock)() = nullptr;
  void (*retargetAircraftView)(Model* oldObject, Model* newObject) = nullptr;
  void (*viewFromObject)(Model* object, Model* aircraft) = nullptr;
  void (*viewFromObjectOrChase)(Model* object) = nullptr;
};
extern CockpitViewCalls gCockpitViewCalls;

extern Model* gCockpitViewObject;       // the model that carries the pilot's eye
extern Model* gFriendlyAircraftObject;  // the wingman, or the aircraft left behind
extern Model* gPadlockTarget;           // the player's current target
extern Model* gFollowedObject;          // the last launched weapon
extern Model* gViewedObject;            // the subject of the viewable-object view, or null
