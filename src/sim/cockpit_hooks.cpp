// The objects the simulation names for the views, the viewable-object list, and the seams through
// which the views (flight library) receive the simulation's view calls. The instrument pages are
// not built yet: the pages the simulation chooses have nothing to show them.
#include "sim/cockpit_hooks.h"

Model* gCockpitViewObject = nullptr;
Model* gFriendlyAircraftObject = nullptr;
Model* gPadlockTarget = nullptr;
Model* gFollowedObject = nullptr;
Model* gViewedObject = nullptr;

Model* gViewableObjects[kViewableObjectMax] = {};
int32_t gViewableObjectCount = 0;
CockpitViewCalls gCockpitViewCalls;

void AddViewableObject(Model* object) {
  if (object == nullptr || gViewableObjectCount >= kViewableObjectMax) return;
  gViewableObjects[gViewableObjectCount++] = object;
}

void ClearViewableObjects() {
  for (Model*& object : gViewableObjects) object = nullptr;
  gViewableObjectCount = 0;
}

void SetWeaponsDisplayPage(int16_t) {}
void SetSituationDisplayPage(int32_t) {}
void SelectUpFrontPanelMode(int32_t) {}

void RestoreView(int32_t command, int32_t expectedView) {
  if (gCockpitViewCalls.restoreView != nullptr) gCockpitViewCalls.restoreView(command, expectedView);
}

void RefreshPadlock() {
  if (gCockpitViewCalls.refreshPadlock != nullptr) {
    gCockpitViewCalls.refreshPadlock();
  } else {
    gPadlockTarget = nullptr;
  }
}

void RetargetAircraftView(Model* oldObject, Model* newObject) {
  if (gCockpitViewCalls.retargetAircraftView != nullptr) {
    gCockpitViewCalls.retargetAircraftView(oldObject, newObject);
  }
}

void ViewFromObject(Model* object, Model* aircraft) {
  if (gCockpitViewCalls.viewFromObject != nullptr) {
    gCockpitViewCalls.viewFromObject(object, aircraft);
  } else {
    gFriendlyAircraftObject = aircraft;
    gCockpitViewObject = object;
  }
}

void ViewFromObjectOrChase(Model* object) {
  if (gCockpitViewCalls.viewFromObjectOrChase != nullptr) {
    gCockpitViewCalls.viewFromObjectOrChase(object);
  } else {
    gCockpitViewObject = object;
  }
}
