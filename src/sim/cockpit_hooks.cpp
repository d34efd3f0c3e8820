// The views and the cockpit instruments are not built yet: the objects the simulation names for
// them are kept, and the pages and view commands it chooses have nothing to show them.
#include "sim/cockpit_hooks.h"

Model* gCockpitViewObject = nullptr;
Model* gFriendlyAircraftObject = nullptr;
Model* gPadlockTarget = nullptr;
Model* gFollowedObject = nullptr;

void AddViewableObject(Model*) {}
void SetWeaponsDisplayPage(int16_t) {}
void SetSituationDisplayPage(int32_t) {}
void SelectUpFrontPanelMode(int32_t) {}
void RestoreView(int32_t, int32_t) {}
void RefreshPadlock() { gPadlockTarget = nullptr; }
