// Stands in for the cockpit display control and the head-up display: the view state is kept (the
// views restore and save it), the instruments and the head-up display are not built yet.
#include "flight/cockpit_display_hooks.h"

int32_t gCockpitViewState = kCockpitStateExternal;
int32_t gCockpitPanelRaised = 0;

void RestoreCockpitViewState(int32_t panelRaised, int32_t viewState) {
  gCockpitPanelRaised = panelRaised;
  gCockpitViewState = viewState;
}

void SaveCockpitViewState(int32_t* panelRaised, int32_t* viewState) {
  if (panelRaised != nullptr) *panelRaised = gCockpitPanelRaised;
  if (viewState != nullptr) *viewState = gCockpitViewState;
}

void ToggleInstrumentsHidden(int32_t) {}
void ControlHud(int32_t) {}
