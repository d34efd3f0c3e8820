// The career screens' place in the screen table: the training screen and its lesson pages, the
// movie player (slots 2..9), the debriefing, the loadout, the theatre map, the briefing and the
// single mission (slots 10, 11 and 15..17). The training screens and the debriefing are built
// (the debriefing also installs its calls into the flight launchers); the others are not yet:
// their slots stay empty, so every way into one of them plays the refusal beep and the screen
// the user is on stays.
#pragma once

#include "platform/screen_manager.h"

void CreateCareerScreenObjects(ScreenBase* slots[kScreenSlots]);
