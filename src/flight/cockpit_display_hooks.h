// Calls of the views and the in-flight commands into the cockpit display control and the head-up
// display, which are not built yet. The cockpit view state is kept here so that the views can
// hand it over and save it; the instruments it would enable do not exist yet.
#pragma once

#include <cstdint>

constexpr int32_t kCockpitStateExternal = -1;
constexpr int32_t kCockpitStatePadlock = -2;

// Cockpit display control: the view state (0..7 look octant, -1 external, -2 padlock) and whether
// the panel is raised.
extern int32_t gCockpitViewState;
extern int32_t gCockpitPanelRaised;
void RestoreCockpitViewState(int32_t panelRaised, int32_t viewState);
void SaveCockpitViewState(int32_t* panelRaised, int32_t* viewState);
// Command 138: -1 toggles whether the instruments of the current kind of view are hidden.
void ToggleInstrumentsHidden(int32_t value);
// Head-up display: 1 radar altitude, 2 on/off, 3 colour step, 4 declutter.
void ControlHud(int32_t action);
