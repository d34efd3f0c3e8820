// The objects the simulation names for the views, the viewable-object list, and the calls into
// the views and the cockpit instruments, passed on to what the cockpit installed.
#include "sim/cockpit_calls.h"

// Holds the object pointers and the viewable-object list that simulation and views share, and
// forwards each call through a table of function pointers. Every pointer in a table is tested on
// its own, so a partly filled table works. When the pointer is null the display calls do nothing,
// while some view calls fall back to setting the shared objects directly.
Model* gCockpitViewObject = nullptr;
Model* gFriendlyAircraftObject = nullptr;
Model* gPadlockTarget = nullptr;
Model* gFollowedObject = nullptr;
Model* gViewedObject = nullptr;

Model* gViewableObjects[kViewableObjectMax] = {};
int32_t gViewableObjectCount = 0;
CockpitViewCalls gCockpitViewCalls;
CockpitDisplayCalls gCockpitDisplayCalls;

void AddViewableObject(Model* object) {
  // Null and an object beyond the 64th are dropped silently, so the count never passes the end of
  // the array here.
  if (object == nullptr || gViewableObjectCount >= kViewableObjectMax) return;
  gViewableObjects[gViewableObjectCount++] = object;
}

void ClearViewableObjects() {
  // All slots are cleared, not just those below the count, so no old model pointer stays behind.
  for (Model*& object : gViewableObjects) object = nullptr;
  gViewableObjectCount = 0;
}

void SetWeaponsDisplayPage(int16_t page) {
  if (gCockpitDisplayCalls.setWeaponsDisplayPage != nullptr) {
    gCockpitDisplayCalls.setWeaponsDisplayPage(page);
  }
}

void SetSituationDisplayPage(int32_t page) {
  if (gCockpitDisplayCalls.setSituationDisplayPage != nullptr) {
    gCockpitDisplayCalls.setSituationDisplayPage(page);
  }
}

void SelectUpFrontPanelMode(int32_t mode) {
  if (gCockpitDisplayCalls.selectUpFrontPanelMode != nullptr) {
    gCockpitDisplayCalls.selectUpFrontPanelMode(mode);
  }
}

void ResetUpFrontPanel() {
  if (gCockpitDisplayCalls.resetUpFrontPanel != nullptr) gCockpitDisplayCalls.resetUpFrontPanel();
}

void RestoreView(int32_t command, int32_t expectedView) {
  if (gCockpitViewCalls.restoreView != nullptr) gCockpitViewCalls.restoreView(command, expectedView);
}

void RefreshPadlock() {
  if (gCockpitViewCalls.refreshPadlock != nullptr) {
    gCockpitViewCalls.refreshPadlock();
  } else {
    // With no handler installed the target is dropped here, so nothing goes on reading a model
    // that is gone.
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
    // An installed handler takes over completely; these two assignments happen only in its
    // absence.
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
